// Test harness of the Windows host, driven by windows_tests.py through JSON lines on
// stdin/stdout (the same channel as tests/desktop/harness.cpp): each input line is a request
// {"id":..,"cmd":..,...}; each answer carries the request's id, {"id":..,"ok":true,"value":..} or
// {"id":..,"ok":false,"error":"..."}; other lines announce what happened ({"event":..,...}).
//
//   harness run            the real application with a stand-in for the web view, driven by
//                          requests; announces {"event":"running","config":FOLDER} once set up,
//                          {"event":"page-event","name":..,"payload":..} for every event the page
//                          would receive and {"event":"exited","status":N} at the end
//   harness hold NOTATION  holds a hot key from another process until stdin closes; announces
//                          {"event":"holding","shortcut":NOTATION} or {"event":"hold-failed",...}
//   harness error-box [TITLE]  waits for a message box titled TITLE (by default "Error", the
//                          missing-runtime box), presses OK and announces
//                          {"event":"error-box","text":TEXT or null,"main-window":BOOL}
//   harness identity EXE   announces {"event":"identity","value":{...}}: EXE's version strings,
//                          icon sizes and manifest
//   harness shortcut LNK   announces {"event":"shortcut","target":T,"icon":I,"index":N}: where
//                          the shell link LNK points and the icon it shows (nulls when unread)
//
// Requests of "run" (answers' values after the arrow):
//   {"cmd":"invoke","op":OP,"args":{..}}   a bridge call, as the page makes it
//                                          -> {"status":S,"body":JSON value if S is 200, else text}
//   {"cmd":"window"}                       -> {"visible":B,"iconic":B,"foreground":B,
//                                              "client":[W,H],"min":[W,H]}
//   {"cmd":"copy","text":T}                puts T on the clipboard, as the page's copy does
//   {"cmd":"copy","text":T,"secret":true}  the same, marked as a password manager marks it
//   {"cmd":"tray"}                         -> {"icon":B} (whether the shell knows the icon now)
//   {"cmd":"tray-forget"}                  takes the icon off the shell behind the app's back
//   {"cmd":"taskbar-created"}              tells every window the shell restarted
//   {"cmd":"tray-click","button":B}        the shell's message for a release of B (left, right,
//                                          middle)
//   {"cmd":"menu"}                         once the popup is open -> [{"text":T,"at":[X,Y]},..];
//                                          null when none opened
//   {"cmd":"dialog","button":"cancel"}     presses Cancel in the open folder picker (an error
//                                          when none opened)
#include <windows.h>
// After windows.h.
#include <shellapi.h>
#include <shlobj.h>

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

using nlohmann::json;

std::mutex output_mutex;

// One flushed line per message; answers come from the main thread and the control thread.
void send(const json& message) {
  const std::string line = message.dump(-1, ' ', false, json::error_handler_t::replace);
  std::lock_guard lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void answer(const json& id, bool ok, json value) {
  json line{{"id", id}, {"ok", ok}};
  line[ok ? "value" : "error"] = std::move(value);
  send(line);
}

void announce(const std::string& event, json fields = json::object()) {
  fields["event"] = event;
  send(fields);
}

// A JSON text as its value; anything else as the text itself.
json parsed_or_text(const std::string& text) {
  json value = json::parse(text, nullptr, false);
  return value.is_discarded() ? json(text) : value;
}

// Stands in for the web view: shows nothing and prints every event the page would receive.
class StandInView final : public kitbench::host::PageView {
 public:
  void set_bounds(RECT) override {}
  void deliver(std::string_view event, const std::string& payload_json) override {
    announce("page-event",
             {{"name", std::string(event)}, {"payload", parsed_or_text(payload_json)}});
  }
};

// Adds the formats by which a password manager keeps its copy from history and monitors.
bool mark_as_secret() {
  const UINT exclude = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
  const UINT history = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 1);
  HGLOBAL zero = GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
  if (!empty || !zero) return false;
  *static_cast<DWORD*>(GlobalLock(zero)) = 0;
  GlobalUnlock(zero);
  return SetClipboardData(exclude, empty) != nullptr && SetClipboardData(history, zero) != nullptr;
}

