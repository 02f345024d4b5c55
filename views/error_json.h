#pragma once
// A command's refusal for tools that read JSON: the message a person reads on
// standard error, as one object on standard output.

#include <string>
#include <string_view>

namespace sb {

/// {"error": "MESSAGE"} on one line; bytes that are not UTF-8 are replaced.
std::string error_json(std::string_view message);

}  // namespace sb
