#pragma once
// Runs the real executable in the background, so that a test can meet it
// half-way: read what it says on standard error line by line, send it a
// signal, wait for its end. No sleeps: the program's own words say where it is.
// Every wait has a deadline: a program that stays silent or does not end fails
// the test in one line and is killed.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/bounded_wait.h"
#include "tests/test_paths.h"

namespace sb::test {

class BackgroundProgram {
 public:
  /// Starts the program (`executable`, or the one built) with `args` in
  /// `folder`: standard input and output are /dev/null, standard error is read
  /// by read_line().
  BackgroundProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
                    const std::filesystem::path& executable = test::program_file()) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(pipe_ends[1], STDERR_FILENO);
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      std::vector<char*> argv = {const_cast<char*>(executable.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(executable.c_str(), argv.data());
      ::_exit(127);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);
    ::close(pipe_ends[1]);
    err_ = pipe_ends[0];
  }
  ~BackgroundProgram() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      reap_before(pid_, std::chrono::steady_clock::now());
    }
    if (err_ >= 0) ::close(err_);
  }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  /// How long each later read_line() or wait() may wait (default: kProgramDeadline).
  void limit(std::chrono::milliseconds patience) { patience_ = patience; }

  /// The next line the program writes on standard error, without its line
  /// feed; "" once it has closed standard error, or when no line came in time
  /// (the test then fails).
  std::string read_line() {
    const auto deadline = std::chrono::steady_clock::now() + patience_;
    std::string line;
    char c = 0;
    for (;;) {
      if (!readable_before(err_, deadline)) {
        ADD_FAILURE() << "the program wrote no whole line within " << patience_.count() << " ms (so far: '" << line
                      << "')";
        return "";
      }
      if (::read(err_, &c, 1) != 1 || c == '\n') return line;
      line += c;
    }
  }

  void signal(int signal_number) const { ::kill(pid_, signal_number); }

  /// Waits for the end: the exit status, or 128 + the signal that ended it;
  /// -1 when it did not end in time (the test then fails and it is killed).
  int wait() {
    if (pid_ <= 0) return -1;
    const std::optional<int> raw = reap_before(pid_, std::chrono::steady_clock::now() + patience_);
    ended_ = true;
    if (!raw) {
      ADD_FAILURE() << "the program did not end within " << patience_.count() << " ms";
      return -1;
    }
    if (WIFEXITED(*raw)) return WEXITSTATUS(*raw);
    if (WIFSIGNALED(*raw)) return 128 + WTERMSIG(*raw);
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  bool ended_ = false;
  std::chrono::milliseconds patience_ = kProgramDeadline;
};

}  // namespace sb::test
