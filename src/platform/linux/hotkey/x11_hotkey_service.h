#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/shortcut/shortcut_notation.h"
#include "platform/linux/hotkey/session_hotkeys.h"

namespace kitbench::host {

// Global key combinations on X11: passive key grabs on the root window of GDK's own display,
// one per lock-key state (Caps Lock and Num Lock), so a combination works whatever those locks
// are. Presses arrive on the main thread through a GDK event filter; holding the keys down
// calls the handler once, and releasing them does nothing.
//
// register/unregister may be called from any thread: off the main thread the work is handed to
// the GTK main loop and the caller waits for its answer.
class X11HotkeyService final : public SessionHotkeys {
 public:
  // `on_press` runs on the main thread with the X timestamp of the key press.
  explicit X11HotkeyService(std::function<void(guint32 time)> on_press);
  ~X11HotkeyService() override;
  X11HotkeyService(const X11HotkeyService&) = delete;
  X11HotkeyService& operator=(const X11HotkeyService&) = delete;

  MaybeError register_combination(const std::string& notation) override;
  MaybeError unregister_combination(const std::string& notation) override;

  std::vector<std::string> registered() const override;

 private:
  // One grabbed combination: the key code and the modifier bits without the lock keys.
  struct Grab {
    unsigned keycode;
    unsigned modifiers;
    KeyCombination combination;
    std::string notation;
  };

  MaybeError grab(const std::string& notation);
  MaybeError ungrab(const std::string& notation);
  // The key code and modifier bits of a notation, or the error description.
  MaybeError resolve(const std::string& notation, Grab& out) const;
  std::vector<unsigned> lock_variants() const;
  bool ensure_filter();
  void handle_key(bool press, unsigned keycode, unsigned state, unsigned long time);
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);

  std::function<void(guint32)> on_press_;
  // Main thread only from here on.
  GdkDisplay* display_ = nullptr;
  bool filter_installed_ = false;
  std::vector<Grab> grabs_;
  // The main key of a combination that is down: its repeats are not new presses.
  std::optional<unsigned> held_keycode_;
  unsigned long last_press_time_ = 0;
  unsigned long last_release_time_ = 0;
};

}  // namespace kitbench::host
