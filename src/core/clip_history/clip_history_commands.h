#pragma once

#include "core/dispatch/argument_decoder.h"
#include "core/dispatch/reply.h"
#include "core/ports/host_ports.h"
#include "core/state/managed_state.h"

namespace kitbench {

inline constexpr std::string_view kClipboardPausedEvent = "clipboard-paused";

// The clipboard history's commands. Every write happens only while the settings keep the
// history; otherwise they answer null and leave the file alone.

// {"keep","limit","expiryDays","paused","nextId","entries","skipped","storeError"}: the setting,
// whether recording is paused, the
// first id the page may hand out, the stored entries newest first (none while not kept), the
// number of damaged rows left out, and why the table cannot be written (null when it can).
Reply clip_history_load(AppState& app, DbState& db);
// {entries}: stores them and applies the limit and the expiry.
Reply clip_history_store(AppState& app, DbState& db, const Arguments& args);
// {id, pinned}
Reply clip_history_pin(AppState& app, DbState& db, const Arguments& args);
// {id}
Reply clip_history_delete(AppState& app, DbState& db, const Arguments& args);
// Empties the table (whatever the setting: what was kept before must go too).
Reply clip_history_clear(DbState& db);
// {keep, limit, expiryDays, dropStored}: saves the setting; turning keeping off empties the
// table when dropStored is true. Answers the setting as saved, numbers in their ranges.
Reply set_clip_history(AppState& app, DbState& db, const Arguments& args);

// Pauses or resumes recording and tells the page and the tray ("clipboard-paused", a boolean).
// Answers the new state.
bool set_clipboard_paused(AppState& app, EventSink& events, bool paused);
// {paused}
Reply clipboard_pause_command(AppState& app, EventSink& events, const Arguments& args);

}  // namespace kitbench
