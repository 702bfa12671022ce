#include "platform/linux/system/main_loop.h"

#include <glib.h>

namespace kitbench::linux_shell {

void run_on_main(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  // Always queued, also from the main thread, so the caller finishes its own work first.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace kitbench::linux_shell
