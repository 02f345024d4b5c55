/*
 * Builds the line shown while another run holds the folder.
 */
#include "platform/folder_lock.h"

namespace sb {

std::string waiting_message(const std::filesystem::path& folder) {
  return "waiting for another run writing into '" + folder.string() + "'";
}

}  // namespace sb
