// Written from the bridge's operation table (src/bridge/bridge_operations.cpp) by
// kitbench_page_declarations; the bridge tests fail while the two differ. Do not edit.

/** A back-end command. */
export type BackendCommand =
  | 'list_snippets'
  | 'save_snippet'
  | 'delete_snippet'
  | 'snippet_used'
  | 'restore_snippet'
  | 'scan_directory'
  | 'stop_scan'
  | 'rescan_folder'
  | 'trash_item'
  | 'export_scan'
  | 'get_excluded_folders'
  | 'set_excluded_folders'
  | 'get_settings'
  | 'set_shortcut'
  | 'set_tool_order'
  | 'set_close_action'
  | 'set_theme'
  | 'set_language'
  | 'migrate_db'
  | 'clip_history_load'
  | 'clip_history_store'
  | 'clip_history_pin'
  | 'clip_history_delete'
  | 'clip_history_clear'
  | 'set_clip_history'
  | 'set_clipboard_paused';

/** One of the host's own operations. */
export type HostOperation =
  | 'window.minimize'
  | 'window.toggleMaximize'
  | 'window.close'
  | 'window.startDragging'
  | 'window.controls'
  | 'dialog.pickFolder'
  | 'dialog.saveFile'
  | 'opener.reveal'
  | 'opener.openUrl'
  | 'app.info'
  | 'shortcut.registered'
  | 'keyboard.hold'
  | 'keyboard.release'
  | 'tray.shown'
  | 'autostart.get'
  | 'autostart.set'
  | 'clipboard.current';

/** Failure texts the page recognises by their exact words. */
export const SHARED_TEXTS = {
  scanStopped: '扫描已停止',
} as const;
