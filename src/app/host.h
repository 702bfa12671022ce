#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "app/app_identity.h"
#include "bridge/command_router.h"
#include "bridge/host_operations.h"
#include "core/dispatch/reply.h"
#include "core/ports/host_ports.h"
#include "core/settings/settings_store.h"

// What the application asks of the system it runs on, one narrow interface per service. Each
// system implements them under src/platform/<system>/ (its Host in app/desktop_host.h); the
// tests' fakes are in tests/app/fake_host.h. Everything here is called on the main thread unless
// it says otherwise.

namespace kitbench::app {

// The main thread's event loop.
class MainLoop {
 public:
  virtual ~MainLoop() = default;
  // Runs `task` on a later turn of the loop; callable from any thread.
  virtual void post(std::function<void()> task) = 0;
  // Runs the loop until quit(), with `first_turn` on its first turn; answers quit's code.
  virtual int run(std::function<void()> first_turn) = 0;
  virtual void quit(int code) = 0;
};

// The main window with the page in its web view. Destroying it closes the window.
class PageWindow {
 public:
  virtual ~PageWindow() = default;
  // Loads the page, whose bridge calls go to `router`, and shows the window unless `hidden` (a
  // start in the tray: the shortcut, the tray and a later launch show it). The reason when no
  // web view could be made.
  virtual MaybeError show_page(bridge::BridgeRouter& router, bool hidden) = 0;
  // Events for the page; usable from any thread once the page is shown.
  virtual EventSink& events() = 0;
  // What the host's own operations for the page (window moves, dialogs, opener, keyboard) do.
  virtual bridge::HostActions& operations() = 0;
  // A box that leaves the window usable.
  virtual void show_notice(const std::string& title, const std::string& text) = 0;
  // A box that returns when the user has closed it.
  virtual void show_error_and_wait(const std::string& title, const std::string& text) = 0;
  // Asked when the user closes the window (its close button, the desktop's close): while
  // `hide_instead` answers true, the window hides and the app runs on; otherwise it closes.
  virtual void set_close_choice(std::function<bool()> hide_instead) = 0;
};

// The notification-area icon: a click toggles the window, its menu shows it, pauses or resumes
// the clipboard recording, or quits.
class Tray {
 public:
  virtual ~Tray() = default;
  // Takes the icon off the panel at once.
  virtual void remove() = 0;
  // Whether a tray shows the icon now (a panel may start later, or never).
  virtual bool shown() const = 0;
  // Makes the pause item say what it does now: resume while paused, else pause.
  virtual void show_paused(bool paused) = 0;
  // Replaces the tooltip and the menu's labels (another language was chosen).
  virtual void show_text(const TrayText& text) = 0;
};

// One running copy per user session.
enum class InstanceRole {
  kFirst,      // this process runs the application; later launches reach its window
  kForwarded,  // a running copy was asked to come forward; this process ends now
  kNoAnswer,   // a running copy holds the claim but did not answer
  kUnchecked,  // the check could not be made; this copy runs on its own
};

struct InstanceClaim {
  InstanceRole role;
  std::string problem;  // why for kNoAnswer and kUnchecked, when the system says
};

// The system's services. The window, the tray and the clipboard watcher are made during
// start-up; the shortcut service exists from the start and toggles the window the host made.
class Host {
 public:
  virtual ~Host() = default;
  // Connects to the display and the like; the reason when the application cannot run here.
  virtual MaybeError initialise() = 0;
  // Claims the one-copy lock, or hands this launch to the copy holding it.
  virtual InstanceClaim claim_single_instance() = 0;
  virtual MainLoop& loop() = 0;
  // The global-shortcut service; a press toggles the window.
  virtual HotkeyService& hotkeys() = 0;
  // Makes the main window (not shown yet); closing it ends the loop.
  virtual std::variant<std::unique_ptr<PageWindow>, std::string> create_window(
      const WindowLook& look) = 0;
  // The per-user configuration folder of the app `identifier`.
  virtual ConfigFolder config_folder(const char* identifier) = 0;
  // Starts watching the clipboard, reporting to `events`, for as long as the process runs.
  virtual MaybeError start_clipboard_watcher(EventSink& events) = 0;
  // Puts the tray icon up; its click and first item toggle the window, its pause item runs
  // `toggle_pause`, its quit item runs `quit` (on a later turn of the loop than the click).
  virtual std::variant<std::unique_ptr<Tray>, std::string> create_tray(
      const TrayText& text, std::function<void()> quit, std::function<void()> toggle_pause) = 0;
};

}  // namespace kitbench::app
