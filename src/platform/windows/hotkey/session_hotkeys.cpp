/*
 * Holds system-wide key combinations for the session by calling RegisterHotKey on a hidden
 * message-only window whose procedure runs the one press callback. Public calls from any thread
 * are funnelled through MainThread::call into grab and release, so registrations_ and next_id_ are
 * touched only on the main thread. Each registration keeps its numeric id and parsed combination,
 * which suspend and resume use to drop and retake the same ids. The constructor must run before
 * any registration, because it creates the window every call passes to the system.
 */
#include "platform/windows/hotkey/session_hotkeys.h"

#include <algorithm>
#include <unordered_map>
#include <variant>

#include "core/os/os_error.h"
#include "platform/windows/system/main_thread.h"

namespace kitbench::host {

namespace {

constexpr wchar_t kHotkeyClass[] = L"KitbenchHotkeys";

}  // namespace

std::optional<UINT> virtual_key_for(const std::string& key) {
  // Windows' virtual-key codes for letters are their uppercase ASCII codes, so "k" becomes 'K';
  // digits are their own ASCII codes.
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return UINT(key[0] - 'a' + 'A');
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return UINT(key[0]);
  if (key.size() >= 2 && key[0] == 'f' && key[1] >= '1' && key[1] <= '9') {
    // "f5" gives 5 and VK_F1 + 4, which is VK_F5; "f25" fails the range check and falls through to
    // the table, where it is not found.
    const int number = std::stoi(key.substr(1));
    if (number >= 1 && number <= 24) return UINT(VK_F1 + number - 1);
  }
  static const std::unordered_map<std::string, UINT> kNamed = {
      {"space", VK_SPACE},       {"up", VK_UP},
      {"down", VK_DOWN},         {"left", VK_LEFT},
      {"right", VK_RIGHT},       {"enter", VK_RETURN},
      {"tab", VK_TAB},           {"escape", VK_ESCAPE},
      {"backspace", VK_BACK},    {"delete", VK_DELETE},
      {"insert", VK_INSERT},     {"home", VK_HOME},
      {"end", VK_END},           {"pageup", VK_PRIOR},
      {"pagedown", VK_NEXT},     {"printscreen", VK_SNAPSHOT},
      {"pause", VK_PAUSE},       {"comma", VK_OEM_COMMA},
      {"period", VK_OEM_PERIOD}, {"minus", VK_OEM_MINUS},
      {"equal", VK_OEM_PLUS},    {"semicolon", VK_OEM_1},
      {"quote", VK_OEM_7},       {"backquote", VK_OEM_3},
      {"slash", VK_OEM_2},       {"backslash", VK_OEM_5},
      {"bracketleft", VK_OEM_4}, {"bracketright", VK_OEM_6},
  };
  const auto found = kNamed.find(key);
  if (found == kNamed.end()) return std::nullopt;
  return found->second;
}

UINT hotkey_modifiers(const KeyCombination& combination) {
  // MOD_NOREPEAT is set on every result; for example ctrl plus shift gives MOD_NOREPEAT |
  // MOD_CONTROL | MOD_SHIFT.
  UINT modifiers = MOD_NOREPEAT;
  if (combination.ctrl) modifiers |= MOD_CONTROL;
  if (combination.alt) modifiers |= MOD_ALT;
  if (combination.shift) modifiers |= MOD_SHIFT;
  if (combination.super) modifiers |= MOD_WIN;
  return modifiers;
}

SessionHotkeys::SessionHotkeys(std::function<void()> on_press) : on_press_(std::move(on_press)) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kHotkeyClass;
  RegisterClassExW(&window_class);
  // HWND_MESSAGE makes the window invisible and message-only; it exists just to receive WM_HOTKEY.
  window_ = CreateWindowExW(0, kHotkeyClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  // Stores the object's address on the window so the static window_proc can find it.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

SessionHotkeys::~SessionHotkeys() {
  // Runs on the main thread, where the window was made and the registrations live.
  MainThread::call([this] {
    for (const auto& registration : registrations_) {
      if (registration.active) UnregisterHotKey(window_, registration.id);
    }
    registrations_.clear();
    DestroyWindow(window_);
  });
}

MaybeError SessionHotkeys::register_combination(const std::string& notation) {
  MaybeError result;
  MainThread::call([&] { result = grab(notation); });
  return result;
}

MaybeError SessionHotkeys::unregister_combination(const std::string& notation) {
  MaybeError result;
  MainThread::call([&] { result = release(notation); });
  return result;
}

std::vector<std::string> SessionHotkeys::registered() const {
  std::vector<std::string> notations;
  MainThread::call([&] {
    for (const auto& registration : registrations_) notations.push_back(registration.notation);
  });
  return notations;
}

MaybeError SessionHotkeys::grab(const std::string& notation) {
  auto parsed = parse_shortcut(notation);
  if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
  const auto& combination = std::get<KeyCombination>(parsed);
  const auto key = virtual_key_for(combination.key);
  if (!key) return "Unable to register hotkey: Unknown VKCode for " + combination.key;
  // The id is taken but only spent on success, so a failed attempt leaves next_id_ for the next
  // one.
  const int id = next_id_;
  if (!RegisterHotKey(window_, id, hotkey_modifiers(combination), *key)) {
    const DWORD code = GetLastError();
    if (code == ERROR_HOTKEY_ALREADY_REGISTERED) {
      return "HotKey already registered: " + describe(combination);
    }
    return os_error_text(static_cast<int>(code));
  }
  ++next_id_;
  registrations_.push_back({id, combination, notation, true});
  return std::nullopt;
}

MaybeError SessionHotkeys::release(const std::string& notation) {
  auto parsed = parse_shortcut(notation);
  if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
  const auto& combination = std::get<KeyCombination>(parsed);
  // Matches by parsed combination rather than by notation text, so another spelling of the same
  // keys finds the entry.
  const auto found =
      std::find_if(registrations_.begin(), registrations_.end(),
                   [&](const Registration& entry) { return entry.combination == combination; });
  if (found == registrations_.end()) return "HotKey not registered: " + describe(combination);
  const int id = found->id;
  const bool active = found->active;
  // The entry is erased before unregistering, so it is gone even if UnregisterHotKey fails; a
  // suspended entry is dropped without any system call.
  registrations_.erase(found);
  if (active && !UnregisterHotKey(window_, id))
    return os_error_text(static_cast<int>(GetLastError()));
  return std::nullopt;
}

void SessionHotkeys::suspend() {
  for (auto& registration : registrations_) {
    // An entry stays active when the system refuses to let it go.
    if (registration.active && UnregisterHotKey(window_, registration.id)) {
      registration.active = false;
    }
  }
}

void SessionHotkeys::resume() {
  // Each entry retakes its old id; one that cannot be registered again, or whose key has no code,
  // is removed.
  std::erase_if(registrations_, [this](Registration& registration) {
    if (registration.active) return false;
    const auto key = virtual_key_for(registration.combination.key);
    registration.active = key && RegisterHotKey(window_, registration.id,
                                                hotkey_modifiers(registration.combination), *key);
    return !registration.active;
  });
}

LRESULT CALLBACK SessionHotkeys::window_proc(HWND hwnd, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  if (message == WM_HOTKEY) {
    auto* self = reinterpret_cast<SessionHotkeys*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Every combination calls the same callback, with nothing said about which one was pressed.
    if (self && self->on_press_) self->on_press_();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace kitbench::host
