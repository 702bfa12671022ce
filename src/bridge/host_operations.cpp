/*
 * Dispatches each host operation by name to the host's actions and turns the outcome into a
 * BridgeAnswer: 200 with JSON text, 400 for a malformed argument, 500 for a reported error, or 403
 * for a name it does not handle. Branches that finish at once call `done` before returning. The
 * dialog and opener branches instead hand `done` on inside the callback they give the host action.
 * Arguments are parsed with exceptions turned off, so text that is not valid JSON is treated like
 * a missing member.
 */
#include "bridge/host_operations.h"

#include <nlohmann/json.hpp>
#include <variant>

#include "core/text/json_text.h"

namespace kitbench::bridge {

namespace {

// JSON null, the answer for operations that succeed with nothing to return.
const BridgeAnswer kNull{200, "null"};

// The string member `key` of the argument object, or the refusal to answer with.
std::variant<std::string, BridgeAnswer> string_argument(const std::string& operation,
                                                        const std::string& args_json,
                                                        const char* key) {
  // With exceptions off, invalid JSON parses to a discarded value, which is not an object, so it
  // gets the same 400 as a missing key.
  const auto args = nlohmann::json::parse(args_json, nullptr, false);
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) {
    return BridgeAnswer{400, operation + " needs a string argument \"" + key + "\""};
  }
  return args[key].get<std::string>();
}

// The optional string member `key` of the argument object; empty when missing or not a string.
std::string optional_string(const std::string& args_json, const char* key) {
  const auto args = nlohmann::json::parse(args_json, nullptr, false);
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) return {};
  return args[key].get<std::string>();
}

// No error gives 200 "null"; an error gives 500 with its message as the body.
BridgeAnswer from_error(const MaybeError& error) {
  return error ? BridgeAnswer{500, *error} : kNull;
}

// {"kind": "unread" | "none" | "secret" | "text", "text": …}; the text only for "text".
std::string clipboard_answer(const ClipboardReading& reading) {
  using Kind = ClipboardReading::Kind;
  switch (reading.kind) {
    case Kind::kUnread:
      return R"({"kind":"unread"})";
    case Kind::kNoText:
      return R"({"kind":"none"})";
    case Kind::kSecret:
      return R"({"kind":"secret"})";
    case Kind::kText:
      break;
  }
  std::string answer = R"({"kind":"text","text":)";
  // The kText case relies on `reading.text` holding a value. The reserve covers the two quotes and
  // the closing brace when nothing needs escaping: for "ab", 22 prefix characters plus 2 plus 3
  // reserves 27, the exact length of `{"kind":"text","text":"ab"}`.
  answer.reserve(answer.size() + reading.text->size() + 3);
  append_json_string(answer, *reading.text);
  answer += '}';
  return answer;
}

// Adapts a host action's MaybeError callback into a bridge answer through from_error.
HostActions::Done answering(AnswerCallback done) {
  return [done = std::move(done)](MaybeError error) { done(from_error(error)); };
}

}  // namespace

void HostOperations::run(const std::string& operation, const std::string& args_json,
                         AnswerCallback done) {
  if (operation == "window.minimize") {
    host_.minimize();
    done(kNull);
  } else if (operation == "window.toggleMaximize") {
    host_.toggle_maximize();
    done(kNull);
  } else if (operation == "window.startDragging") {
    host_.start_dragging();
    done(kNull);
  } else if (operation == "window.close") {
    // The page gets its answer first; closing the window is left to `close_later`.
    done(kNull);
    host_.close_later();
  } else if (operation == "dialog.pickFolder") {
    // The folder the picker opens in is a convenience: a missing or unusable one is no error.
    host_.pick_folder(
        optional_string(args_json, "startFolder"), [done = std::move(done)](FolderChoice choice) {
          if (choice.error) return done(BridgeAnswer{500, *choice.error});
          // A cancelled picker (no folder and no error) answers JSON null; a chosen folder is
          // dumped as a JSON string.
          done(BridgeAnswer{200, choice.folder ? nlohmann::json(*choice.folder).dump() : "null"});
        });
  } else if (operation == "dialog.saveFile") {
    host_.save_file(
        optional_string(args_json, "suggestedName"), [done = std::move(done)](FileChoice choice) {
          if (choice.error) return done(BridgeAnswer{500, *choice.error});
          // With the replace handler, invalid UTF-8 bytes in the chosen path become U+FFFD in the
          // answer instead of making the dump throw.
          done(BridgeAnswer{
              200, choice.path ? nlohmann::json(*choice.path)
                                     .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                               : "null"});
        });
  } else if (operation == "opener.reveal" || operation == "opener.openUrl") {
    const bool reveal = operation == "opener.reveal";
    // The required key depends on the operation, "path" for reveal and "url" for openUrl; a
    // missing or non-string value answers 400 without calling the host.
    auto value = string_argument(operation, args_json, reveal ? "path" : "url");
    if (auto* refusal = std::get_if<BridgeAnswer>(&value)) {
      done(std::move(*refusal));
    } else if (reveal) {
      host_.reveal_item(std::get<std::string>(value), answering(std::move(done)));
    } else {
      host_.open_url(std::get<std::string>(value), answering(std::move(done)));
    }
  } else if (operation == "window.controls") {
    const WindowControls controls = host_.window_controls();
    done(BridgeAnswer{200, nlohmann::json{{"minimize", controls.minimize},
                                          {"maximize", controls.maximize},
                                          {"framedByDesktop", controls.framed_by_desktop}}
                               .dump()});
  } else if (operation == "shortcut.registered") {
    done(BridgeAnswer{200, nlohmann::json(host_.registered_shortcuts()).dump()});
  } else if (operation == "keyboard.hold") {
    done(from_error(host_.hold_keyboard()));
  } else if (operation == "keyboard.release") {
    host_.release_keyboard();
    done(kNull);
  } else if (operation == "tray.shown") {
    // When no tray callback was given, the tray reads as not shown.
    done(BridgeAnswer{200, tray_shown_ && tray_shown_() ? "true" : "false"});
  } else if (operation == "autostart.get") {
    done(BridgeAnswer{200, host_.starts_at_login() ? "true" : "false"});
  } else if (operation == "autostart.set") {
    const auto args = nlohmann::json::parse(args_json, nullptr, false);
    // Only a JSON boolean is accepted, so 1 or "true" gets a 400.
    if (!args.is_object() || !args.contains("enabled") || !args["enabled"].is_boolean()) {
      done(BridgeAnswer{400, operation + " needs a boolean argument \"enabled\""});
    } else {
      done(from_error(host_.set_start_at_login(args["enabled"].get<bool>())));
    }
  } else if (operation == "clipboard.current") {
    done(BridgeAnswer{200, clipboard_answer(host_.current_clipboard())});
  } else if (operation == "app.info") {
    // ordered_json keeps name, version and identifier in this order in the text, where plain json
    // would sort the keys.
    nlohmann::ordered_json info{
        {"name", info_.name}, {"version", info_.version}, {"identifier", info_.identifier}};
    done(BridgeAnswer{200, info.dump()});
  } else {
    // Any name not matched above is refused with 403.
    done(BridgeAnswer::refused("refused: \"" + operation + "\" is not a host operation"));
  }
}

}  // namespace kitbench::bridge
