/*
 * Hands work from any thread to the thread running the default GLib main context. run_on_main
 * queues a task and returns at once; run_on_main_and_wait blocks until the work has run there and
 * gives back its result. Each keeps its callable on the heap until GLib calls the destroy notify
 * after the one run.
 */
#include "platform/linux/system/main_thread.h"

#include <glib.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace kitbench::host {

void run_on_main(std::function<void()> task) {
  // Moved to the heap because the idle source outlives this call; the destroy notify deletes it.
  auto* heap = new std::function<void()>(std::move(task));
  // Always queued, also from the main thread, so the caller finishes its own work first.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Returning G_SOURCE_REMOVE makes the task run exactly once.
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

MaybeError run_on_main_and_wait(const std::function<MaybeError()>& work) {
  GMainContext* main_context = g_main_context_default();
  // Waiting on the owning thread would block the loop that must run the work, so it runs inline.
  if (g_main_context_is_owner(main_context)) return work();
  struct Call {
    const std::function<MaybeError()>* work;
    MaybeError result;
    bool done = false;
    std::mutex mutex;
    std::condition_variable finished;
  };
  // Shared between this thread and the callback's data, so the Call stays alive while either still
  // holds it.
  auto call = std::make_shared<Call>();
  call->work = &work;
  g_main_context_invoke_full(
      main_context, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto& pending = *static_cast<std::shared_ptr<Call>*>(data);
        MaybeError result = (*pending->work)();
        std::lock_guard lock(pending->mutex);
        pending->result = std::move(result);
        pending->done = true;
        pending->finished.notify_one();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Call>(call),
      [](gpointer data) { delete static_cast<std::shared_ptr<Call>*>(data); });
  std::unique_lock lock(call->mutex);
  // The predicate covers a notify that arrives before the wait starts, and spurious wakeups.
  call->finished.wait(lock, [&] { return call->done; });
  return std::move(call->result);
}

}  // namespace kitbench::host
