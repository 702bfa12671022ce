#include "platform/linux/webview/shell_operations.h"

#include <nlohmann/json.hpp>
#include <variant>

#include "core/settings/settings_store.h"
#include "platform/linux/system/dialogs.h"
#include "platform/linux/system/main_loop.h"
#include "platform/linux/system/opener.h"

namespace kitbench::linux_shell {

using shell::AnswerCallback;
using shell::BridgeAnswer;

namespace {

const BridgeAnswer kNull{200, "null"};

// The string member `key` of the argument object, or an error text.
std::variant<std::string, BridgeAnswer> string_argument(const std::string& operation,
                                                        const std::string& args_json,
                                                        const char* key) {
  const auto args = nlohmann::json::parse(args_json, nullptr, false);
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) {
    return BridgeAnswer{400, std::string(operation) + " needs a string argument \"" + key + "\""};
  }
  return args[key].get<std::string>();
}

// The optional string member `key` of the argument object; empty when missing or not a string.
std::string optional_string(const std::string& args_json, const char* key) {
  const auto args = nlohmann::json::parse(args_json, nullptr, false);
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) return {};
  return args[key].get<std::string>();
}

OpenDone to_open_done(AnswerCallback done) {
  return [done = std::move(done)](MaybeError error) {
    done(error ? BridgeAnswer{500, *error} : kNull);
  };
}

}  // namespace

void ShellOperations::run(const std::string& operation, const std::string& args_json,
                          AnswerCallback done) {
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
    // Answer first; the window goes away on the next turn of the loop.
    done(kNull);
    MainWindow* window = &window_;
    run_on_main([window] { window->close(); });
  } else if (operation == "dialog.pickFolder") {
    // The folder the picker opens in is a convenience: a missing or unusable one is no error.
    const std::string start = optional_string(args_json, "startFolder");
    pick_folder(
        window_.window(), start, [done = std::move(done)](std::optional<std::string> folder) {
          // A folder name need not be UTF-8 on Linux; its stray bytes become U+FFFD, as in every
          // other path the back end answers, instead of failing the JSON writer.
          done(BridgeAnswer{200, folder ? nlohmann::json(path_to_utf8(*folder)).dump() : "null"});
        });
  } else if (operation == "opener.reveal" || operation == "opener.openUrl") {
    const bool reveal = operation == "opener.reveal";
    auto value = string_argument(operation, args_json, reveal ? "path" : "url");
    if (auto* refusal = std::get_if<BridgeAnswer>(&value)) {
      done(std::move(*refusal));
    } else if (reveal) {
      reveal_item(std::get<std::string>(value), to_open_done(std::move(done)));
    } else {
      open_url(std::get<std::string>(value), to_open_done(std::move(done)));
    }
  } else if (operation == "shortcut.registered") {
    done(BridgeAnswer{200, nlohmann::json(hotkeys_.registered()).dump()});
  } else if (operation == "keyboard.hold") {
    const MaybeError error = keyboard_.hold();
    done(error ? BridgeAnswer{500, *error} : kNull);
  } else if (operation == "keyboard.release") {
    keyboard_.release();
    done(kNull);
  } else if (operation == "app.info") {
    nlohmann::ordered_json info{
        {"name", info_.name}, {"version", info_.version}, {"identifier", info_.identifier}};
    done(BridgeAnswer{200, info.dump()});
  } else {
    done(BridgeAnswer::refused("refused: \"" + operation + "\" is not a shell operation"));
  }
}

}  // namespace kitbench::linux_shell
