#pragma once
// Runs the real executable as a person would: in a folder of its own, with
// its standard output, standard error and exit status captured.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace sb::test {

struct Outcome {
  int status = -1;  ///< exit status, or 128 + signal when the program was killed
  std::string out;
  std::string err;
};

inline std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/// Runs the program with `args` in `folder`; the streams are captured in files
/// inside `capture`, which should lie outside `folder` so listings stay clean.
/// `standard_output`, when given, is the shell redirection of standard output
/// instead (">/dev/full", ">&-"); `out` is then left empty.
inline Outcome run_program(const std::filesystem::path& folder, const std::filesystem::path& capture,
                           const std::vector<std::string>& args, const std::string& standard_output = "") {
  const auto out = capture / "out";
  const auto err = capture / "err";
  std::filesystem::remove(out);
  std::string command = "cd " + shell_quoted(folder.string()) + " && " + shell_quoted(SB_EXECUTABLE);
  for (const std::string& arg : args) command += " " + shell_quoted(arg);
  const std::string to = standard_output.empty() ? ">" + shell_quoted(out.string()) : standard_output;
  command += " </dev/null " + to + " 2>" + shell_quoted(err.string());
  const int raw = std::system(command.c_str());
  Outcome o;
  if (WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) o.status = 128 + WTERMSIG(raw);
  o.out = slurp(out);
  o.err = slurp(err);
  return o;
}

}  // namespace sb::test
