// `scenario_builder preview` as a person runs it: it prints its address,
// serves the page, and ends cleanly on Ctrl-C; a wrong command line or an
// unreadable file ends it at once.

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include "tests/http_test_client.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"
#include "tests/test_paths.h"

namespace sb {
namespace {

/// The real program running `preview`, its standard output read through a pipe.
class RunningPreview {
 public:
  // If pipe fails, pid_ and out_ stay -1 and the destructor does nothing. In the child, standard
  // output goes to the pipe, and standard input and standard error go to /dev/null. The arguments
  // are the program, then "preview", then args.
  explicit RunningPreview(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 2);
      std::vector<char*> argv{const_cast<char*>(test::program_file()), const_cast<char*>("preview")};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(test::program_file(), argv.data());
      // Reached only if execv fails. _exit leaves without running the exit handlers the child
      // copied from the test process.
      _exit(127);
    }
    // The parent closes its copy of the write end; otherwise read would never return 0 after the
    // child exits.
    close(out[1]);
    out_ = out[0];
  }
  ~RunningPreview() {
    // status_ < 0 means stop_with never reaped the child. It is then killed and waited for, so no
    // server outlives the test.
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
      // Each wait lasts at most 10000 ms. poll returns 1 when there is data or the other end has
      // closed.
      if (poll(&fd, 1, 10000) != 1) return false;
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      // A read of 0 means the child closed standard output; -1 is a read error. Both end the wait
      // with false.
      if (n <= 0) return false;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  /// Sends `signal` and returns the exit status once standard output closes.
  int stop_with(int signal) {
    kill(pid_, signal);
    // The empty loop keeps reading until read_until returns false, at end of output or after 10 s
    // with no data, so all output is collected before waitpid.
    while (read_until("\x01")) {
    }
    int raw = 0;
    waitpid(pid_, &raw, 0);
    // A normal exit gives its status. A signal gives 128 plus its number, so SIGKILL (9) gives
    // 137.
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
    // Each test writes the embedded pair into its own temporary folder. capture_ is the second
    // folder handed to run_program.
    std::ofstream(dir_.path() / "Firenze_Bologna_linea.txt", std::ios::binary) << test::embedded_line_text();
    std::ofstream(dir_.path() / "Firenze_Bologna_1536-.txt", std::ios::binary) << test::embedded_train_text();
  }
  std::string file(const char* name) const { return (dir_.path() / name).string(); }

  test::TempDir dir_;
  test::TempDir capture_;
};

/// The address a preview printed on its first line, and the port in it.
struct Printed {
  std::string address;
  int port = 0;
  std::string target;  ///< the address's path and query
};
std::optional<Printed> printed_address(const std::string& out) {
  const std::string first = out.substr(0, out.find('\n'));
  const std::string prefix = "http://127.0.0.1:";
  if (first.rfind(prefix, 0) != 0) return std::nullopt;
  Printed p{first, std::stoi(first.substr(prefix.size())), ""};
  p.target = first.substr(first.find('/', prefix.size()));
  return p;
}

std::optional<test::HttpReply> get(int port, const std::string& target) {
  // The Host header names the listen address and port, which request_allowed requires of every
  // request.
  return test::http_request(port, "GET", target, "Host: 127.0.0.1:" + std::to_string(port) + "\r\n");
}

TEST_F(PreviewCommand, ServesUntilCtrlCThenEndsWithStatus0) {
  // Each signal gets a fresh run. Port 0 lets the system pick a free port, which the first printed
  // line reveals.
  for (int signal : {SIGINT, SIGTERM}) {
    RunningPreview preview({file("Firenze_Bologna_linea.txt"), file("Firenze_Bologna_1536-.txt"), "--port", "0"});
    ASSERT_TRUE(preview.read_until("(Ctrl-C to stop)\n")) << preview.output();
    const auto printed = printed_address(preview.output());
    ASSERT_TRUE(printed) << preview.output();
    const auto page = get(printed->port, printed->target);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The build summary line must appear before the stop, so the stop happens after a finished
    // build.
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

TEST_F(PreviewCommand, TheFirstLineIsTheAddressWithItsToken) {
  RunningPreview preview({file("Firenze_Bologna_linea.txt"), file("Firenze_Bologna_1536-.txt"), "--port", "0"});
  ASSERT_TRUE(preview.read_until("(Ctrl-C to stop)\n")) << preview.output();
  const auto printed = printed_address(preview.output());
  ASSERT_TRUE(printed) << preview.output();
  // The target must be "/?token=" followed by exactly 32 lowercase hex digits.
  ASSERT_TRUE(std::regex_match(printed->target, std::regex("/\\?token=[0-9a-f]{32}"))) << printed->address;
  // Without the token nothing is served; with it, the page and its cookie.
  for (const char* target : {"/", "/scenario.json", "/events", "/?token=0"}) EXPECT_EQ(get(printed->port, target)->status, 403);
  const auto page = get(printed->port, printed->target);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  const std::string cookie = page->header("set-cookie");
  const auto json = test::http_request(printed->port, "GET", "/scenario.json",
                                       "Host: 127.0.0.1:" + std::to_string(printed->port) + "\r\nCookie: " +
                                           cookie.substr(0, cookie.find(';')) + "\r\n");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->status, 200);
  EXPECT_NE(json->body.find("\"stations\""), std::string::npos);
  // Each run has a token of its own.
  RunningPreview other({file("Firenze_Bologna_linea.txt"), file("Firenze_Bologna_1536-.txt"), "--port", "0"});
  ASSERT_TRUE(other.read_until("(Ctrl-C to stop)\n"));
  const auto other_printed = printed_address(other.output());
  ASSERT_TRUE(other_printed);
  EXPECT_NE(other_printed->target, printed->target);
  EXPECT_EQ(get(other_printed->port, printed->target)->status, 403);
}

TEST_F(PreviewCommand, NoTokenServesThePlainAddress) {
  RunningPreview preview(
      {file("Firenze_Bologna_linea.txt"), file("Firenze_Bologna_1536-.txt"), "--port", "0", "--no-token"});
  ASSERT_TRUE(preview.read_until("(Ctrl-C to stop)\n")) << preview.output();
  const auto printed = printed_address(preview.output());
  ASSERT_TRUE(printed) << preview.output();
  // With --no-token the printed target is "/", and /scenario.json is served without a cookie.
  EXPECT_EQ(printed->target, "/");
  EXPECT_EQ(get(printed->port, "/scenario.json")->status, 200);
}

TEST_F(PreviewCommand, FollowsTheFolderWhenItIsRemovedAndMadeAgain) {
  const auto folder = dir_.path() / "work";
  // Each new folder is made beside it and renamed into place whole, as a checkout would.
  const auto write_pair = [&](const std::string& train_extra) {
    const auto staging = dir_.path() / "staging";
    std::filesystem::create_directories(staging);
    std::ofstream(staging / "Firenze_Bologna_linea.txt", std::ios::binary) << test::embedded_line_text();
    std::ofstream(staging / "Firenze_Bologna_1536-.txt", std::ios::binary) << test::embedded_train_text() + train_extra;
    // rename moves the whole staging folder into place, so the preview never sees a half-written
    // pair. It works both times because the folder does not exist before each call.
    std::filesystem::rename(staging, folder);
  };
  write_pair("");
  RunningPreview preview({(folder / "Firenze_Bologna_linea.txt").string(),
                          (folder / "Firenze_Bologna_1536-.txt").string(), "--port", "0"});
  ASSERT_TRUE(preview.read_until("build 1 of sources")) << preview.output();
  std::filesystem::remove_all(folder);
  // With the files removed, the next build reports a failure line "build 2: " rather than "build N
  // of sources".
  ASSERT_TRUE(preview.read_until("build 2: ")) << preview.output();  // the files are gone
  // The extra newline makes the train text differ from the one build 1 read.
  write_pair("\n");
  ASSERT_TRUE(preview.read_until("build 3 of sources")) << preview.output();
  // Then a permission change alone is seen: unreadable, then readable again.
  std::filesystem::permissions(folder / "Firenze_Bologna_1536-.txt", std::filesystem::perms::none);
  // A process running as root can read the file despite perms::none, so the
  // unreadable-then-readable steps are checked only for other users.
  if (geteuid() != 0) {
    ASSERT_TRUE(preview.read_until("build 4: ")) << preview.output();
    std::filesystem::permissions(folder / "Firenze_Bologna_1536-.txt", std::filesystem::perms::owner_read);
    ASSERT_TRUE(preview.read_until("build 5 of sources")) << preview.output();
  }
}

TEST_F(PreviewCommand, APortAlreadyTakenIsReported) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor holder(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const int port = holder.local_endpoint().port();
  const test::Outcome o = test::run_program(dir_.path(), capture_.path(),
                                            {"preview", file("Firenze_Bologna_linea.txt"),
                                             file("Firenze_Bologna_1536-.txt"), "--port", std::to_string(port)});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("cannot listen on 127.0.0.1 port " + std::to_string(port)), std::string::npos) << o.err;
}

}  // namespace
}  // namespace sb
