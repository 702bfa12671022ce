#pragma once

#include <functional>

#include "app/host.h"
#include "app/launch_options.h"
#include "bridge/command_router.h"
#include "core/settings/settings_store.h"

namespace kitbench::app {

// What a test harness sees of a running application; main thread only.
struct RunningApp {
  bridge::BridgeRouter& router;
  const ConfigFolder& config;
};

// Points where a test harness joins the real application; the shipped executable uses none.
struct AppHooks {
  // Called once the window shows and the page has started loading.
  std::function<void()> on_window_created;
  // Decides when the set-up sequence runs; by default at once after the window exists.
  std::function<void(std::function<void()> run_setup)> defer_setup;
  // Called once the set-up sequence has finished.
  std::function<void(const RunningApp&)> on_running;
};

// The whole run of the application on `host`: the one-copy check, the window and the page, the
// set-up sequence (settings, shortcut, database, clipboard watcher, tray), the event loop and
// shutdown. Answers the process's exit status.
int run_application(Host& host, const AppHooks& hooks = {}, LaunchOptions launch = {});

}  // namespace kitbench::app
