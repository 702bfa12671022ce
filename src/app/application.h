#pragma once

#include <functional>

#include "platform/linux/window/main_window.h"

namespace kitbench {

// Points where a test harness joins the real application; the shipped executable uses none.
struct AppHooks {
  // Called on the main thread once the window shows and the page has started loading.
  std::function<void(linux_shell::MainWindow&)> on_window_created;
  // Decides when the set-up sequence runs; by default it runs at once after the window exists.
  std::function<void(std::function<void()> run_setup)> defer_setup;
};

// Builds the shell, runs the event loop and the set-up sequence; returns the exit status.
int run_application(const AppHooks& hooks = {});

}  // namespace kitbench
