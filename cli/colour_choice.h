#pragma once
// --color=auto|always|never: whether a stream gets the terminal's colours.

#include <string_view>

namespace sb {

enum class ColourChoice { kAuto, kAlways, kNever };

/// The last --color given ("--color=X" or "--color X"), read before the
/// command line is parsed so that every command prints with it; auto when
/// none (a wrong value is left to the parser to refuse).
ColourChoice colour_choice(int argc, char** argv);

/// Whether to colour a stream: always or never as asked; auto colours a
/// terminal unless NO_COLOR asks for none.
bool wants_colour(ColourChoice choice, bool terminal, bool no_color);

}  // namespace sb