bool set_clipboard_text(const std::string& text, bool secret = false) {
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
      const bool set =
          SetClipboardData(CF_UNICODETEXT, memory) != nullptr && (!secret || mark_as_secret());
      CloseClipboard();
      if (!set) GlobalFree(memory);
      return set;
    }
    Sleep(20);
  }
  GlobalFree(memory);
  return false;
}

json describe_window(const kitbench::host::MainWindow& window) {
  HWND hwnd = window.hwnd();
  RECT client{};
  GetClientRect(hwnd, &client);
  MINMAXINFO limits{};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  return {{"visible", IsWindowVisible(hwnd) != FALSE},
          {"iconic", IsIconic(hwnd) != FALSE},
          {"foreground", GetForegroundWindow() == hwnd},
          {"client", {client.right, client.bottom}},
          {"min", {limits.ptMinTrackSize.x, limits.ptMinTrackSize.y}}};
}

NOTIFYICONDATAW icon_data(HWND tray_window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = tray_window;
  data.uID = TrayIcon::kIconId;
  return data;
}

// Waits for the tray's popup menu (window class "#32768") and describes its items: each one's
// text and the middle of its place on screen. Null when no menu opens.
json describe_menu() {
  for (int attempt = 0; attempt < 300; ++attempt) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (popup && IsWindowVisible(popup)) {
      auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
      const int count = GetMenuItemCount(menu);
      json items = json::array();
      for (int index = 0; index < count; ++index) {
        wchar_t text[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(index), text, 128, MF_BYPOSITION);
        RECT rect{};
        GetMenuItemRect(nullptr, menu, static_cast<UINT>(index), &rect);
        items.push_back({{"text", narrow(text)},
                         {"at", {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}}});
      }
      return items;
    }
    Sleep(50);
  }
  return nullptr;
}

// Waits for a dialog owned by `owner` (the folder picker) and presses one of its buttons; false
// when none opens.
bool press_dialog(HWND owner, int button) {
  for (int attempt = 0; attempt < 600; ++attempt) {
    HWND dialog = nullptr;
    while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)) != nullptr) {
      if (GetWindow(dialog, GW_OWNER) == owner && IsWindowVisible(dialog)) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
        return true;
      }
    }
    Sleep(50);
  }
  return false;
}

// What the control thread reaches of the running application; main thread only.
struct Controlled {
  kitbench::host::MainWindow* window;
  kitbench::bridge::BridgeRouter* router;
  HWND tray_window;
};

void handle(const Controlled& app, const json& request) {
  const json id = request.value("id", json());
  const std::string cmd = request.value("cmd", "");
  if (cmd == "invoke") {
    const std::string op = request.value("op", "");
    const std::string args = request.contains("args") ? request["args"].dump() : "{}";
    MainThread::post([app, id, op, args] {
      const bool command_op = op.find('.') == std::string::npos;
      app.router->route(
          command_op ? kitbench::bridge::OperationKind::kCommand
                     : kitbench::bridge::OperationKind::kHost,
          op, args, [id](kitbench::bridge::BridgeAnswer reply) {
            // The body is JSON text when the call succeeded, else the failure message.
            answer(id, true,
                   {{"status", reply.status},
                    {"body", reply.status == 200 ? parsed_or_text(reply.body) : json(reply.body)}});
          });
    });
  } else if (cmd == "window") {
    MainThread::post([app, id] { answer(id, true, describe_window(*app.window)); });
  } else if (cmd == "copy") {
    const json text = request.value("text", json());
    if (!text.is_string()) {
      answer(id, false, "copy needs a text");
    } else if (set_clipboard_text(text.get<std::string>(), request.value("secret", false))) {
      answer(id, true, nullptr);
    } else {
      answer(id, false, "the clipboard could not be set");
    }
  } else if (cmd == "tray") {
    // A modification succeeds only for an icon the shell knows.
    auto data = icon_data(app.tray_window);
    data.uFlags = NIF_TIP;
    wcscpy(data.szTip, L"Kitbench 开发工具箱");
    answer(id, true, {{"icon", Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE}});
  } else if (cmd == "tray-forget") {
    auto data = icon_data(app.tray_window);
    if (Shell_NotifyIconW(NIM_DELETE, &data)) {
      answer(id, true, nullptr);
    } else {
      answer(id, false, "the shell did not take the icon off");
    }
  } else if (cmd == "taskbar-created") {
    PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    answer(id, true, nullptr);
  } else if (cmd == "tray-click") {
    const std::string button = request.value("button", "");
    const UINT release = button == "left"     ? WM_LBUTTONUP
                         : button == "right"  ? WM_RBUTTONUP
                         : button == "middle" ? WM_MBUTTONUP
                                              : 0;
    if (!release) {
      answer(id, false, "no button " + button);
    } else {
      PostMessageW(app.tray_window, TrayIcon::kCallbackMessage, TrayIcon::kIconId, release);
      answer(id, true, nullptr);
    }
  } else if (cmd == "menu") {
    answer(id, true, describe_menu());
  } else if (cmd == "dialog") {
    if (request.value("button", "") != "cancel") {
      answer(id, false, "only the cancel button can be pressed");
    } else if (press_dialog(app.window->hwnd(), IDCANCEL)) {
      answer(id, true, nullptr);
    } else {
      answer(id, false, "no dialog opened");
    }
  } else {
    answer(id, false, "unknown command " + cmd);
  }
}

