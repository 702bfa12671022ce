#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/host_ports.h"
#include "core/shortcut/shortcut_notation.h"

namespace kitbench::host {

// The virtual-key code of a main key by its canonical name ("a", "f5", "space", "comma"…), or
// nullopt when Windows has none for it.
std::optional<UINT> virtual_key_for(const std::string& key);

// The RegisterHotKey modifier flags of a combination, without auto-repeat (MOD_NOREPEAT), so
// holding the keys down is one press.
UINT hotkey_modifiers(const KeyCombination& combination);

// System-wide key combinations through RegisterHotKey on a message-only window of the main
// thread, where WM_HOTKEY arrives and `on_press` runs. Releasing the keys does nothing.
//
// register/unregister may be called from any thread: off the main thread the work is handed to
// the message loop and the caller waits for its answer.
class SessionHotkeys final : public kitbench::HotkeyService {
 public:
  // Call on the main thread, after MainThread::attach.
  explicit SessionHotkeys(std::function<void()> on_press);
  ~SessionHotkeys() override;
  SessionHotkeys(const SessionHotkeys&) = delete;
  SessionHotkeys& operator=(const SessionHotkeys&) = delete;

  MaybeError register_combination(const std::string& notation) override;
  MaybeError unregister_combination(const std::string& notation) override;

  // The notations of the combinations held now, as they were registered, oldest first.
  std::vector<std::string> registered() const;

  // Lets go of every held combination for a while (the page records a new shortcut and must see
  // the keys), and takes them again; one that another program took meanwhile is dropped.
  // Main thread only.
  void suspend();
  void resume();

 private:
  struct Registration {
    int id;
    KeyCombination combination;
    std::string notation;
    bool active;
  };

  MaybeError grab(const std::string& notation);
  MaybeError release(const std::string& notation);
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  std::function<void()> on_press_;
  HWND window_ = nullptr;
  // Main thread only.
  std::vector<Registration> registrations_;
  int next_id_ = 1;
};

}  // namespace kitbench::host
