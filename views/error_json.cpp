/*
 * Puts the message in a one-key ordered JSON object and dumps it compactly, replacing invalid
 * UTF-8.
 */
#include "views/error_json.h"

#include <nlohmann/json.hpp>

namespace sb {

std::string error_json(std::string_view message) {
  const nlohmann::ordered_json object = {{"error", std::string(message)}};
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace sb
