#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kitbench::linux_shell {

// The one thread that runs back-end commands, one at a time in arrival order, so a long command
// never blocks the window. Jobs posted before the gate opens (set-up still running) wait for it.
class CommandWorker {
 public:
  using Job = std::function<void()>;

  CommandWorker();
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Queues a job; callable from any thread.
  void post(Job job);
  // Lets queued and later jobs run. Called once the set-up sequence has finished.
  void open_gate();
  // Stops the thread after the job in progress. Returns false (and lets the thread go) when a
  // job is still running, so the caller can end the process without waiting for it.
  bool shutdown();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool gate_open_ = false;
  bool stopping_ = false;
  bool busy_ = false;
  std::thread thread_;
};

}  // namespace kitbench::linux_shell
