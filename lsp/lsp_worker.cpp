/*
 * Runs posted jobs on one thread in order: post queues a job and wakes the thread, run pops each
 * job and runs it with the lock released, and wait_idle blocks until the queue is empty and no job
 * runs; the destructor drops queued jobs and joins.
 */
#include "lsp/lsp_worker.h"

#include <utility>

namespace sb {

CheckWorker::CheckWorker() : thread_([this] { run(); }) {}

CheckWorker::~CheckWorker() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void CheckWorker::post(Job job) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

bool CheckWorker::wait_idle(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return idle_.wait_for(lock, limit, [this] { return jobs_.empty() && !busy_; });
}

void CheckWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) break;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
    // Only an empty queue makes wait_idle's condition hold.
    if (jobs_.empty()) idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

}  // namespace sb
