#include "platform/windows/window/window_toggle.h"

namespace kitbench::host {

void toggle_main_window(MainWindow* window) {
  if (!window || !window->created()) return;
  if (window->is_visible()) {
    window->hide();
  } else {
    window->show_and_focus();
  }
}

}  // namespace kitbench::host
