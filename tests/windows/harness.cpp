// Test harness of the Windows host, driven by run.sh's tests through a line protocol.
//
//   harness run            the real application with a stand-in for the web view; commands on
//                          stdin, answers and pushed events on stdout (one line each)
//   harness hold NOTATION  holds a hot key from another process until stdin closes
//   harness error-box      waits for the missing-runtime box, prints it and presses OK
//   harness identity EXE   prints EXE's version strings, icon sizes and manifest as JSON
//
// Commands of "run":
//   invoke OP ARGS_JSON    a bridge call, as the page makes it → "answer OP STATUS BODY"
//   window                 → "window visible=V iconic=I foreground=F client=W,H min=W,H"
//   copy TEXT_JSON         puts the text on the clipboard, as the page's copy does → "copied"
//   tray                   → "tray icon=1|0" (whether the shell knows the icon now)
//   tray-forget            takes the icon off the shell behind the app's back → "forgotten"
//   taskbar-created        tells every window the shell restarted → "announced"
//   tray-click BUTTON      the shell's message for a release of BUTTON (left|right|middle)
//   menu                   → "menu [texts]" and "item N x,y" per item, once the popup is open
//   dialog cancel          presses Cancel in the open folder picker → "pressed" or "no dialog"
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "core/shortcut/shortcut_notation.h"
#include "platform/windows/app/desktop_host.h"
#include "platform/windows/hotkey/session_hotkeys.h"
#include "platform/windows/os/wide_text.h"
#include "platform/windows/system/main_thread.h"
#include "platform/windows/tray/tray_icon.h"
#include "platform/windows/window/main_window.h"

namespace {

using kitbench::host::MainThread;
using kitbench::host::TrayIcon;
using kitbench::win32::narrow;
using kitbench::win32::wide;

std::mutex output_mutex;

void say(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Stands in for the web view: shows nothing and prints every event the page would receive.
class StandInView final : public kitbench::host::PageView {
 public:
  void set_bounds(RECT) override {}
  void deliver(std::string_view event, const std::string& payload_json) override {
    say("event " + std::string(event) + " " + payload_json);
  }
};

bool set_clipboard_text(const std::string& text) {
  const std::wstring units = wide(text);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (units.size() + 1) * sizeof(wchar_t));
  if (!memory) return false;
  auto* target = static_cast<wchar_t*>(GlobalLock(memory));
  std::copy(units.begin(), units.end(), target);
  target[units.size()] = L'\0';
  GlobalUnlock(memory);
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
      CloseClipboard();
      if (!set) GlobalFree(memory);
      return set;
    }
    Sleep(20);
  }
  GlobalFree(memory);
  return false;
}

std::string describe_window(const kitbench::host::MainWindow& window) {
  HWND hwnd = window.hwnd();
  RECT client{};
  GetClientRect(hwnd, &client);
  MINMAXINFO limits{};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  return "window visible=" + std::to_string(IsWindowVisible(hwnd) ? 1 : 0) +
         " iconic=" + std::to_string(IsIconic(hwnd) ? 1 : 0) +
         " foreground=" + std::to_string(GetForegroundWindow() == hwnd ? 1 : 0) +
         " client=" + std::to_string(client.right) + "," + std::to_string(client.bottom) +
         " min=" + std::to_string(limits.ptMinTrackSize.x) + "," +
         std::to_string(limits.ptMinTrackSize.y);
}

NOTIFYICONDATAW icon_data(HWND tray_window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = tray_window;
  data.uID = TrayIcon::kIconId;
  return data;
}

// Waits for the tray's popup menu (window class "#32768") and describes its items.
void describe_menu() {
  for (int attempt = 0; attempt < 300; ++attempt) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (popup && IsWindowVisible(popup)) {
      auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
      const int count = GetMenuItemCount(menu);
      nlohmann::json texts = nlohmann::json::array();
      std::string items;
      for (int index = 0; index < count; ++index) {
        wchar_t text[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(index), text, 128, MF_BYPOSITION);
        texts.push_back(narrow(text));
        RECT rect{};
        GetMenuItemRect(nullptr, menu, static_cast<UINT>(index), &rect);
        items += "item " + std::to_string(index) + " " +
                 std::to_string((rect.left + rect.right) / 2) + "," +
                 std::to_string((rect.top + rect.bottom) / 2) + "\n";
      }
      say("menu " + texts.dump());
      if (!items.empty()) items.pop_back();
      say(items);
      return;
    }
    Sleep(50);
  }
  say("menu none");
}

// Waits for a dialog owned by `owner` (the folder picker) and presses one of its buttons.
void press_dialog(HWND owner, int button) {
  for (int attempt = 0; attempt < 600; ++attempt) {
    HWND dialog = nullptr;
    while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)) != nullptr) {
      if (GetWindow(dialog, GW_OWNER) == owner && IsWindowVisible(dialog)) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
        say("pressed");
        return;
      }
    }
    Sleep(50);
  }
  say("no dialog");
}

// What the control thread reaches of the running application; main thread only.
struct Controlled {
  kitbench::host::MainWindow* window;
  kitbench::bridge::BridgeRouter* router;
  HWND tray_window;
};

