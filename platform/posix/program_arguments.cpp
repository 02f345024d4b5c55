/*
 * Copies each argument as given, and builds a path straight from the text with no conversion.
 */
#include "platform/program_arguments.h"

namespace sb {

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(text); }

}  // namespace sb
