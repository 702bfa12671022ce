#include "platform/windows/window/window_toggle.h"

namespace kitbench::host {

void toggle_main_window(MainWindow* window) {
  if (!window || !window->created()) return;
  // A minimised window is one the user asked to see: it comes back rather than hiding.
  if (window->is_visible() && !IsIconic(window->hwnd())) {
    window->hide();
  } else {
    window->bring_forward();
    SetFocus(window->hwnd());
  }
}

}  // namespace kitbench::host