void control(const Controlled app) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const json request = json::parse(line, nullptr, false);
    if (request.is_object()) {
      handle(app, request);
    } else {
      send({{"error", "not a JSON object"}});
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
    announce("running", {{"config", narrow(config.wstring())}});
    std::thread(control, Controlled{host.main_window(), &app.router, host.tray_window()}).detach();
  };
  const int status = kitbench::app::run_application(host, hooks);
  announce("exited", {{"status", status}});
  return status;
}

int hold(const std::string& notation) {
  const auto parsed = kitbench::parse_shortcut(notation);
  const auto* combination = std::get_if<kitbench::KeyCombination>(&parsed);
  const auto key = combination ? kitbench::host::virtual_key_for(combination->key) : std::nullopt;
  if (!key) {
    announce("hold-failed", {{"shortcut", notation}, {"error", "not a key combination"}});
    return 2;
  }
  if (!RegisterHotKey(nullptr, 1, kitbench::host::hotkey_modifiers(*combination), *key)) {
    announce("hold-failed", {{"shortcut", notation}, {"error", GetLastError()}});
    return 1;
  }
  announce("holding", {{"shortcut", notation}});
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

int error_box(const std::wstring& title) {
  for (int attempt = 0; attempt < 1200; ++attempt) {
    HWND box = FindWindowW(L"#32770", title.c_str());
    if (box) {
      wchar_t text[2048] = {};
      GetDlgItemTextW(box, 0xFFFF, text, 2048);
      const bool main_window = FindWindowW(L"KitbenchMainWindow", nullptr) != nullptr;
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      announce("error-box", {{"text", narrow(text)}, {"main-window", main_window}});
      return 0;
    }
    Sleep(100);
  }
  announce("error-box", {{"text", nullptr}, {"main-window", nullptr}});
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
  json out;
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
    json sizes = json::array();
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
  announce("identity", {{"value", out}});
  return 0;
}

int shortcut(const std::string& path) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  json out{{"event", "shortcut"}, {"target", nullptr}, {"icon", nullptr}, {"index", nullptr}};
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(
          CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&file))) &&
      SUCCEEDED(file->Load(wide(path).c_str(), STGM_READ))) {
    wchar_t target[MAX_PATH] = {};
    if (SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) {
      out["target"] = narrow(target);
    }
    wchar_t icon[MAX_PATH] = {};
    int index = 0;
    if (SUCCEEDED(link->GetIconLocation(icon, MAX_PATH, &index))) {
      out["icon"] = narrow(icon);
      out["index"] = index;
    }
  }
  if (file) file->Release();
  if (link) link->Release();
  send(out);
  return out["target"].is_null() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "run") return run();
  if (mode == "hold" && argc > 2) return hold(argv[2]);
  if (mode == "error-box") return error_box(argc > 2 ? wide(argv[2]) : std::wstring(L"Error"));
  if (mode == "identity" && argc > 2) return identity(argv[2]);
  if (mode == "shortcut" && argc > 2) return shortcut(argv[2]);
  std::fprintf(
      stderr,
      "usage: harness run | hold NOTATION | error-box [TITLE] | identity EXE | shortcut LNK\n");
  return 2;
}
