#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kitbench::bridge {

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
  // For tests: `observer` runs on the worker's thread, with the number of jobs queued, each time
  // the thread finds jobs behind the closed gate and goes on waiting. Set it before posting.
  void observe_held_jobs(std::function<void(std::size_t queued)> observer);
  // Stops the thread after the job in progress. Returns false (and lets the thread go) when a
  // job is still running, so the caller can end the process without waiting for it.
  // A job that ends within `grace` is waited for (a quick command that answered a moment ago is
  // still letting go of what it held).
  bool shutdown(std::chrono::milliseconds grace = std::chrono::milliseconds(0));

 private:
  // Shared with the thread, so a thread that was let go never touches a destroyed worker.
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool gate_open = false;
    bool stopping = false;
    bool busy = false;
    std::function<void(std::size_t)> held_observer;
  };

  static void run(const std::shared_ptr<Queue>& queue);

  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  std::thread thread_;
};

}  // namespace kitbench::bridge
