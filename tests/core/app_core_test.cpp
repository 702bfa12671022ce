/*
 * Tests start_app_core, which opens the configured database through a supplied opener, falls back
 * to the default database when that fails, registers the global shortcut, and returns either an
 * AppCore with a working dispatcher or a fatal message. The fixture records every path the opener
 * is asked for and every reported line, so each test can check the order of attempts and what was
 * said.
 */
#include "core/state/app_core.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/shortcut/shortcut_setting.h"
#include "core/snippets/snippet_store.h"
#include "test_support.h"

namespace kitbench {
namespace {

using testing::FakeHotkeyService;
using testing::RecordingEventSink;
using testing::TempFolder;

// Start-up over a fresh configuration folder; the opener refuses the files in `refused`.
class AppCoreStart : public ::testing::Test {
 protected:
  // Each path is recorded before the opener may throw, so refused paths still show up in opened;
  // the thrown text is what the notice or fatal message is expected to carry.
  std::variant<AppCore, std::string> start() {
    return start_app_core(
        config, events, hotkeys, [this](const std::string& line) { reported.push_back(line); },
        [this](const std::filesystem::path& path) {
          opened.push_back(path);
          if (refused.count(path)) throw std::runtime_error("database is locked");
          return open_database(path);
        });
  }

  void configure_database(const std::filesystem::path& path) {
    Settings settings;
    settings.db_path = path_to_utf8(path);
    // A truthy result means the settings were not written, so the test stops here.
    ASSERT_FALSE(save_settings(config, settings));
  }

  TempFolder temp;
  ConfigFolder config{temp / "config"};
  // The path start-up falls back to: the database path that default settings give.
  std::filesystem::path default_db = config.db_path(Settings{});
  RecordingEventSink events;
  FakeHotkeyService hotkeys;
  std::set<std::filesystem::path> refused;
  std::vector<std::filesystem::path> opened;
  std::vector<std::string> reported;
};

TEST_F(AppCoreStart, BuildsACommandTableOverTheDefaultDatabase) {
  auto started = start();
  ASSERT_TRUE(std::holds_alternative<AppCore>(started)) << std::get<std::string>(started);
  AppCore& core = std::get<AppCore>(started);
  EXPECT_EQ(opened, std::vector<std::filesystem::path>{default_db});
  EXPECT_FALSE(core.database_notice);
  EXPECT_FALSE(core.state->database_fallback);
  // With the default shortcut free, only it is held.
  EXPECT_EQ(hotkeys.held, std::set<std::string>{kDefaultShortcut});
  EXPECT_TRUE(reported.empty());

  const auto reply = core.dispatcher->dispatch("list_snippets", "{}");
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_EQ(reply->body, "[]");
}

TEST_F(AppCoreStart, FallsBackToTheDefaultDatabaseAndKeepsTheSettings) {
  const auto configured = temp / "elsewhere.db";
  configure_database(configured);
  refused = {configured};

  auto started = start();
  ASSERT_TRUE(std::holds_alternative<AppCore>(started)) << std::get<std::string>(started);
  AppCore& core = std::get<AppCore>(started);
  // The configured file is tried first and then the default, while the settings keep the
  // configured path so the fallback does not replace the user's choice.
  EXPECT_EQ(opened, (std::vector<std::filesystem::path>{configured, default_db}));
  EXPECT_EQ(core.state->database_fallback, default_db);
  ASSERT_TRUE(core.database_notice);
  EXPECT_NE(core.database_notice->find(path_to_utf8(configured)), std::string::npos);
  EXPECT_NE(core.database_notice->find("database is locked"), std::string::npos);
  EXPECT_EQ(core.state->settings.lock()->db_path, path_to_utf8(configured));
}

TEST_F(AppCoreStart, FailsWhenNoDatabaseOpens) {
  const auto configured = temp / "elsewhere.db";
  configure_database(configured);
  refused = {configured, default_db};

  auto started = start();
  ASSERT_TRUE(std::holds_alternative<std::string>(started));
  const std::string& fatal = std::get<std::string>(started);
  // rfind at position 0 is a starts-with test: the fatal text leads with the configured path and
  // also names the default location.
  EXPECT_EQ(fatal.rfind("无法打开数据库 " + path_to_utf8(configured), 0), 0u) << fatal;
  EXPECT_NE(fatal.find("默认位置 " + path_to_utf8(default_db)), std::string::npos) << fatal;
}

TEST_F(AppCoreStart, GoesOnWithoutAShortcutAndSaysSo) {
  // With both shortcuts taken, start-up still succeeds, holds nothing and reports exactly one
  // line.
  hotkeys.taken = {kDefaultShortcut, kFallbackShortcut};
  auto started = start();
  ASSERT_TRUE(std::holds_alternative<AppCore>(started)) << std::get<std::string>(started);
  EXPECT_TRUE(hotkeys.held.empty());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].rfind("全局快捷键注册失败", 0), 0u) << reported[0];
}

}  // namespace
}  // namespace kitbench
