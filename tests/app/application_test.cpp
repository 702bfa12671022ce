/*
 * Tests run_application against FakeHost. Each test arranges answers or failures on the fake and
 * runs the application until a hook quits through the tray's quit callback. It then checks the
 * ordered list of host calls, the captured stderr, and the events the page received. AppHooks let
 * a test act once the window exists, once the application runs, or when set-up would start. A test
 * that switches the host language sets it back to Chinese, because the language in use is shared
 * by every later test.
 */
#include "app/application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/host_texts.h"
#include "core/files/utf8_path.h"
#include "fake_host.h"

namespace kitbench::app {
namespace {

using testing::FakeHost;
using testing::TempFolder;

// A host whose configuration folder is a fresh one of the test's own.
struct Started {
  // temp is declared before host, so it exists when the constructor points the configuration
  // folder into it. Members are destroyed in reverse order, so temp also outlives host.
  TempFolder temp;
  FakeHost host;
  // Only the path is set here, and the folder itself is not created. Tests that need a settings
  // file create it first.
  Started() { host.config = ConfigFolder{temp / "config"}; }

  // Runs the application; stderr is kept in `errors`.
  int run(const AppHooks& hooks = {}) {
    ::testing::internal::CaptureStderr();
    // Capture starts before the run, so a start-up failure line printed by run_application ends up
    // in errors.
    const int status = run_application(host, hooks);
    errors = ::testing::internal::GetCapturedStderr();
    return status;
  }
  std::string errors;
};

// Quits through the tray as soon as the application runs.
AppHooks quit_when_running(FakeHost& host) {
  AppHooks hooks;
  // host is captured by reference, so the hooks must not outlive it. tray_quit is set only by a
  // successful create_tray, which comes before "running" in the start-up order.
  hooks.on_running = [&host](const RunningApp&) {
    host.calls.push_back("running");
    host.tray_quit();
  };
  return hooks;
}

TEST(Application, StartsInOrderAndTheTrayQuitsWithStatusZero) {
  Started app;
  EXPECT_EQ(app.run(quit_when_running(app.host)), EXIT_SUCCESS) << app.errors;
  // Teardown is part of the order: the tray is removed before the window goes. "close_window" is
  // logged by the fake window's destructor.
  EXPECT_EQ(app.host.calls, (std::vector<std::string>{
                                "initialise",
                                "claim_single_instance",
                                "config_folder com.kitbench.app",
                                "create_window Kitbench 开发工具箱",
                                "show_page",
                                "start_clipboard_watcher",
                                "create_tray 退出 Kitbench",
                                "running",
                                "remove_tray",
                                "close_window",
                            }));
  EXPECT_EQ(app.errors, "");
  // The start-up shortcut was registered on the way.
  EXPECT_EQ(app.host.hotkeys_.held, (std::set<std::string>{"alt+shift+s"}));
}

TEST(Application, AStartInTheTrayLoadsThePageWithoutShowingTheWindow) {
  Started app;
  ::testing::internal::CaptureStderr();
  // This calls run_application directly, because Started::run passes no LaunchOptions.
  const int status =
      run_application(app.host, quit_when_running(app.host), LaunchOptions{.start_hidden = true});
  app.errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, EXIT_SUCCESS) << app.errors;
  // Index 4 is the show_page step in the start-up order, now recorded with the hidden flag.
  EXPECT_EQ(app.host.calls.at(4), "show_page hidden");
}

TEST(Application, ClosingHidesOnlyWhenChosenAndATrayShowsTheIcon) {
  const struct {
    const char* settings;
    bool tray_shown;
    bool hides;
  } cases[] = {
      {"{}", true, false},
      {R"({"closeAction":"tray"})", true, true},
      {R"({"closeAction":"tray"})", false, false},  // nothing would bring the window back
      {R"({"closeAction":"quit"})", true, false},
  };
  for (const auto& one : cases) {
    Started app;
    std::filesystem::create_directories(app.temp / "config");
    testing::write_file(app.temp / "config" / "settings.json", one.settings);
    app.host.tray_shown = one.tray_shown;
    std::optional<bool> hides;
    AppHooks hooks = quit_when_running(app.host);
    // This replaces the hook from quit_when_running, so it must quit through the tray itself.
    hooks.on_running = [&](const RunningApp&) {
      // When the window never set a close choice, hides is false rather than left empty.
      hides = app.host.close_choice && app.host.close_choice();
      app.host.tray_quit();
    };
    EXPECT_EQ(app.run(hooks), EXIT_SUCCESS) << app.errors;
    EXPECT_EQ(hides, one.hides) << one.settings << " with a tray " << one.tray_shown;
  }
}

// The window and the tray speak the language of the settings; a change from the page reaches
// the host's texts at once.
TEST(Application, TheHostsTextsFollowTheLanguageSetting) {
  const struct {
    const char* settings;
    const char* window;
    const char* tray;
  } cases[] = {
      {"{}", "create_window Kitbench 开发工具箱", "create_tray 退出 Kitbench"},
      {R"({"language":"en"})", "create_window Kitbench Developer Toolbox",
       "create_tray Quit Kitbench"},
      {R"({"language":"zh"})", "create_window Kitbench 开发工具箱", "create_tray 退出 Kitbench"},
      {R"({"language":"klingon"})", "create_window Kitbench 开发工具箱",
       "create_tray 退出 Kitbench"},
  };
  for (const auto& one : cases) {
    Started app;
    std::filesystem::create_directories(app.temp / "config");
    testing::write_file(app.temp / "config" / "settings.json", one.settings);
    EXPECT_EQ(app.run(quit_when_running(app.host)), EXIT_SUCCESS) << app.errors;
    const auto& calls = app.host.calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), one.window), calls.end()) << one.settings;
    EXPECT_NE(std::find(calls.begin(), calls.end(), one.tray), calls.end()) << one.settings;
  }
  // This resets the shared language before the second part, so that part starts from Chinese
  // whatever the loop above left in use.
  use_host_language(Language::kChinese);

  Started app;
  std::optional<bridge::BridgeAnswer> answer;
  std::optional<bridge::BridgeAnswer> refusal;
  AppHooks hooks;
  hooks.on_running = [&](const RunningApp&) {
    app.host.router->route(bridge::OperationKind::kCommand, "set_language", R"({"language":"en"})",
                           [&](bridge::BridgeAnswer a) {
                             answer = std::move(a);
                             // The back end's failures now come in English too.
                             app.host.router->route(bridge::OperationKind::kCommand, "set_language",
                                                    R"({"language":"fr"})",
                                                    [&](bridge::BridgeAnswer b) {
                                                      refusal = std::move(b);
                                                      app.host.tray_quit();
                                                    });
                           });
  };
  ASSERT_EQ(app.run(hooks), EXIT_SUCCESS) << app.errors;
  ASSERT_TRUE(answer && refusal);
  EXPECT_EQ(answer->status, 200) << answer->body;
  EXPECT_NE(refusal->status, 200);
  // "fr" is refused with a message in English, showing that the back end's failure texts follow
  // the new language.
  EXPECT_EQ(refusal->body, "Unknown language: fr");
  // host_texts() with no argument now gives the English table, and the tray was told the new quit
  // label, as the "tray says" call below shows.
  EXPECT_STREQ(host_texts().pick_folder_title, "Choose a folder");
  EXPECT_NE(std::find(app.host.calls.begin(), app.host.calls.end(), "tray says Quit Kitbench"),
            app.host.calls.end());
  // This restores the default language for the tests that follow.
  use_host_language(Language::kChinese);
}

