// A pointer for the Wayland tests, driven from standard input through the compositor's
// virtual-pointer protocol. One command per line, each answered with "ok" once the compositor
// has taken it:
//   move X Y    moves to (X, Y) in an output of WIDTH x HEIGHT
//   down / up   presses / releases the primary button
//
//   kitbench_wl_pointer WIDTH HEIGHT
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

// Set by on_global when the registry announces the virtual-pointer manager. It stays null if the
// compositor has none, which main checks after the first roundtrip.
zwlr_virtual_pointer_manager_v1* manager = nullptr;

void on_global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

// Timestamps for pointer events in milliseconds on the monotonic clock. The cast to 32 bits wraps
// about every 49.7 days.
uint32_t now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kitbench_wl_pointer WIDTH HEIGHT\n");
    return 2;
  }
  // strtoul gives 0 for text that is not a number. Both values go with every absolute motion as
  // the extent, so with 1920 and 1080, "move 960 540" lands at the centre of the output.
  const auto width = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const auto height = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "kitbench_wl_pointer: no Wayland display\n");
    return 1;
  }
  static constexpr wl_registry_listener registry_listener{&on_global, &on_global_remove};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, nullptr);
  // The roundtrip makes the compositor announce its globals and on_global run before manager is
  // checked.
  wl_display_roundtrip(display);
  if (!manager) {
    std::fprintf(stderr, "kitbench_wl_pointer: no virtual pointer manager\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
  // Waits until the compositor has created the pointer before the first command is read.
  wl_display_roundtrip(display);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "move") {
      uint32_t x = 0, y = 0;
      // Missing or non-numeric coordinates leave x and y at 0.
      words >> x >> y;
      zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
    } else if (command == "down" || command == "up") {
      zwlr_virtual_pointer_v1_button(
          pointer, now_ms(), BTN_LEFT,
          command == "down" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
      // Unknown words, and blank lines, where command is empty, get "unknown" instead of "ok" and
      // send nothing to the compositor.
      std::printf("unknown %s\n", command.c_str());
      std::fflush(stdout);
      continue;
    }
    // The frame closes the event. The roundtrip then waits until the compositor has handled the
    // requests, which is why "ok" only follows it.
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    std::printf("ok\n");
    std::fflush(stdout);
  }
  // Reached when standard input ends.
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_disconnect(display);
  return 0;
}
