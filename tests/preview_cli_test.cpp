// `scenario_builder preview` as a person runs it: it prints its address,
// serves the page, and ends cleanly on Ctrl-C; a wrong command line or an
// unreadable file ends it at once.

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/program_runner.h"
#include "tests/test_support.h"

namespace sb {
namespace {

/// The real program running `preview`, its standard output read through a pipe.
class RunningPreview {
 public:
  explicit RunningPreview(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 2);
      std::vector<char*> argv{const_cast<char*>(SB_EXECUTABLE), const_cast<char*>("preview")};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(SB_EXECUTABLE, argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  ~RunningPreview() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  /// Reads standard output until `text` appears or it ends (false then), 10 s at most.
  bool read_until(const std::string& text) {
    while (output_.find(text) == std::string::npos) {
      pollfd fd{out_, POLLIN, 0};
      if (poll(&fd, 1, 10000) != 1) return false;
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  /// Sends `signal` and returns the exit status once standard output closes.
  int stop_with(int signal) {
    kill(pid_, signal);
    while (read_until("\x01")) {
    }
    int raw = 0;
    waitpid(pid_, &raw, 0);
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
  }

  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  std::string output_;
};

class PreviewCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_.path() / "Firenze_Bologna_linea.txt", std::ios::binary) << test::embedded_line_text();
    std::ofstream(dir_.path() / "Firenze_Bologna_1536-.txt", std::ios::binary) << test::embedded_train_text();
  }
  std::string file(const char* name) const { return (dir_.path() / name).string(); }

  test::TempDir dir_;
  test::TempDir capture_;
};

TEST_F(PreviewCommand, ServesUntilCtrlCThenEndsWithStatus0) {
  for (int signal : {SIGINT, SIGTERM}) {
    RunningPreview preview({file("Firenze_Bologna_linea.txt"), file("Firenze_Bologna_1536-.txt"), "--port", "0"});
    ASSERT_TRUE(preview.read_until("(Ctrl-C to stop)\n")) << preview.output();
    const std::string& out = preview.output();
    const auto at = out.find("http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << out;
    const int port = std::stoi(out.substr(at + 17));
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10, 0);
    const httplib::Result page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    ASSERT_TRUE(preview.read_until("0 errors, 0 warnings\n")) << preview.output();
    EXPECT_EQ(preview.stop_with(signal), 0) << "signal " << signal;
    EXPECT_NE(preview.output().find("stopped\n"), std::string::npos) << preview.output();
  }
}

TEST_F(PreviewCommand, AWrongCommandLineOrAnUnreadableFileEndsItAtOnce) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      // Missing: said before the rule of their names.
      {{"preview", file("a.txt"), file("b.txt")}, 1, "a.txt': No such file or directory"},
      {{"preview", file("Firenze_Bologna_linea.txt"), file("Firenze_Bologna_linea.txt")},
       2,
       "--train-number is required"},
      {{"preview", file("Firenze_Bologna_linea.txt"), file("Firenze_Bologna_1536-.txt"), "--port", "70000"},
       2,
       "--port must be 0 to 65535"},
      {{"preview", file("Firenze_Bologna_linea.txt"), file("Roma_7-.txt"), "--port", "0"}, 1, "Roma_7-.txt"},
  };
  for (const auto& c : cases) {
    const test::Outcome o = test::run_program(dir_.path(), capture_.path(), c.args);
    EXPECT_EQ(o.status, c.status) << c.args[2];
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
}

TEST_F(PreviewCommand, APortAlreadyTakenIsReported) {
  httplib::Server holder;
  const int port = holder.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  const test::Outcome o = test::run_program(dir_.path(), capture_.path(),
                                            {"preview", file("Firenze_Bologna_linea.txt"),
                                             file("Firenze_Bologna_1536-.txt"), "--port", std::to_string(port)});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("cannot listen on 127.0.0.1 port " + std::to_string(port)), std::string::npos) << o.err;
}

}  // namespace
}  // namespace sb
