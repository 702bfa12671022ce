#include "platform/windows/webview/shell_operations.h"

#include <nlohmann/json.hpp>
#include <variant>

#include "platform/windows/system/dialogs.h"
#include "platform/windows/system/main_thread.h"
#include "platform/windows/system/opener.h"

namespace kitbench::windows_shell {

using shell::BridgeAnswer;

namespace {

const BridgeAnswer kNull{200, "null"};

// The string member `key` of the argument object, or the refusal to answer with.
std::variant<std::string, BridgeAnswer> string_argument(const std::string& operation,
                                                        const std::string& args_json,
                                                        const char* key) {
  const auto args = nlohmann::json::parse(args_json, nullptr, false);
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) {
    return BridgeAnswer{400, operation + " needs a string argument \"" + key + "\""};
  }
  return args[key].get<std::string>();
}

BridgeAnswer from_error(const MaybeError& error) {
  return error ? BridgeAnswer{500, *error} : kNull;
}

}  // namespace

void ShellOperations::run(const std::string& operation, const std::string& args_json,
                          shell::AnswerCallback done) {
  if (operation == "window.minimize") {
    window_.minimize();
    done(kNull);
  } else if (operation == "window.toggleMaximize") {
    window_.toggle_maximize();
    done(kNull);
  } else if (operation == "window.startDragging") {
    window_.start_dragging();
    done(kNull);
  } else if (operation == "window.close") {
    // Answered first; the window goes on a later turn of the loop.
    done(kNull);
    window_.close();
  } else if (operation == "dialog.pickFolder") {
    const auto start = string_argument(operation, args_json, "startFolder");
    const auto* start_folder = std::get_if<std::string>(&start);
    const FolderChoice choice = pick_folder(window_.hwnd(), start_folder ? *start_folder : "");
    if (choice.error) {
      done(BridgeAnswer{500, *choice.error});
    } else {
      done(BridgeAnswer{200, choice.folder ? nlohmann::json(*choice.folder).dump() : "null"});
    }
  } else if (operation == "opener.reveal" || operation == "opener.openUrl") {
    const bool reveal = operation == "opener.reveal";
    auto value = string_argument(operation, args_json, reveal ? "path" : "url");
    if (auto* refusal = std::get_if<BridgeAnswer>(&value)) {
      done(std::move(*refusal));
    } else {
      const auto& text = std::get<std::string>(value);
      done(from_error(reveal ? reveal_item(text) : open_url(text)));
    }
  } else if (operation == "shortcut.registered") {
    done(BridgeAnswer{200, nlohmann::json(hotkeys_.registered()).dump()});
  } else if (operation == "keyboard.hold") {
    // While the page records a shortcut, this process's own combinations reach the page instead
    // of toggling the window. Combinations other programs hold stay theirs: Windows gives a
    // registered hot key precedence over the focused window.
    hotkeys_.suspend();
    done(kNull);
  } else if (operation == "keyboard.release") {
    hotkeys_.resume();
    done(kNull);
  } else if (operation == "app.info") {
    nlohmann::ordered_json info{
        {"name", info_.name}, {"version", info_.version}, {"identifier", info_.identifier}};
    done(BridgeAnswer{200, info.dump()});
  } else {
    done(BridgeAnswer::refused("refused: \"" + operation + "\" is not a shell operation"));
  }
}

}  // namespace kitbench::windows_shell