TEST(LaunchArguments, OnlyTheStartHiddenAndVersionArgumentsAreKnown) {
  const auto parsed = [](std::vector<std::string> arguments) {
    // parse_launch_arguments answers either LaunchOptions or an error string, so each check reads
    // the alternative it expects.
    return parse_launch_arguments(arguments);
  };
  EXPECT_FALSE(std::get<LaunchOptions>(parsed({})).start_hidden);
  EXPECT_TRUE(std::get<LaunchOptions>(parsed({"--hidden"})).start_hidden);
  EXPECT_TRUE(std::get<LaunchOptions>(parsed({"--version"})).print_version);
  EXPECT_FALSE(std::get<LaunchOptions>(parsed({"--hidden"})).print_version);
  // A known argument before an unknown one does not help: the result is the error naming the first
  // unknown argument and listing the known ones.
  EXPECT_EQ(std::get<std::string>(parsed({"--hidden", "--hiden"})),
            "kitbench: unknown argument \"--hiden\" (known: --hidden, which starts hidden in the "
            "tray, and --version)");
}

// The watcher's texts reach the page until the tray pauses recording; the page and the tray's
// item hear of each change, and the page's own command pauses the same way.
TEST(Application, APausedAppPassesNoClipboardTextOnWhateverPausedIt) {
  Started app;
  std::optional<bridge::BridgeAnswer> answer;
  AppHooks hooks;
  hooks.on_running = [&](const RunningApp&) {
    EventSink& watcher = *app.host.watcher_events;
    watcher.emit("clipboard-change", R"("one")");
    // Each call flips pausing, and the page gets "clipboard-paused" with the new state. The text
    // emitted while paused is not passed on.
    app.host.tray_toggle_pause();
    watcher.emit("clipboard-change", R"("while paused")");
    app.host.tray_toggle_pause();
    watcher.emit("clipboard-change", R"("two")");
    // Pausing from the page is routed like any command, so its answer arrives later through the
    // loop, not during this hook.
    app.host.router->route(bridge::OperationKind::kCommand, "set_clipboard_paused",
                           R"({"paused":true})",
                           [&](bridge::BridgeAnswer a) { answer = std::move(a); });
  };
  // finish re-posts itself until the page's pause command has been answered. Only then does it
  // emit one more text, which must not reach the page, and quit.
  std::function<void()> finish = [&] {
    if (!answer) {
      app.host.loop().post(finish);
      return;
    }
    app.host.watcher_events->emit("clipboard-change", R"("after the page paused")");
    app.host.tray_quit();
  };
  auto running = hooks.on_running;
  // This wraps the hook so the original steps run first and finish is queued after them.
  hooks.on_running = [&, running](const RunningApp& r) {
    running(r);
    app.host.loop().post(finish);
  };
  ASSERT_EQ(app.run(hooks), EXIT_SUCCESS) << app.errors;
  // Both "clipboard-paused true" entries show that a pause from the tray and a pause from the page
  // reach the page the same way. Neither "while paused" nor "after the page paused" appears.
  EXPECT_EQ(app.host.page_events.events(),
            (std::vector<std::string>{"clipboard-change \"one\"", "clipboard-paused true",
                                      "clipboard-paused false", "clipboard-change \"two\"",
                                      "clipboard-paused true"}));
  std::vector<std::string> tray;
  for (const std::string& call : app.host.calls) {
    if (call.starts_with("tray shows")) tray.push_back(call);
  }
  // The tray shows three changes in order: pause from the tray, resume from the tray, pause from
  // the page.
  EXPECT_EQ(tray, (std::vector<std::string>{"tray shows paused", "tray shows recording",
                                            "tray shows paused"}));
}

