/*
 * Puts the program's icon in the notification area and turns its clicks into the caller's actions.
 * create builds the popup menu first, then a hidden top-level window whose creation parameter is
 * the TrayIcon itself, so window_proc can find the object through the window's user data; only
 * then is the icon added, naming that window as the target of its callback messages. window_proc
 * sends left-button releases to the toggle action, right-button releases to show_menu, and the
 * shell's restart broadcast to add. show_text and show_paused rewrite the menu items in place, and
 * paused_ lets the pause item be relabelled again after a language change.
 */
#include "platform/windows/tray/tray_icon.h"

#include <shellapi.h>

#include <cwchar>

#include "core/os/os_error.h"

namespace kitbench::host {

namespace {

// Window class name shared by the registration and the window creation in create; both calls must
// name the same class.
constexpr wchar_t kTrayClass[] = L"KitbenchTray";

// Formats the calling thread's last Win32 error, so it has to run right after the failing call,
// before another API call replaces that error value.
std::string last_error_text() {
  return os_error_text(static_cast<int>(GetLastError()));
}

}  // namespace

// On any failure the returned string names the step, and the partly built tray is destroyed with
// the unique_ptr; its destructor frees only what was already made, because each handle is tested
// for null and remove returns early while added_ is false.
std::variant<std::unique_ptr<TrayIcon>, std::string> TrayIcon::create(TrayLook look,
                                                                      TrayActions actions) {
  std::unique_ptr<TrayIcon> tray(new TrayIcon(std::move(look), std::move(actions)));
  tray->menu_ = CreatePopupMenu();
  if (!tray->menu_) return "cannot create the tray menu: " + last_error_text();
  // The append order sets the visible order (show, pause, quit), independent of the ids 1, 3 and
  // 2; the ids are what TrackPopupMenu returns in show_menu and what ModifyMenuW addresses by
  // command. The pause item starts with the pause label because paused_ starts false.
  if (!AppendMenuW(tray->menu_, MF_STRING, kShowItem, tray->look_.show_label.c_str()) ||
      !AppendMenuW(tray->menu_, MF_STRING, kPauseItem, tray->look_.pause_label.c_str()) ||
      !AppendMenuW(tray->menu_, MF_STRING, kQuitItem, tray->look_.quit_label.c_str())) {
    return "cannot create the tray menu items: " + last_error_text();
  }

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kTrayClass;
  // A second create in the same process finds the class already registered; that registration
  // fails, and the window below is made from the existing class, which has the same procedure.
  RegisterClassExW(&window_class);
  // A top-level window that is never shown: message-only windows miss the shell's broadcast.
  tray->window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kTrayClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), tray.get());
  // By now WM_NCCREATE has stored tray.get() in the window's user data, so every later message to
  // window_proc finds this object.
  if (!tray->window_) return "cannot create the tray window: " + last_error_text();
  // Zero when the registration fails; window_proc tests taskbar_created_ before comparing, so a
  // zero value never matches a message.
  tray->taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  // The icon is added last, so its callback messages only ever reach a window that exists and is
  // already bound to this object.
  if (!tray->add()) return "Shell_NotifyIconW failed: " + last_error_text();
  return tray;
}

// The icon is deleted while window_ is still valid, because NIM_DELETE identifies it by window and
// id. Clearing the user data before DestroyWindow keeps the destroy messages from reaching an
// object that is being torn down.
TrayIcon::~TrayIcon() {
  remove();
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (menu_) DestroyMenu(menu_);
}

// Sends the full icon description; used at creation and again after a shell restart. The icon flag
// is set only when look_.icon is non-null, so a null icon gives an entry with a tooltip and no
// image. The tooltip is copied up to the buffer size minus one, and the zero-initialised struct
// keeps the last character a terminator.
bool TrayIcon::add() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_TIP | (look_.icon ? NIF_ICON : 0u);
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = look_.icon;
  wcsncpy(data.szTip, look_.tooltip.c_str(), std::size(data.szTip) - 1);
  added_ = Shell_NotifyIconW(NIM_ADD, &data) != 0;
  return added_;
}

