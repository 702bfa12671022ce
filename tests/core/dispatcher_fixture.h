/*
 * Test fixture that builds a CommandDispatcher over a temporary config folder, its loaded settings
 * and database, a recording event sink and a fake hotkey service, with helpers that send a command
 * and its JSON text arguments. Members start in declaration order, so the folder exists before
 * settings and database load, and all of them exist before the dispatcher.
 */
#pragma once

#include <nlohmann/json.hpp>

#include "core/dispatch/command_dispatcher.h"
#include "core/snippets/snippet_store.h"
#include "test_support.h"

namespace kitbench::testing {

// A dispatcher over a fresh configuration folder and database, with fake shell services.
class DispatcherTest : public ::testing::Test {
 protected:
  Reply call(std::string_view command, std::string_view args = "{}") {
    auto reply = dispatcher.dispatch(command, args);
    if (!reply) ADD_FAILURE() << command << " was not handled";
    // An unhandled command has already failed the test; a failure reply lets the caller go on
    // without an empty optional.
    return reply.value_or(Reply::failure("not handled"));
  }
  nlohmann::json ok(std::string_view command, std::string_view args = "{}") {
    const Reply reply = call(command, args);
    EXPECT_TRUE(reply.ok) << command << ": " << reply.body;
    // Only a successful body is parsed, so a failed call yields null JSON instead of a parse
    // exception.
    return reply.ok ? nlohmann::json::parse(reply.body) : nlohmann::json();
  }
  std::string failure(std::string_view command, std::string_view args = "{}") {
    const Reply reply = call(command, args);
    EXPECT_FALSE(reply.ok) << command << " succeeded with " << reply.body;
    return reply.body;
  }

  TempFolder temp;
  ConfigFolder config{temp / "config"};
  AppState app{config, load_settings(config)};
  // Settings are loaded again here only to find where the database lives.
  DbState db{open_database(config.db_path(load_settings(config)))};
  RecordingEventSink events;
  FakeHotkeyService hotkeys;
  CommandDispatcher dispatcher{app, db, events, hotkeys};
};

}  // namespace kitbench::testing
