/*
 * Tests CommandRouter, which is built from a quick and a long-running CommandWorker, a command
 * runner, a host-operation runner, a PostToMain function and, optionally, a function told of each
 * queued command. Command answers are handed to PostToMain and reach the caller only when
 * FakeMainLoop::run_one runs the posted task on the test thread. The route helper therefore waits
 * for one posted task unless the answer was already given during route. Each test builds its
 * router from a runner lambda that plays the back end: it fails, throws, blocks or records.
 */
#include "bridge/command_router.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kitbench::bridge {
namespace {

using namespace std::chrono_literals;

// Only a hang reaches this: run_one gives up and returns false once 30 seconds pass with nothing
// posted.
constexpr auto kRouterDeadline = 30s;

// Stands in for the host's main loop: tasks are queued and run only when the test says so,
// on the test's own thread.
class FakeMainLoop {
 public:
  PostToMain poster() {
    // The returned function captures this, so the FakeMainLoop must outlive every router that
    // holds it; here the fixture member outlives the routers made in each test body.
    return [this](std::function<void()> task) {
      {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
      }
      // Notifying after the lock_guard's scope lets the woken run_one take mutex_ at once.
      posted_.notify_all();
    };
  }

  // Waits for one posted task and runs it here.
  bool run_one() {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wakeups; false means the deadline passed with the
    // queue still empty.
    if (!posted_.wait_for(lock, kRouterDeadline, [this] { return !tasks_.empty(); })) return false;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    // The lock is released before the task runs, so a task that posts another one does not
    // deadlock on the non-recursive mutex_.
    lock.unlock();
    task();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

// Answers synchronously with status 200 and body "shell", and records each call as the operation,
// a space and the arguments, which is the form HandsShellOperationsToTheShellWithoutTheWorker
// compares.
class RecordingShell final : public HostOperationRunner {
 public:
  void run(const std::string& operation, const std::string& args_json,
           AnswerCallback done) override {
    calls.push_back(operation + " " + args_json);
    done(BridgeAnswer{200, "\"shell\""});
  }
  std::vector<std::string> calls;
};

// What route observed: the answer, if any, and the id of the thread the answer callback ran on.
struct Routed {
  std::optional<BridgeAnswer> answer;
  std::thread::id thread;
};

class CommandRouterTest : public ::testing::Test {
 protected:
  // Both gates open at construction, so queued commands run at once.
  // TellsOfEachCommandAsItIsQueuedBeforeItRuns builds its own workers with closed gates instead.
  CommandRouterTest() {
    quick_.open_gate();
    long_running_.open_gate();
  }

  CommandRouter router(CommandRunner commands) {
    return CommandRouter({quick_, long_running_}, std::move(commands), shell_, main_.poster());
  }

  // Routes one call and runs the main-loop task that carries its answer.
  Routed route(CommandRouter& router, OperationKind kind, std::string operation, std::string args) {
    Routed routed;
    // The callback captures routed by reference, so it must run before route returns. It does when
    // it is called inside router.route or by the run_one below. If run_one times out, answer stays
    // empty and the ASSERT in the caller fails.
    router.route(kind, std::move(operation), std::move(args), [&](BridgeAnswer answer) {
      routed.answer = std::move(answer);
      routed.thread = std::this_thread::get_id();
    });
    if (!routed.answer) {
      EXPECT_TRUE(main_.run_one()) << "no answer was posted to the main loop";
    }
    return routed;
  }

  CommandWorker quick_;
  CommandWorker long_running_;
  RecordingShell shell_;
  FakeMainLoop main_;
};

TEST_F(CommandRouterTest, RunsCommandsOnTheWorkerAndAnswersOnTheMainThread) {
  std::promise<std::thread::id> command_thread;
  auto r = router([&](std::string_view name, std::string_view args) -> std::optional<Reply> {
    // The promise is set once, so this runner expects exactly one command call per test.
    command_thread.set_value(std::this_thread::get_id());
    return Reply::success("[\"" + std::string(name) + "\"," + std::string(args) + "]");
  });
  const Routed routed = route(r, OperationKind::kCommand, "list_snippets", "{\"a\":1}");
  ASSERT_TRUE(routed.answer);
  EXPECT_EQ(routed.answer->status, 200);
  EXPECT_EQ(routed.answer->body, "[\"list_snippets\",{\"a\":1}]");
  // The answer arrives on the test thread (run_one ran it), while the command ran on a different
  // thread, the worker's.
  EXPECT_EQ(routed.thread, std::this_thread::get_id());
  EXPECT_NE(command_thread.get_future().get(), std::this_thread::get_id());
  EXPECT_TRUE(shell_.calls.empty());
}

TEST_F(CommandRouterTest, TurnsFailuresUnknownNamesAndExceptionsIntoAnswers) {
  auto r = router([](std::string_view name, std::string_view) -> std::optional<Reply> {
    // Three outcomes are traced below: a failure Reply becomes 500 with its message, a thrown
    // exception becomes 500 with its what() text, and nullopt becomes a 403 refusal naming the
    // operation.
    if (name == "get_settings") return Reply::failure("读取设置失败");
    if (name == "scan_directory") throw std::runtime_error("out of memory");
    return std::nullopt;
  });
  const struct {
    std::string name;
    int status;
    std::string body;
  } cases[] = {
      {"get_settings", 500, "读取设置失败"},
      {"scan_directory", 500, "out of memory"},
      {"migrate_db", 403, "refused: operation \"migrate_db\" is not in the permission grant"},
  };
  for (const auto& c : cases) {
    const Routed routed = route(r, OperationKind::kCommand, c.name, "{}");
    ASSERT_TRUE(routed.answer) << c.name;
    EXPECT_EQ(routed.answer->status, c.status) << c.name;
    EXPECT_EQ(routed.answer->body, c.body) << c.name;
  }
}

TEST_F(CommandRouterTest, HandsShellOperationsToTheShellWithoutTheWorker) {
  auto r = router([](std::string_view, std::string_view) -> std::optional<Reply> {
    // ADD_FAILURE records the failure without ending the test, so the router still gets a return
    // value.
    ADD_FAILURE() << "a host operation reached the command runner";
    return std::nullopt;
  });
  const Routed routed = route(r, OperationKind::kHost, "window.minimize", "{}");
  ASSERT_TRUE(routed.answer);
  EXPECT_EQ(routed.answer->body, "\"shell\"");
  EXPECT_EQ(shell_.calls, std::vector<std::string>{"window.minimize {}"});
}

TEST_F(CommandRouterTest, OtherCommandsAnswerWhileAScanRuns) {
  std::promise<void> scan_started;
  std::promise<void> release_scan;
  auto released = release_scan.get_future().share();
  // `released` is held by value: a failed assertion ends the test, the promise goes and the
  // waiting scan wakes up without touching what the test body held.
  auto r = router([&, released](std::string_view name, std::string_view) -> std::optional<Reply> {
    // The scan blocks on released until the test sets the promise, keeping its worker busy while
    // the other commands are routed.
    if (name == "scan_directory") {
      scan_started.set_value();
      released.wait();
      return Reply::success("\"scanned\"");
    }
    return Reply::success("\"" + std::string(name) + "\"");
  });
  std::vector<std::string> answers;
  // No lock is needed: record runs only inside run_one, on the test thread.
  auto record = [&](BridgeAnswer answer) { answers.push_back(answer.body); };
  r.route(OperationKind::kCommand, "scan_directory", "{}", record);
  // Waiting for the scan to start guarantees the next two commands are queued while the scan
  // occupies its worker.
  ASSERT_EQ(scan_started.get_future().wait_for(kRouterDeadline), std::future_status::ready)
      << "the scan did not start";
  r.route(OperationKind::kCommand, "get_settings", "{}", record);
  r.route(OperationKind::kCommand, "list_snippets", "{}", record);
  // Both answers arrive while the scan is still blocked, which shows the two quick commands do not
  // wait behind it.
  ASSERT_TRUE(main_.run_one()) << "no answer while the scan was still running";
  ASSERT_TRUE(main_.run_one()) << "only one answer while the scan was still running";
  EXPECT_EQ(answers, (std::vector<std::string>{"\"get_settings\"", "\"list_snippets\""}));
  // Releasing the scan lets its worker finish and post the third answer.
  release_scan.set_value();
  ASSERT_TRUE(main_.run_one()) << "the scan's answer did not arrive";
  EXPECT_EQ(answers.back(), "\"scanned\"");
}

// The back end learns of each queued call in the page's order, before any worker can run it: a
// stop queued after a scan then knows of the scan even while the scan's worker has not begun it.
TEST_F(CommandRouterTest, TellsOfEachCommandAsItIsQueuedBeforeItRuns) {
  CommandWorker held_quick;
  CommandWorker held_long;  // gates closed: nothing runs until the test opens them
  std::vector<std::string> queued;
  std::vector<std::string> ran;
  std::mutex ran_mutex;
  CommandRouter r(
      {held_quick, held_long},
      [&](std::string_view name, std::string_view) -> std::optional<Reply> {
        std::lock_guard lock(ran_mutex);
        ran.emplace_back(name);
        return Reply::success("null");
      },
      shell_, main_.poster(), [&](std::string_view name) { queued.emplace_back(name); });
  const auto ignore = [](BridgeAnswer) {};
  r.route(OperationKind::kCommand, "scan_directory", "{}", ignore);
  r.route(OperationKind::kCommand, "stop_scan", "{}", ignore);
  r.route(OperationKind::kHost, "window.minimize", "{}", ignore);
  EXPECT_EQ(queued, (std::vector<std::string>{"scan_directory", "stop_scan"}));
  {
    std::lock_guard lock(ran_mutex);
    EXPECT_TRUE(ran.empty()) << "a command ran before its worker's gate opened";
  }
  // Once the gates open, the held commands run and two answers are awaited on the main loop.
  held_quick.open_gate();
  held_long.open_gate();
  ASSERT_TRUE(main_.run_one()) << "the first answer did not arrive";
  ASSERT_TRUE(main_.run_one()) << "the second answer did not arrive";
}

// The match is exact and case-sensitive, so "Scan_directory" stays on the quick worker.
TEST(CommandRouter, OnlyTheFolderScanRunsOnItsOwnWorker) {
  EXPECT_TRUE(runs_on_its_own_worker("scan_directory"));
  // A stop runs beside the scan it stops, never behind it.
  for (const char* quick :
       {"get_settings", "list_snippets", "migrate_db", "stop_scan", "Scan_directory"}) {
    EXPECT_FALSE(runs_on_its_own_worker(quick)) << quick;
  }
}

}  // namespace
}  // namespace kitbench::bridge
