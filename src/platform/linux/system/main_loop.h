#pragma once

#include <functional>

namespace kitbench::linux_shell {

// Runs `task` on a later turn of the GLib main loop; callable from any thread.
void run_on_main(std::function<void()> task);

}  // namespace kitbench::linux_shell
