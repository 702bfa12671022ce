/*
 * Carries out the clipboard history's bridge commands. Each command copies the current setting
 * under the settings lock and takes the database lock only for its own read or write. Database
 * errors become failure replies. While the setting does not keep the history, writes other than
 * clear answer null and touch nothing. set_clip_history changes the setting in memory, saves it to
 * the config and puts the old setting back if saving fails; only then does it clear or trim the
 * table. Pausing only sets a flag in memory and emits an event.
 */
#include "core/clip_history/clip_history_commands.h"

#include <optional>

#include "core/snippets/snippet_store.h"
#include "core/text/json_text.h"

namespace kitbench {

namespace {

// Returns a copy, so the settings lock is released before any database work starts.
ClipHistorySetting current_setting(AppState& app) {
  return app.settings.lock()->clip_history;
}

ClipRetention retention_of(const ClipHistorySetting& setting) {
  return {setting.limit, setting.expiry_days};
}

// Runs `work` under the database lock; a database failure becomes the answer.
template <class Work>
Reply on_database(DbState& db, Work&& work) {
  // The connection lock is held through `work` and released when the reply is returned.
  auto connection = db.connection.lock();
  try {
    work(**connection);
  } catch (const DatabaseError& error) {
    return Reply::failure(std::string("剪贴板历史写入失败：") + error.what());
  }
  // Success always answers JSON null; commands that need a richer body build it themselves.
  return Reply::success("null");
}

std::string setting_json(const ClipHistorySetting& setting) {
  // Leaves the object open: clip_history_load appends more fields, and set_clip_history adds only
  // the closing brace.
  std::string out = setting.keep ? "{\"keep\":true,\"limit\":" : "{\"keep\":false,\"limit\":";
  append_json_integer(out, setting.limit);
  out += ",\"expiryDays\":";
  append_json_integer(out, setting.expiry_days);
  return out;
}

}  // namespace

Reply clip_history_load(AppState& app, DbState& db) {
  const ClipHistorySetting setting = current_setting(app);
  StoredClipHistory stored;
  std::optional<std::string> store_error;
  {
    // Held for the reading only; the answer is written after, so other commands go on.
    auto connection = db.connection.lock();
    SqliteConnection& database = **connection;
    try {
      // When the history is kept, the table is created if it is absent and trimmed before it is
      // read. When it is not kept, only the next id is read, so ids the page hands out still stay
      // above any stored earlier.
      if (setting.keep) {
        try {
          // The schema step failed at start on a file that could not be written; its error
          // is the reason the history cannot be kept there.
          if (!has_clip_history_table(database)) prepare_clip_history_table(database);
          apply_clip_retention(database, retention_of(setting), now_ms());
        } catch (const DatabaseError& error) {
          store_error = error.what();  // still read what is there
        }
        // The read runs even after a failed schema or retention step, so a file that cannot be
        // written still shows its stored entries.
        stored = load_clip_history(database);
      } else {
        stored.next_id = next_clip_id(database);
      }
    } catch (const DatabaseError& error) {
      // Reached only when the read itself fails; the reply then carries the error and no body.
      return Reply::failure(std::string("读取剪贴板历史失败：") + error.what());
    }
  }
  std::string body = setting_json(setting);
  body += app.clipboard_paused ? ",\"paused\":true" : ",\"paused\":false";
  body += ",\"nextId\":";
  append_json_integer(body, stored.next_id);
  body += ",\"entries\":[";
  for (std::size_t i = 0; i < stored.entries.size(); ++i) {
    if (i > 0) body += ',';
    append_clip_entry_json(body, stored.entries[i]);
  }
  body += "],\"skipped\":";
  append_json_integer(body, stored.skipped);
  body += ",\"storeError\":";
  if (store_error) {
    append_json_string(body, *store_error);
  } else {
    body += "null";
  }
  body += '}';
  return Reply::success(std::move(body));
}

Reply clip_history_store(AppState& app, DbState& db, const Arguments& args) {
  const std::vector<ClipEntry> entries = args.clip_entries("entries");
  const ClipHistorySetting setting = current_setting(app);
  // When the history is not kept, the page's entries are discarded and the answer is the same null
  // a successful store gives.
  if (!setting.keep) return Reply::success("null");
  return on_database(db, [&](SqliteConnection& database) {
    store_clip_entries(database, entries, retention_of(setting), now_ms());
  });
}

Reply clip_history_pin(AppState& app, DbState& db, const Arguments& args) {
  const std::int64_t id = args.integer("id");
  const bool pinned = args.boolean("pinned");
  if (!current_setting(app).keep) return Reply::success("null");
  return on_database(db,
                     [&](SqliteConnection& database) { set_clip_pinned(database, id, pinned); });
}

Reply clip_history_delete(AppState& app, DbState& db, const Arguments& args) {
  const std::int64_t id = args.integer("id");
  if (!current_setting(app).keep) return Reply::success("null");
  return on_database(db, [&](SqliteConnection& database) { delete_clip_entry(database, id); });
}

Reply clip_history_clear(DbState& db) {
  return on_database(db, [](SqliteConnection& database) { clear_clip_history(database); });
}

Reply set_clip_history(AppState& app, DbState& db, const Arguments& args) {
  ClipHistorySetting wanted;
  wanted.keep = args.boolean("keep");
  wanted.limit = args.integer("limit");
  wanted.expiry_days = args.integer("expiryDays");
  const bool drop_stored = args.boolean("dropStored");
  // Clamping happens before anything is saved, so the config and the reply hold the values
  // actually in force.
  wanted = wanted.clamped();

  Settings copy;
  ClipHistorySetting previous;
  {
    // The setting is swapped and a full copy is taken in a single lock hold, so the saved file
    // matches memory at that moment.
    auto settings = app.settings.lock();
    previous = settings->clip_history;
    settings->clip_history = wanted;
    copy = *settings;
  }
  if (MaybeError error = save_settings(app.config, copy)) {
    // If saving fails, the previous setting is restored so memory agrees with the config file; the
    // table is not touched.
    app.settings.lock()->clip_history = previous;
    return Reply::failure(*error);
  }
  Reply stored = on_database(db, [&](SqliteConnection& database) {
    // dropStored matters only when keeping is turned off. Turning keeping on trims at once: with
    // limit 50 and 80 unpinned rows, the newest 50 stay.
    if (!wanted.keep && drop_stored) clear_clip_history(database);
    if (wanted.keep) apply_clip_retention(database, retention_of(wanted), now_ms());
  });
  // A database failure here is answered as a failure, but the setting saved above stays saved.
  if (!stored.ok) return stored;
  // The reply holds only keep, limit and expiryDays; setting_json leaves the object open, so the
  // brace is closed here.
  return Reply::success(setting_json(wanted) + "}");
}

bool set_clipboard_paused(AppState& app, EventSink& events, bool paused) {
  app.clipboard_paused = paused;
  // The event's payload is a bare JSON boolean.
  events.emit(kClipboardPausedEvent, paused ? "true" : "false");
  return paused;
}

Reply clipboard_pause_command(AppState& app, EventSink& events, const Arguments& args) {
  const bool paused = set_clipboard_paused(app, events, args.boolean("paused"));
  return Reply::success(paused ? "true" : "false");
}

}  // namespace kitbench
