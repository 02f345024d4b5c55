/*
 * Scans the raw arguments for --color ahead of the real parser, and the last valid value wins. The
 * choice is then combined with whether the stream is a terminal and whether NO_COLOR is set.
 */
#include "cli/colour_choice.h"

#include <string>

namespace sb {
namespace {

// An unknown value keeps the previous choice, so "--color=always --color=blue" still gives always.
ColourChoice parsed(std::string_view value, ColourChoice otherwise) {
  if (value == "always") return ColourChoice::kAlways;
  if (value == "never") return ColourChoice::kNever;
  if (value == "auto") return ColourChoice::kAuto;
  return otherwise;
}

}  // namespace

ColourChoice colour_choice(int argc, char** argv) {
  constexpr std::string_view kOption = "--color";
  ColourChoice choice = ColourChoice::kAuto;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // Words after "--" are positional, never options.
    if (word == "--") break;
    if (word == kOption && i + 1 < argc) {
      choice = parsed(argv[++i], choice);
    } else if (word.size() > kOption.size() && word.substr(0, kOption.size() + 1) == "--color=") {
      choice = parsed(word.substr(kOption.size() + 1), choice);
    }
  }
  return choice;
}

bool wants_colour(ColourChoice choice, bool terminal, bool no_color) {
  if (choice == ColourChoice::kAlways) return true;
  if (choice == ColourChoice::kNever) return false;
  return terminal && !no_color;
}

}  // namespace sb
