#pragma once
// docs/errors.md as it was when the program was built.

#include <string_view>

namespace sb {

/// The bytes of docs/errors.md, built into the program.
std::string_view errors_page();

}  // namespace sb
