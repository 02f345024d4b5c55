/*
 * Maps each subcommand name, help included, to a few example command lines that end its help. A
 * lookup over a fixed table returns the text, or an empty view for a name that is not listed.
 */
#include <array>
#include <utility>

#include "cli/command.h"

namespace sb {

// The table's count, 11, has to grow with each added entry. The returned views point into literals
// of static storage, so callers may keep them.
std::string_view command_examples(std::string_view name) {
  // Two or three lines a person can copy, ending each subcommand's help.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kExamples = {{
      {"compile",
       "  scenario_builder compile work/Firenze_Bologna_linea.txt work/Firenze_Bologna_1536-.txt --out out\n"
       "  scenario_builder compile my_line.txt my_train.txt --line-name Roma_Napoli --train-number 2201 --json\n"
       "  scenario_builder compile scenarios/ --out out      # every scenario of a folder"},
      {"check",
       "  scenario_builder check work/Firenze_Bologna_linea.txt work/Firenze_Bologna_1536-.txt\n"
       "  scenario_builder check my_line.txt my_train.txt --line-name Roma_Napoli --train-number 2201 --json\n"
       "  scenario_builder check scenarios/                  # every scenario of a folder"},
      {"explain",
       "  scenario_builder explain 16\n"
       "  scenario_builder explain W1\n"
       "  scenario_builder explain                           # every code, one line each"},
      {"sources",
       "  scenario_builder sources --out work\n"
       "  scenario_builder sources --out work --force        # over descriptions already there"},
      {"inspect",
       "  scenario_builder inspect out/Firenze_Bologna_1536.sim\n"
       "  scenario_builder inspect --json out/Firenze_Bologna_1536.dat\n"
       "  scenario_builder inspect out/Firenze_Bologna_1536.dat out/Firenze_Bologna_1536.sim --at 30.15"},
      {"plot",
       "  scenario_builder plot Firenze_Bologna 1536 --dir out -o route.svg\n"
       "  scenario_builder plot Firenze_Bologna 1536 --dir out --from 20 --to 30 --size 1600x900 -o - | gzip > s.svgz\n"
       "  scenario_builder plot work/Firenze_Bologna_linea.txt work/Firenze_Bologna_1536-.txt -o draft.svg"},
      {"preview",
       "  scenario_builder preview work/Firenze_Bologna_linea.txt work/Firenze_Bologna_1536-.txt\n"
       "  scenario_builder preview my_line.txt my_train.txt --port 0 --out out"},
      {"decompile",
       "  scenario_builder decompile Firenze_Bologna 1536 --dir out --out edit\n"
       "  scenario_builder decompile Firenze_Bologna 1536 --dir out --out edit --json"},
      {"diff",
       "  scenario_builder diff out edited\n"
       "  scenario_builder diff out edit/Firenze_Bologna_linea.txt,edit/Firenze_Bologna_1536-.txt --json"},
      {"lsp", "  scenario_builder lsp                               # started by the editor, see docs/editors.md"},
      {"help",
       "  scenario_builder help\n"
       "  scenario_builder help compile"},
  }};
  // The first entry whose name matches wins, so a second entry with the same name would never be
  // returned.
  for (const auto& [command, examples] : kExamples) {
    if (command == name) return examples;
  }
  // An unlisted name gets an empty view, which the help footer prints as nothing after
  // "Examples:".
  return {};
}

}  // namespace sb
