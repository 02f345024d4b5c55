#include "platform/terminal.h"

#include <ostream>

namespace sb {

void TerminalPlatform::show_window(std::string_view caption) { err_ << caption << std::endl; }

void TerminalPlatform::message_box(std::string_view text) { err_ << text << std::endl; }

void TerminalPlatform::report(std::string_view line) { err_ << line << std::endl; }

}  // namespace sb
