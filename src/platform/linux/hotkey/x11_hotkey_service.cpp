/*
 * Turns shortcut notations into passive X key grabs on the root window, and turns grabbed key
 * events back into single calls of on_press_. register_combination and unregister_combination run
 * grab and ungrab through run_on_main_and_wait. Each of those first calls ensure_filter, which
 * sets display_ and installs the GDK filter, so resolve and lock_variants may use display_ only
 * after that. grabs_ is the list that grab, ungrab, filter and handle_key all share. filter passes
 * on only events for grabbed key codes, and handle_key matches the modifiers and drops repeats
 * using held_keycode_ and the two time stamps.
 */
#include "platform/linux/hotkey/x11_hotkey_service.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <variant>

#include "platform/linux/system/main_thread.h"

namespace kitbench::host {

namespace {

// A repeat of a held key comes well within this; a press after a longer pause is a new press
// even if its release was never seen.
constexpr unsigned long kRepeatWindowMs = 1000;

// Only these four modifiers decide a match. Lock bits and any other bits in an event's state are
// masked off before it is compared with Grab::modifiers.
constexpr unsigned kCombinationMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// The X keysym of a canonical key name, or NoSymbol.
KeySym keysym_for(const std::string& key) {
  // Letters and digits map by offset because their keysyms run in order: "c" gives XK_a + 2, which
  // is XK_c.
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return XK_a + (key[0] - 'a');
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return XK_0 + (key[0] - '0');
  // A name like "f12" gives XK_F1 + 11. "f0" and numbers above 35 fall through to the table and
  // come back NoSymbol.
  if (key.size() >= 2 && key[0] == 'f' &&
      std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int number = std::stoi(key.substr(1));
    if (number >= 1 && number <= 35) return XK_F1 + static_cast<KeySym>(number - 1);
  }
  // The table is built once, on the first call. A name found neither here nor above yields
  // NoSymbol, which resolve reports as an unknown key.
  static const std::unordered_map<std::string, KeySym> kNamed = {
      {"space", XK_space},
      {"up", XK_Up},
      {"down", XK_Down},
      {"left", XK_Left},
      {"right", XK_Right},
      {"enter", XK_Return},
      {"tab", XK_Tab},
      {"escape", XK_Escape},
      {"backspace", XK_BackSpace},
      {"delete", XK_Delete},
      {"insert", XK_Insert},
      {"home", XK_Home},
      {"end", XK_End},
      {"pageup", XK_Prior},
      {"pagedown", XK_Next},
      {"printscreen", XK_Print},
      {"pause", XK_Pause},
      {"comma", XK_comma},
      {"period", XK_period},
      {"minus", XK_minus},
      {"equal", XK_equal},
      {"semicolon", XK_semicolon},
      {"quote", XK_apostrophe},
      {"backquote", XK_grave},
      {"slash", XK_slash},
      {"backslash", XK_backslash},
      {"bracketleft", XK_bracketleft},
      {"bracketright", XK_bracketright},
  };
  const auto found = kNamed.find(key);
  return found == kNamed.end() ? NoSymbol : found->second;
}

// Maps the combination's flags onto the same four X bits as kCombinationMask, so a grab's
// modifiers compare directly with a masked event state.
unsigned modifier_bits(const KeyCombination& combination) {
  unsigned bits = 0;
  if (combination.ctrl) bits |= ControlMask;
  if (combination.alt) bits |= Mod1Mask;
  if (combination.shift) bits |= ShiftMask;
  if (combination.super) bits |= Mod4Mask;
  return bits;
}

// The modifier bit that Num Lock sets on this keyboard (from the modifier map), or 0.
unsigned num_lock_mask(Display* display) {
  // A keyboard map without Num Lock gives key code 0, and then lock_variants adds no Num Lock
  // variants.
  const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  if (num_lock == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  unsigned mask = 0;
  // Walks the eight modifier rows of max_keypermod key codes each and stops at the first row that
  // holds the Num Lock key code; Num Lock in row 4 gives 1 << 4.
  for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      if (map->modifiermap[modifier * map->max_keypermod + i] == num_lock) {
        mask = 1u << modifier;
        break;
      }
    }
  }
  XFreeModifiermap(map);
  return mask;
}

std::string x_error_text(Display* display, int code) {
  char text[256] = {};
  XGetErrorText(display, code, text, sizeof text);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

X11HotkeyService::X11HotkeyService(std::function<void(guint32)> on_press)
    : on_press_(std::move(on_press)) {}

X11HotkeyService::~X11HotkeyService() {
  // The filter was added with this pointer as its data, so it must be removed before the object
  // goes away.
  if (filter_installed_) gdk_window_remove_filter(nullptr, &X11HotkeyService::filter, this);
}

MaybeError X11HotkeyService::register_combination(const std::string& notation) {
  // The lambda captures notation by reference, which relies on the caller waiting for the main
  // thread's answer.
  return run_on_main_and_wait([this, &notation] { return grab(notation); });
}

MaybeError X11HotkeyService::unregister_combination(const std::string& notation) {
  return run_on_main_and_wait([this, &notation] { return ungrab(notation); });
}

// The result is in grab order, since grab appends and ungrab erases in place.
std::vector<std::string> X11HotkeyService::registered() const {
  std::vector<std::string> notations;
  for (const Grab& held : grabs_) notations.push_back(held.notation);
  return notations;
}

// Only the first successful call does any work. On a non-X11 display it returns false, so every
// later call checks again.
bool X11HotkeyService::ensure_filter() {
  if (filter_installed_) return true;
  display_ = gdk_display_get_default();
  if (!display_ || !GDK_IS_X11_DISPLAY(display_)) return false;
  // Held keys then repeat as presses alone, without a release in between.
  Bool supported = False;
  // supported is not checked. Without detectable auto-repeat, handle_key still spots a repeat as a
  // release and a press that share one time stamp.
  XkbSetDetectableAutoRepeat(GDK_DISPLAY_XDISPLAY(display_), True, &supported);
  // A null window makes the filter see events for all windows, which is how root-window key events
  // reach filter.
  gdk_window_add_filter(nullptr, &X11HotkeyService::filter, this);
  filter_installed_ = true;
  return true;
}

MaybeError X11HotkeyService::resolve(const std::string& notation, Grab& out) const {
  // A parse error comes back as the parser's own text. A key with no keysym, or with no key code
  // on the current keyboard map, fails with the unknown-key message, and out is written only on
  // success.
  auto parsed = parse_shortcut(notation);
  if (auto* error = std::get_if<std::string>(&parsed)) return *error;
  auto& combination = std::get<KeyCombination>(parsed);
  const KeySym keysym = keysym_for(combination.key);
  const KeyCode keycode =
      keysym == NoSymbol ? 0 : XKeysymToKeycode(GDK_DISPLAY_XDISPLAY(display_), keysym);
  if (keycode == 0) return "Unable to register hotkey: Unknown VKCode for " + combination.key;
  out = Grab{keycode, modifier_bits(combination), std::move(combination), notation};
  return std::nullopt;
}

// Each grab is repeated for every lock state so that the combination fires with Caps Lock or Num
// Lock on. That gives four variants (none, Lock, Num Lock, both), or two when there is no Num Lock
// or it shares LockMask.
std::vector<unsigned> X11HotkeyService::lock_variants() const {
  const unsigned num_lock = num_lock_mask(GDK_DISPLAY_XDISPLAY(display_));
  std::vector<unsigned> variants{0, LockMask};
  if (num_lock != 0 && num_lock != LockMask) {
    variants.push_back(num_lock);
    variants.push_back(num_lock | LockMask);
  }
  return variants;
}

MaybeError X11HotkeyService::grab(const std::string& notation) {
  if (!ensure_filter()) {
    return std::string(
        "global shortcuts are unavailable: this desktop session has no X11 display "
        "(Wayland without X11 key grabs)");
  }
  Grab wanted;
  if (auto error = resolve(notation, wanted)) return error;
  // Two notations with the same key code and modifier bits count as the same grab, whatever their
  // text.
  const auto same = [&](const Grab& held) {
    return held.keycode == wanted.keycode && held.modifiers == wanted.modifiers;
  };
  // X lets a client grab its own combination twice; a second registration is refused instead.
  if (std::any_of(grabs_.begin(), grabs_.end(), same)) {
    return "HotKey already registered: " + describe(wanted.combination);
  }

  Display* x = GDK_DISPLAY_XDISPLAY(display_);
  const Window root = DefaultRootWindow(x);
  const auto variants = lock_variants();
  // Each XGrabKey gets its own error trap, so the first failing variant stops the loop.
  int failure = 0;
  for (const unsigned locks : variants) {
    gdk_x11_display_error_trap_push(display_);
    // Not owner_events: a press is reported to the root window even when one of this
    // process's own windows has the focus, so the filter always sees it.
    XGrabKey(x, static_cast<int>(wanted.keycode), wanted.modifiers | locks, root, False,
             GrabModeAsync, GrabModeAsync);
    failure = gdk_x11_display_error_trap_pop(display_);
    if (failure != 0) break;
  }
  if (failure != 0) {
    // Release whatever part of the combination was taken before the refusal.
    gdk_x11_display_error_trap_push(display_);
    // Ungrabs every variant, including ones never taken. Errors from those are dropped by the
    // ignored pop.
    for (const unsigned locks : variants) {
      XUngrabKey(x, static_cast<int>(wanted.keycode), wanted.modifiers | locks, root);
    }
    gdk_x11_display_error_trap_pop_ignored(display_);
    // BadAccess means another client holds the grab; it is reported the same way as a duplicate.
    if (failure == BadAccess) return "HotKey already registered: " + describe(wanted.combination);
    return x_error_text(x, failure);
  }
  // The grab is recorded only after every variant succeeded, so grabs_ never lists a partial grab.
  grabs_.push_back(std::move(wanted));
  return std::nullopt;
}

MaybeError X11HotkeyService::ungrab(const std::string& notation) {
  if (!ensure_filter()) return std::string("global shortcuts are unavailable");
  Grab wanted;
  if (auto error = resolve(notation, wanted)) return error;
  // The lookup goes by key code and modifiers, so the stored notation may differ in text from the
  // one given.
  const auto found = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& held) {
    return held.keycode == wanted.keycode && held.modifiers == wanted.modifiers;
  });
  if (found == grabs_.end()) return "HotKey not registered: " + describe(wanted.combination);
  Display* x = GDK_DISPLAY_XDISPLAY(display_);
  gdk_x11_display_error_trap_push(display_);
  // The lock variants are read again from the current modifier map.
  for (const unsigned locks : lock_variants()) {
    XUngrabKey(x, static_cast<int>(wanted.keycode), wanted.modifiers | locks, DefaultRootWindow(x));
  }
  const int failure = gdk_x11_display_error_trap_pop(display_);
  // A hold of the removed key is forgotten, so a later grab of that key starts fresh.
  if (held_keycode_ == found->keycode) held_keycode_.reset();
  // The entry is dropped even when X reported an error, and that error is still returned.
  grabs_.erase(found);
  if (failure != 0) return x_error_text(x, failure);
  return std::nullopt;
}

