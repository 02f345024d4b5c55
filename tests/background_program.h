#pragma once
// Runs the real executable in the background, so that a test can meet it
// half-way: read what it says on standard error line by line, send it a
// signal, wait for its end. No sleeps: the program's own words say where it is.

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace sb::test {

class BackgroundProgram {
 public:
  /// Starts the program (`executable`, or the one built) with `args` in
  /// `folder`: standard input and output are /dev/null, standard error is read
  /// by read_line().
  BackgroundProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
                    const std::filesystem::path& executable = SB_EXECUTABLE) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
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
    ::close(pipe_ends[1]);
    err_ = pipe_ends[0];
  }
  ~BackgroundProgram() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (err_ >= 0) ::close(err_);
  }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  /// The next line the program writes on standard error, without its line
  /// feed; "" once it has closed standard error.
  std::string read_line() {
    std::string line;
    char c = 0;
    while (::read(err_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  void signal(int signal_number) const { ::kill(pid_, signal_number); }

  /// Waits for the end: the exit status, or 128 + the signal that ended it.
  int wait() {
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  bool ended_ = false;
};

}  // namespace sb::test
