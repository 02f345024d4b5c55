#pragma once
// Runs the real executable as a person would: in a folder of its own, with
// its standard output, standard error and exit status captured.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/bounded_wait.h"
#include "tests/test_paths.h"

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
/// instead (">/dev/full", ">&-"); `out` is then left empty. A run that does not
/// end within `patience` fails the test in one line and is killed.
inline Outcome run_program(const std::filesystem::path& folder, const std::filesystem::path& capture,
                           const std::vector<std::string>& args, const std::string& standard_output = "",
                           std::chrono::milliseconds patience = kProgramDeadline) {
  const auto out = capture / "out";
  const auto err = capture / "err";
  std::filesystem::remove(out);
  std::string command = "cd " + shell_quoted(folder.string()) + " && " + shell_quoted(test::program_file());
  for (const std::string& arg : args) command += " " + shell_quoted(arg);
  const std::string to = standard_output.empty() ? ">" + shell_quoted(out.string()) : standard_output;
  command += " </dev/null " + to + " 2>" + shell_quoted(err.string());
  const auto deadline = std::chrono::steady_clock::now() + patience;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);  // its own group, so that a hung run can be ended whole
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid > 0) ::setpgid(pid, pid);  // also here: the child may not have run yet
  std::optional<int> ended;
  if (pid > 0) ended = reap_before(pid, deadline);
  if (!ended) {
    ADD_FAILURE() << "the program did not end within " << patience.count() << " ms: " << command;
  }
  const int raw = ended.value_or(0);
  Outcome o;
  if (ended && WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
  if (ended && WIFSIGNALED(raw)) o.status = 128 + WTERMSIG(raw);
  o.out = slurp(out);
  o.err = slurp(err);
  return o;
}

}  // namespace sb::test
