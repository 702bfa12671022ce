#pragma once

#include <functional>

#include "core/dispatch/reply.h"

namespace kitbench::host {

// Runs `task` on a later turn of the GLib main loop; callable from any thread.
void run_on_main(std::function<void()> task);

// Runs `work` on the main thread (at once when called there) and waits for its answer. The
// caller may be the command worker holding the settings lock: the main thread never takes it,
// so the wait cannot deadlock.
MaybeError run_on_main_and_wait(const std::function<MaybeError()>& work);

}  // namespace kitbench::host