void control(const Controlled app) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "invoke") {
      const auto split = rest.find(' ');
      std::string op = rest.substr(0, split);
      std::string args = split == std::string::npos ? "{}" : rest.substr(split + 1);
      MainThread::post([app, op, args] {
        const bool command_op = op.find('.') == std::string::npos;
        app.router->route(
            command_op ? kitbench::bridge::OperationKind::kCommand
                       : kitbench::bridge::OperationKind::kHost,
            op, args, [op](kitbench::bridge::BridgeAnswer answer) {
              say("answer " + op + " " + std::to_string(answer.status) + " " + answer.body);
            });
      });
    } else if (command == "window") {
      MainThread::post([app] { say(describe_window(*app.window)); });
    } else if (command == "copy") {
      const auto text = nlohmann::json::parse(rest).get<std::string>();
      say(set_clipboard_text(text) ? "copied" : "copy failed");
    } else if (command == "tray") {
      // A modification succeeds only for an icon the shell knows.
      auto data = icon_data(app.tray_window);
      data.uFlags = NIF_TIP;
      wcscpy(data.szTip, L"Kitbench 开发工具箱");
      say(std::string("tray icon=") + (Shell_NotifyIconW(NIM_MODIFY, &data) ? "1" : "0"));
    } else if (command == "tray-forget") {
      auto data = icon_data(app.tray_window);
      say(Shell_NotifyIconW(NIM_DELETE, &data) ? "forgotten" : "forget failed");
    } else if (command == "taskbar-created") {
      PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
      say("announced");
    } else if (command == "tray-click") {
      const UINT release = rest == "left"    ? WM_LBUTTONUP
                           : rest == "right" ? WM_RBUTTONUP
                                             : WM_MBUTTONUP;
      PostMessageW(app.tray_window, TrayIcon::kCallbackMessage, TrayIcon::kIconId, release);
      say("clicked");
    } else if (command == "menu") {
      describe_menu();
    } else if (command == "dialog") {
      press_dialog(app.window->hwnd(), IDCANCEL);
    } else {
      say("unknown command " + command);
    }
  }
}

int run() {
  kitbench::host::DesktopHost host(
      [](kitbench::host::PageViewSetup) -> std::variant<std::unique_ptr<kitbench::host::PageView>,
                                                        kitbench::host::PageViewFailure> {
        return std::make_unique<StandInView>();
      });
  kitbench::app::AppHooks hooks;
  hooks.on_running = [&host](const kitbench::app::RunningApp& app) {
    const auto config = app.config.folder.value_or(std::filesystem::path());
    say("running config=" + narrow(config.wstring()));
    std::thread(control, Controlled{host.main_window(), &app.router, host.tray_window()}).detach();
  };
  const int status = kitbench::app::run_application(host, hooks);
  say("exited " + std::to_string(status));
  return status;
}

int hold(const std::string& notation) {
  const auto parsed = kitbench::parse_shortcut(notation);
  const auto* combination = std::get_if<kitbench::KeyCombination>(&parsed);
  const auto key = combination ? kitbench::host::virtual_key_for(combination->key) : std::nullopt;
  if (!key) return 2;
  if (!RegisterHotKey(nullptr, 1, kitbench::host::hotkey_modifiers(*combination), *key)) {
    say("hold failed " + std::to_string(GetLastError()));
    return 1;
  }
  say("holding " + notation);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

int error_box() {
  for (int attempt = 0; attempt < 1200; ++attempt) {
    HWND box = FindWindowW(L"#32770", L"Error");
    if (box) {
      wchar_t text[2048] = {};
      GetDlgItemTextW(box, 0xFFFF, text, 2048);
      say("main-window " + std::to_string(FindWindowW(L"KitbenchMainWindow", nullptr) ? 1 : 0));
      say("box " + nlohmann::json(narrow(text)).dump());
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return 0;
    }
    Sleep(100);
  }
  say("box none");
  return 1;
}

// The version resource's string of `name` in the first translation.
std::string version_string(const std::vector<char>& block, const wchar_t* name) {
  struct Translation {
    WORD language;
    WORD code_page;
  };
  Translation* translations = nullptr;
  UINT size = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &size) ||
      size < sizeof(Translation)) {
    return {};
  }
  wchar_t path[128];
  swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations->language,
           translations->code_page, name);
  wchar_t* value = nullptr;
  if (!VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&value), &size)) return {};
  return narrow(value);
}

int identity(const std::string& path) {
  const std::wstring file = wide(path);
  nlohmann::ordered_json out;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
  std::vector<char> block(size);
  if (size && GetFileVersionInfoW(file.c_str(), 0, size, block.data())) {
    for (const wchar_t* name :
         {L"ProductName", L"FileDescription", L"CompanyName", L"FileVersion", L"ProductVersion"}) {
      out[narrow(name)] = version_string(block, name);
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixed_size = 0;
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size)) {
      out["fixed"] = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                      HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
    }
  }
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return 1;
  // The icon group's directory: one entry per image, its width first (0 for 256).
  if (HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(32512), RT_GROUP_ICON)) {
    const auto* bytes =
        static_cast<const unsigned char*>(LockResource(LoadResource(module, group)));
    const int count = bytes[4] | (bytes[5] << 8);
    nlohmann::json sizes = nlohmann::json::array();
    for (int index = 0; index < count; ++index) {
      const unsigned char* entry = bytes + 6 + 14 * index;
      sizes.push_back(entry[0] == 0 ? 256 : entry[0]);
      out["bits"] = entry[6] | (entry[7] << 8);
    }
    out["icons"] = sizes;
  }
  out["icon32"] = LoadImageW(module, MAKEINTRESOURCEW(32512), IMAGE_ICON, 32, 32, 0) != nullptr;
  if (HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
    const auto* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
    out["manifest"] = std::string(text, SizeofResource(module, manifest));
  }
  say(out.dump());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "run") return run();
  if (mode == "hold" && argc > 2) return hold(argv[2]);
  if (mode == "error-box") return error_box();
  if (mode == "identity" && argc > 2) return identity(argv[2]);
  std::fprintf(stderr, "usage: harness run | hold NOTATION | error-box | identity EXE\n");
  return 2;
}