TEST(Application, CallsMadeBeforeSetUpEndsAreAnsweredAfterIt) {
  Started app;
  std::function<void()> held_setup;
  std::optional<bridge::BridgeAnswer> answer;
  AppHooks hooks = quit_when_running(app.host);
  // Holding the set-up function keeps the workers' gates shut until the test runs it.
  hooks.defer_setup = [&](std::function<void()> setup) { held_setup = std::move(setup); };
  hooks.on_window_created = [&] {
    // The call is routed as soon as the window exists, before set-up has run.
    app.host.router->route(bridge::OperationKind::kCommand, "get_settings", "{}",
                           [&](bridge::BridgeAnswer a) { answer = std::move(a); });
    app.host.loop().post([&] {
      // The workers' gates are shut until set-up ends: no answer can have come yet.
      EXPECT_FALSE(answer) << "a call was answered before set-up ended";
      // std::exchange empties held_setup before the call, so the held set-up cannot be run a
      // second time.
      std::exchange(held_setup, nullptr)();
    });
  };
  // The answer comes through the loop: quit only once it has.
  std::function<void()> quit_when_answered = [&] {
    if (answer) {
      app.host.tray_quit();
    } else {
      app.host.loop().post(quit_when_answered);
    }
  };
  hooks.on_running = [&](const RunningApp&) { app.host.loop().post(quit_when_answered); };
  ASSERT_EQ(app.run(hooks), EXIT_SUCCESS) << app.errors;
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  // The held call is still answered fully once set-up ends, with the default shortcut among the
  // settings.
  EXPECT_NE(answer->body.find("\"shortcut\":\"alt+shift+s\""), std::string::npos) << answer->body;
}

