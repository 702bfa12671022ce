#pragma once

#include <string>

#include "core/dispatch/reply.h"
#include "core/state/managed_state.h"

namespace kitbench {

// The migrate_db command: copies the current database into `new_dir`, records the new place in
// the settings and switches the connection to the copy. Answers the new file's path as a JSON
// string, or the failure message. The old file is never changed or removed.
Reply migrate_db(AppState& app, DbState& db, const std::string& new_dir);

}  // namespace kitbench
