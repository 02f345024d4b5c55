#include <ostream>

#include "cli/command.h"
#include "cli/scenario_arguments.h"
#include "model/code_explanation.h"
#include "model/error_catalogue.h"
#include "platform/exit_status.h"

namespace sb {
namespace {

/// "16", "W3", "w3", "error 16", "warning W3".
std::string bare_code(std::string code) {
  for (const char* prefix : {"error ", "warning "}) {
    if (code.rfind(prefix, 0) == 0) code = code.substr(std::string(prefix).size());
  }
  if (!code.empty() && code[0] == 'w') code[0] = 'W';
  return code;
}

int run_explain(const std::string& given, Console console) {
  const std::string code = bare_code(given);
  const auto e = explain_code(code);
  if (!e) return usage_error(console, "explain", "no error or warning '" + given + "' (see docs/errors.md)");
  if (e->warning) {
    const int number = std::stoi(e->code.substr(1));
    console.out << "warning " << e->code << ": " << warning_meaning(number) << "\n\n"
                << e->meaning << "\n\nExample: " << e->second << "\n\nHow to fix: " << e->how_to_fix << "\n";
  } else {
    console.out << "error " << e->code << ": " << error_meaning(std::stoi(e->code)) << "\n\n"
                << e->meaning << "\n\nWhat the tool did: " << e->second << "\n\nHow to fix: " << e->how_to_fix << "\n";
  }
  console.out << "\n" << code_help_link(e->code) << "\n";
  return kExitClean;
}

}  // namespace

Command explain_command() {
  return {"explain", "Print what docs/errors.md says of an error code or a warning",
          [](Arguments& args, Console console) {
            auto code = std::make_shared<std::string>();
            args.required("CODE", *code, "an error code (16) or a warning (W3)");
            return [code, console] { return run_explain(*code, console); };
          }};
}

}  // namespace sb
