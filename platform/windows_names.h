#pragma once
// File names that Windows will not give a file: the device names and a name
// that ends with a dot or a space (which Windows silently drops).

#include <string>
#include <string_view>

namespace sb {

/// Why Windows refuses `name` (one component of a path), or "" when it takes it.
std::string windows_name_fault(std::string_view name);

}  // namespace sb
