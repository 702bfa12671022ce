/*
 * One thread per worker drains a shared, mutex-guarded queue: jobs wait until the gate opens, then
 * run one at a time in posting order with the lock released. Shutdown sets `stopping`, waits up to
 * the grace period for `busy` to clear, then joins an idle thread or detaches a busy one.
 */
#include "bridge/command_worker.h"

#include <utility>

namespace kitbench::bridge {

// The lambda holds its own copy of the shared pointer, so a detached thread keeps the queue alive;
// `queue_` is declared before `thread_`, so it exists before the thread starts.
CommandWorker::CommandWorker() : thread_([queue = queue_] { run(queue); }) {}

CommandWorker::~CommandWorker() {
  if (thread_.joinable()) shutdown();
}

void CommandWorker::post(Job job) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->jobs.push_back(std::move(job));
  }
  queue_->wake.notify_one();
}

void CommandWorker::open_gate() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->gate_open = true;
  }
  queue_->wake.notify_one();
}

void CommandWorker::observe_held_jobs(std::function<void(std::size_t)> observer) {
  std::lock_guard lock(queue_->mutex);
  queue_->held_observer = std::move(observer);
}

bool CommandWorker::shutdown(std::chrono::milliseconds grace) {
  bool idle = false;
  {
    std::unique_lock lock(queue_->mutex);
    queue_->stopping = true;
    queue_->wake.notify_all();
    idle = queue_->wake.wait_for(lock, grace, [this] { return !queue_->busy; });
  }
  if (!thread_.joinable()) return true;
  if (idle) {
    thread_.join();
    return true;
  }
  thread_.detach();
  return false;
}

void CommandWorker::run(const std::shared_ptr<Queue>& queue) {
  std::unique_lock lock(queue->mutex);
  for (;;) {
    queue->wake.wait(lock, [&] {
      if (queue->stopping || (queue->gate_open && !queue->jobs.empty())) return true;
      // This runs inside the wait predicate with the mutex held, so an observer that calls back
      // into this worker would block on that mutex.
      if (!queue->jobs.empty() && queue->held_observer) queue->held_observer(queue->jobs.size());
      return false;
    });
    // Stopping is checked before the next job is taken, so jobs still queued at shutdown are
    // dropped, not run.
    if (queue->stopping) return;
    Job job = std::move(queue->jobs.front());
    queue->jobs.pop_front();
    queue->busy = true;
    lock.unlock();
    job();
    job = nullptr;  // what the job holds goes now, not at the next turn
    lock.lock();
    queue->busy = false;
    queue->wake.notify_all();  // a shutdown may be waiting for this job to end
  }
}

}  // namespace kitbench::bridge