// A failure at one step: what the host is told to fail, how the line on stderr starts, and how
// the last call the application made of the host starts.
struct Failure {
  const char* what;
  std::function<void(FakeHost&, TempFolder&)> arrange;
  std::string stderr_line;
  std::string last_call;
};

// gtest names each case by its what text instead of printing raw bytes.
void PrintTo(const Failure& failure, std::ostream* out) {
  *out << failure.what;
}

class ApplicationFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(ApplicationFailure, EndsWithStatusOneAndSaysWhy) {
  Started app;
  GetParam().arrange(app.host, app.temp);
  AppHooks hooks = quit_when_running(app.host);
  EXPECT_EQ(app.run(hooks), EXIT_FAILURE);
  EXPECT_TRUE(app.errors.starts_with(GetParam().stderr_line)) << app.errors;
  ASSERT_FALSE(app.host.calls.empty());
  std::vector<std::string> calls = app.host.calls;
  // The window's destructor may log "close_window" after the failing step, so that entry is
  // dropped before the last real call is checked.
  if (calls.back() == "close_window") calls.pop_back();
  EXPECT_TRUE(calls.back().starts_with(GetParam().last_call)) << calls.back();
  // No failure may reach the running hook.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "running"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ApplicationFailure,
    ::testing::Values(
        Failure{
            "no display",
            [](FakeHost& host, TempFolder&) { host.initialise_failure = "cannot open display"; },
            "Kitbench 启动失败: cannot open display", "initialise"},
        Failure{"a running copy that does not answer",
                [](FakeHost& host, TempFolder&) {
                  // A running copy that gives no answer is a failure, and the reason given ("timed
                  // out") is carried into the message.
                  host.claim = {InstanceRole::kNoAnswer, "timed out"};
                },
                "Kitbench 启动失败: 已有一个 Kitbench 在运行，但它没有响应 (timed out)",
                "claim_single_instance"},
        Failure{"no window",
                [](FakeHost& host, TempFolder&) { host.window_failure = "no window here"; },
                "Kitbench 启动失败: no window here", "create_window Kitbench 开发工具箱"},
        Failure{"no web view",
                [](FakeHost& host, TempFolder&) { host.page_failure = "no web view"; },
                "Kitbench 启动失败: no web view", "show_page"},
        Failure{"a damaged database, told in a box too",
                [](FakeHost& host, TempFolder&) {
                  std::filesystem::create_directories(*host.config.folder);
                  // A file that starts with non-database text and is padded with bytes of 0x01
                  // stands in for a damaged database. Its failure is also shown in an error box,
                  // which becomes the last host call.
                  testing::write_file(*host.config.folder / "kitbench.db",
                                      std::string("not a database") + std::string(4096, '\x01'));
                },
                "Kitbench 启动失败: 无法打开数据库 ",
                "error box Kitbench 启动失败: 无法打开数据库 "},
        Failure{"no clipboard watcher",
                [](FakeHost& host, TempFolder&) { host.watcher_failure = "no thread"; },
                "Kitbench 启动失败: no thread", "start_clipboard_watcher"},
        Failure{"no tray", [](FakeHost& host, TempFolder&) { host.tray_failure = "no panel"; },
                "Kitbench 启动失败: 托盘图标创建失败: no panel", "create_tray 退出 Kitbench"}));

TEST(Application, ALaunchHandedToTheRunningCopyEndsAtOnce) {
  Started app;
  // A launch handed to the copy already running stops right after the claim, with status zero and
  // no output.
  app.host.claim = {InstanceRole::kForwarded, {}};
  EXPECT_EQ(app.run(), EXIT_SUCCESS);
  EXPECT_EQ(app.host.calls, (std::vector<std::string>{"initialise", "claim_single_instance"}));
  EXPECT_EQ(app.errors, "");
}

TEST(Application, WithoutTheOneCopyCheckItSaysSoAndRuns) {
  Started app;
  // Without the one-copy check, the application prints one warning line with the reason and
  // carries on to running.
  app.host.claim = {InstanceRole::kUnchecked, "no session bus"};
  EXPECT_EQ(app.run(quit_when_running(app.host)), EXIT_SUCCESS);
  EXPECT_EQ(app.errors, "Kitbench: no session bus; running without the one-copy check\n");
  EXPECT_NE(std::find(app.host.calls.begin(), app.host.calls.end(), "running"),
            app.host.calls.end());
}

}  // namespace
}  // namespace kitbench::app
