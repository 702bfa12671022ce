#pragma once

#include <windows.h>

#include <functional>

namespace kitbench::host {

// The thread that runs the message loop, where every window, the tray icon and the hot keys
// live. Tasks from other threads reach it through a message-only window of its own.
class MainThread {
 public:
  // Creates the message window; call once, on the thread that will run the message loop.
  static bool attach();
  // Runs `task` on a later turn of the message loop; callable from any thread. Tasks posted once
  // the loop has ended are dropped.
  static void post(std::function<void()> task);
  // Runs `task` on the main thread and waits for it; on the main thread itself it runs at once.
  // The caller must hold no lock the main thread may need.
  static void call(const std::function<void()>& task);
  // True on the thread that attached.
  static bool is_current();
  // Runs the message loop until WM_QUIT; returns its exit code.
  static int run_loop();
  // Ends the message loop with `code`; main thread only.
  static void quit(int code);
};

}  // namespace kitbench::host
