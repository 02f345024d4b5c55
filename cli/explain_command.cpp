/*
 * Implements the explain subcommand. With no code it lists each code of explained_codes that
 * explain_code knows, with its one-line meaning. With one code it normalises the spelling with
 * bare_code, looks it up with explain_code and prints the meaning, the example or what the tool
 * did, how to fix it and a help link. An unknown code is a usage error pointing to the listing.
 */
#include <ostream>

#include "cli/command.h"
#include "model/code_explanation.h"
#include "model/error_catalogue.h"
#include "platform/exit_status.h"
#include "text/terminal_text.h"

namespace sb {
namespace {

/// Every way a code is written: "16", "error-16" (the guide's anchor, which a
/// diagnostic's link names), "error 16", "W3", "w3", "warning-w3", "warning W3".
std::string bare_code(std::string code) {
  // A prefix is stripped only when more follows it, and each is tried once in this order, so
  // "error-16" becomes "16" while "error-" alone stays as given.
  for (const char* prefix : {"error-", "error ", "warning-", "warning "}) {
    const std::string p(prefix);
    if (code.size() > p.size() && code.compare(0, p.size(), p) == 0) code = code.substr(p.size());
  }
  // Only the first letter is raised, after prefixes are gone, so "warning-w3" gives "W3".
  if (!code.empty() && code[0] == 'w') code[0] = 'W';
  return code;
}

/// The one-line meaning of a code of the guide.
std::string meaning_of(const CodeExplanation& e) {
  // A warning code starts with its letter, so the number starts at index 1: "W3" gives 3; error
  // codes are numbers as they stand.
  if (e.warning) return std::string(warning_meaning(std::stoi(e.code.substr(1))));
  return std::string(error_meaning(std::stoi(e.code)));
}

int list_codes(Console console) {
  for (const std::string& code : explained_codes()) {
    const auto e = explain_code(code);
    // A listed code that explain_code does not know is skipped, not reported.
    if (!e) continue;
    console.out << (e->warning ? "warning " : "error ") << e->code << ": " << meaning_of(*e) << "\n";
  }
  return kExitClean;
}

int run_explain(const std::vector<std::string>& given, Console console) {
  if (given.empty()) return list_codes(console);
  const std::string code = bare_code(given[0]);
  const auto e = explain_code(code);
  if (!e) {
    // The user's text is shown as typed, before bare_code, through escape_controls.
    return usage_error(console, "explain",
                       "no error or warning '" + escape_controls(given[0]) +
                           "' (`scenario_builder explain` lists every code)");
  }
  // The second field reads as an example for a warning and as what the tool did for an error.
  if (e->warning) {
    console.out << "warning " << e->code << ": " << meaning_of(*e) << "\n\n"
                << e->meaning << "\n\nExample: " << e->second << "\n\nHow to fix: " << e->how_to_fix << "\n";
  } else {
    console.out << "error " << e->code << ": " << meaning_of(*e) << "\n\n"
                << e->meaning << "\n\nWhat the tool did: " << e->second << "\n\nHow to fix: " << e->how_to_fix << "\n";
  }
  console.out << "\n" << code_help_link(e->code) << "\n";
  return kExitClean;
}

}  // namespace

Command explain_command() {
  return {"explain", "Print what docs/errors.md says of an error code or a warning; without one, list them all",
          [](Arguments& args, Console console) {
            auto code = std::make_shared<std::vector<std::string>>();
            // Zero or one CODE; with none, run_explain lists every code.
            args.positionals("CODE", *code, 0, 1, "an error code (16, error-16) or a warning (W3, w3)");
            return [code, console] { return run_explain(*code, console); };
          }};
}

}  // namespace sb
