#include "platform/linux/command_worker.h"

#include <utility>

namespace kitbench::linux_shell {

CommandWorker::CommandWorker() : thread_([this] { run(); }) {}

CommandWorker::~CommandWorker() {
  if (thread_.joinable()) shutdown();
}

void CommandWorker::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void CommandWorker::open_gate() {
  {
    std::lock_guard lock(mutex_);
    gate_open_ = true;
  }
  wake_.notify_one();
}

bool CommandWorker::shutdown() {
  bool idle = false;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    idle = !busy_;
  }
  wake_.notify_one();
  if (!thread_.joinable()) return true;
  if (idle) {
    thread_.join();
    return true;
  }
  thread_.detach();
  return false;
}

void CommandWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || (gate_open_ && !jobs_.empty()); });
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
  }
}

}  // namespace kitbench::linux_shell