void X11HotkeyService::handle_key(bool press, unsigned keycode, unsigned state,
                                  unsigned long time) {
  if (!press) {
    // The modifiers may already be up; the main key's release ends the hold either way.
    if (held_keycode_ == keycode) {
      held_keycode_.reset();
      last_release_time_ = time;
    }
    return;
  }
  // Drops lock and other bits: with Caps Lock on, the state Control|Lock masks to Control and
  // still matches a Ctrl grab.
  const unsigned modifiers = state & kCombinationMask;
  const bool ours = std::any_of(grabs_.begin(), grabs_.end(), [&](const Grab& held) {
    return held.keycode == keycode && held.modifiers == modifiers;
  });
  if (!ours) return;
  // Example: a press at 5000 ms while the key has been held since 4800 ms is a repeat, because 200
  // < 1000. A press at 6200 ms after a missed release counts as new. A time earlier than
  // last_press_time_ wraps to a large unsigned value and counts as new. The time != 0 test keeps
  // the initial zero release time from matching.
  const bool repeat =
      (held_keycode_ == keycode && time - last_press_time_ < kRepeatWindowMs) ||
      // Without detectable auto-repeat a repeat is a release and a press at the same instant.
      (time == last_release_time_ && time != 0);
  // These are updated on repeats too, so a long hold keeps sliding the window and stays one press.
  held_keycode_ = keycode;
  last_press_time_ = time;
  if (repeat) return;
  if (on_press_) on_press_(static_cast<guint32>(time));
}

GdkFilterReturn X11HotkeyService::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* service = static_cast<X11HotkeyService*>(self);
  auto* event = static_cast<XEvent*>(xevent);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const XKeyEvent& key = event->xkey;
  // Grabbed keys arrive on the root window, so events for this process's own windows keep going to
  // GDK.
  if (key.window != key.root) return GDK_FILTER_CONTINUE;  // an ordinary key for a window
  const bool grabbed_key =
      std::any_of(service->grabs_.begin(), service->grabs_.end(),
                  [&](const Grab& held) { return held.keycode == key.keycode; });
  // Only the key code is checked here, so the release is seen even after the modifiers went up.
  // handle_key checks the modifiers on presses.
  if (!grabbed_key) return GDK_FILTER_CONTINUE;
  service->handle_key(event->type == KeyPress, key.keycode, key.state, key.time);
  // Events for grabbed key codes are consumed even when their modifiers match no grab.
  return GDK_FILTER_REMOVE;
}

}  // namespace kitbench::host
