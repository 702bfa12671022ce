#include "bridge/bridge_operations.h"

#include <array>

namespace kitbench::bridge {

namespace {

constexpr std::array kScanTexts{SharedText{"scanStopped", "扫描已停止"}};

constexpr auto kCommand = OperationKind::kCommand;
constexpr auto kHost = OperationKind::kHost;
constexpr auto kQuick = Runner::kQuickWorker;
constexpr auto kOwn = Runner::kOwnWorker;
constexpr auto kMain = Runner::kMainThread;

constexpr std::array kOperations{
    // Back-end commands.
    BridgeOperation{"list_snippets", kCommand, kQuick},
    BridgeOperation{"save_snippet", kCommand, kQuick},
    BridgeOperation{"delete_snippet", kCommand, kQuick},
    BridgeOperation{"snippet_used", kCommand, kQuick},
    BridgeOperation{"restore_snippet", kCommand, kQuick},
    BridgeOperation{"scan_directory", kCommand, kOwn, kScanTexts},
    // Beside the scan it stops, never behind it.
    BridgeOperation{"stop_scan", kCommand, kQuick},
    // Walks like a scan (and fails with its stop text), so it waits behind one and a stop
    // reaches it.
    BridgeOperation{"rescan_folder", kCommand, kOwn},
    BridgeOperation{"trash_item", kCommand, kQuick},
    BridgeOperation{"export_scan", kCommand, kOwn},
    BridgeOperation{"get_excluded_folders", kCommand, kQuick},
    BridgeOperation{"set_excluded_folders", kCommand, kQuick},
    BridgeOperation{"get_settings", kCommand, kQuick},
    BridgeOperation{"set_shortcut", kCommand, kQuick},
    BridgeOperation{"set_tool_order", kCommand, kQuick},
    BridgeOperation{"set_close_action", kCommand, kQuick},
    BridgeOperation{"set_theme", kCommand, kQuick},
    BridgeOperation{"set_language", kCommand, kQuick},
    BridgeOperation{"migrate_db", kCommand, kQuick},
    // A long kept history is read beside the snippet list at start, never in front of it.
    BridgeOperation{"clip_history_load", kCommand, kOwn},
    BridgeOperation{"clip_history_store", kCommand, kQuick},
    BridgeOperation{"clip_history_pin", kCommand, kQuick},
    BridgeOperation{"clip_history_delete", kCommand, kQuick},
    BridgeOperation{"clip_history_clear", kCommand, kQuick},
    BridgeOperation{"set_clip_history", kCommand, kQuick},
    BridgeOperation{"set_clipboard_paused", kCommand, kQuick},
    // The host's own operations.
    BridgeOperation{"window.minimize", kHost, kMain},
    BridgeOperation{"window.toggleMaximize", kHost, kMain},
    BridgeOperation{"window.close", kHost, kMain},
    BridgeOperation{"window.startDragging", kHost, kMain},
    BridgeOperation{"window.controls", kHost, kMain},
    BridgeOperation{"dialog.pickFolder", kHost, kMain},
    BridgeOperation{"dialog.saveFile", kHost, kMain},
    BridgeOperation{"opener.reveal", kHost, kMain},
    BridgeOperation{"opener.openUrl", kHost, kMain},
    BridgeOperation{"app.info", kHost, kMain},
    BridgeOperation{"shortcut.registered", kHost, kMain},
    BridgeOperation{"keyboard.hold", kHost, kMain},
    BridgeOperation{"keyboard.release", kHost, kMain},
    BridgeOperation{"tray.shown", kHost, kMain},
    BridgeOperation{"autostart.get", kHost, kMain},
    BridgeOperation{"autostart.set", kHost, kMain},
    BridgeOperation{"clipboard.current", kHost, kMain},
};

// The names of one kind as a TypeScript union of string literals.
std::string union_of(OperationKind kind) {
  std::string names;
  for (const BridgeOperation& operation : kOperations) {
    if (operation.kind != kind) continue;
    names += "\n  | '";
    names += operation.name;
    names += '\'';
  }
  return names + ";\n";
}

}  // namespace

std::span<const BridgeOperation> bridge_operations() {
  return kOperations;
}

const BridgeOperation* find_operation(std::string_view name) {
  for (const BridgeOperation& operation : kOperations) {
    if (operation.name == name) return &operation;
  }
  return nullptr;
}

std::string page_declarations() {
  std::string text =
      "// Written from the bridge's operation table (src/bridge/bridge_operations.cpp) by\n"
      "// kitbench_page_declarations; the bridge tests fail while the two differ. Do not edit.\n"
      "\n"
      "/** A back-end command. */\n"
      "export type BackendCommand =" +
      union_of(OperationKind::kCommand) +
      "\n"
      "/** One of the host's own operations. */\n"
      "export type HostOperation =" +
      union_of(OperationKind::kHost) +
      "\n"
      "/** Failure texts the page recognises by their exact words. */\n"
      "export const SHARED_TEXTS = {\n";
  for (const BridgeOperation& operation : kOperations) {
    for (const SharedText& shared : operation.texts) {
      text += "  ";
      text += shared.name;
      text += ": '";
      text += shared.text;
      text += "',\n";
    }
  }
  return text + "} as const;\n";
}

}  // namespace kitbench::bridge
