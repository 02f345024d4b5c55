#pragma once
// The thread the language server checks on: jobs run one at a time, in the
// order they were posted, so that the message thread keeps answering while a
// long check runs. A job that must stop early is told so by its poster.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sb {

class CheckWorker {
 public:
  using Job = std::function<void()>;

  CheckWorker();
  /// Drops the jobs not started and waits for the one running.
  ~CheckWorker();
  CheckWorker(const CheckWorker&) = delete;
  CheckWorker& operator=(const CheckWorker&) = delete;

  void post(Job job);
  /// Waits until no job runs or waits, for at most `limit`; false when the
  /// time ran out first.
  bool wait_idle(std::chrono::milliseconds limit);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;  ///< last: it starts once the members above exist
};

}  // namespace sb
