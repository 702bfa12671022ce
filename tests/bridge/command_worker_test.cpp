#include "bridge/command_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kitbench::bridge {
namespace {

using namespace std::chrono_literals;

// Generous: only a hang makes a test wait this long.
constexpr auto kWorkerDeadline = 30s;

TEST(CommandWorker, RunsNothingBeforeTheGateOpensThenEverythingInArrivalOrder) {
  CommandWorker worker;
  std::mutex mutex;
  std::vector<int> ran;
  std::promise<void> last;
  std::promise<void> all_held;
  bool told = false;
  worker.observe_held_jobs([&](std::size_t queued) {
    if (queued == 50 && !std::exchange(told, true)) all_held.set_value();
  });
  for (int i = 0; i < 50; ++i) {
    worker.post([&, i] {
      std::lock_guard lock(mutex);
      ran.push_back(i);
      if (i == 49) last.set_value();
    });
  }
  // The worker has looked at all 50 queued jobs and kept them behind the gate.
  ASSERT_EQ(all_held.get_future().wait_for(kWorkerDeadline), std::future_status::ready)
      << "the worker never found the 50 jobs waiting at the gate";
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(ran.empty()) << "a job ran before the gate opened";
  }
  worker.open_gate();
  ASSERT_EQ(last.get_future().wait_for(kWorkerDeadline), std::future_status::ready)
      << "the 50 queued jobs did not finish";
  std::lock_guard lock(mutex);
  ASSERT_EQ(ran.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[i], i);
}

TEST(CommandWorker, RunsOneJobAtATime) {
  CommandWorker worker;
  worker.open_gate();
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::promise<void> done;
  for (int i = 0; i < 20; ++i) {
    worker.post([&, i] {
      const int now = ++running;
      most = std::max(most.load(), now);
      std::this_thread::yield();
      --running;
      if (i == 19) done.set_value();
    });
  }
  ASSERT_EQ(done.get_future().wait_for(kWorkerDeadline), std::future_status::ready);
  EXPECT_EQ(most.load(), 1);
}

TEST(CommandWorker, ShutdownWhileIdleJoinsTheThreadAndDropsWaitingJobs) {
  std::atomic<bool> ran{false};
  {
    CommandWorker worker;
    worker.post([&] { ran = true; });  // the gate never opens: set-up did not finish
    EXPECT_TRUE(worker.shutdown());
  }
  EXPECT_FALSE(ran.load());
}

TEST(CommandWorker, ShutdownDuringALongJobLetsTheThreadGo) {
  auto release = std::make_shared<std::promise<void>>();
  auto started = std::make_shared<std::promise<void>>();
  auto released = release->get_future().share();
  {
    CommandWorker worker;
    worker.open_gate();
    worker.post([started, released] {
      started->set_value();
      released.wait();
    });
    ASSERT_EQ(started->get_future().wait_for(kWorkerDeadline), std::future_status::ready);
    EXPECT_FALSE(worker.shutdown()) << "shutdown waited for a running job";
  }
  // The worker is gone; the thread it let go finishes its job and ends without touching it
  // (the sanitizer build reports any use of the destroyed worker).
  release->set_value();
}

}  // namespace
}  // namespace kitbench::bridge