// Returns at once when the icon is not shown, so the destructor may call it after an explicit
// remove without sending a second delete.
void TrayIcon::remove() {
  if (!added_) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kIconId;
  Shell_NotifyIconW(NIM_DELETE, &data);
  added_ = false;
}

// The state is kept so that show_text can give the pause item the right label for the current
// state after swapping the texts.
void TrayIcon::show_paused(bool paused) {
  paused_ = paused;
  const std::wstring& label = paused ? look_.resume_label : look_.pause_label;
  ModifyMenuW(menu_, kPauseItem, MF_BYCOMMAND | MF_STRING, kPauseItem, label.c_str());
}

// The strings are stored in look_ so that add can send the current tooltip again after a shell
// restart. The pause item goes through show_paused, so it gets the resume or the pause text to
// match paused_. The tooltip update is skipped while the icon is absent; add sends the stored text
// when it adds the icon.
void TrayIcon::show_text(std::wstring tooltip, std::wstring show_label, std::wstring pause_label,
                         std::wstring resume_label, std::wstring quit_label) {
  look_.tooltip = std::move(tooltip);
  look_.show_label = std::move(show_label);
  look_.pause_label = std::move(pause_label);
  look_.resume_label = std::move(resume_label);
  look_.quit_label = std::move(quit_label);
  ModifyMenuW(menu_, kShowItem, MF_BYCOMMAND | MF_STRING, kShowItem, look_.show_label.c_str());
  ModifyMenuW(menu_, kQuitItem, MF_BYCOMMAND | MF_STRING, kQuitItem, look_.quit_label.c_str());
  show_paused(paused_);
  if (!added_) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kIconId;
  data.uFlags = NIF_TIP;
  wcsncpy(data.szTip, look_.tooltip.c_str(), std::size(data.szTip) - 1);
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

// The menu opens at the pointer. TPM_RETURNCMD makes TrackPopupMenu return the chosen command id
// instead of posting WM_COMMAND, and TPM_NONOTIFY suppresses its notification messages. The
// actions therefore run here, after the menu has closed.
void TrayIcon::show_menu() {
  POINT cursor{};
  GetCursorPos(&cursor);
  // The menu closes when the user clicks elsewhere only if its owner is the foreground window.
  SetForegroundWindow(window_);
  const UINT chosen =
      static_cast<UINT>(TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                       cursor.x, cursor.y, 0, window_, nullptr));
  // The posted no-op gives the owner window one more message after tracking ends; without it, the
  // next right-click can open the menu and close it at once.
  PostMessageW(window_, WM_NULL, 0, 0);
  // A dismissed menu returns zero, which matches none of the ids, so nothing runs; an empty
  // std::function is skipped.
  if (chosen == kShowItem && actions_.toggle) actions_.toggle();
  if (chosen == kPauseItem && actions_.toggle_pause) actions_.toggle_pause();
  if (chosen == kQuitItem && actions_.quit) actions_.quit();
}

// WM_NCCREATE carries the creation parameter, and storing it here lets later messages, including
// those sent during CreateWindowExW, find the object. Messages that arrive earlier see a null
// user-data value and go straight to DefWindowProcW.
LRESULT CALLBACK TrayIcon::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TrayIcon*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Without a NIM_SETVERSION call the shell uses the older callback format: wparam is the icon id
  // and the low word of lparam is the mouse message.
  if (self && message == kCallbackMessage && wparam == kIconId) {
    switch (LOWORD(lparam)) {
      case WM_LBUTTONUP:
        if (self->actions_.toggle) self->actions_.toggle();
        break;
      case WM_RBUTTONUP:
        self->show_menu();
        break;
      default:
        break;  // presses, double clicks and pointer moves do nothing
    }
    return 0;
  }
  if (self && self->taskbar_created_ && message == self->taskbar_created_) {
    // The shell started again and knows no icons: this one is added anew.
    self->added_ = false;
    // A failed re-add leaves added_ false, so shown() reports the icon as missing and remove later
    // sends no delete.
    self->add();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace kitbench::host
