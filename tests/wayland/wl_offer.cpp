// Sets the Wayland clipboard the way a password manager does: the text in the usual text types
// and, with --secret, the mark "x-kde-passwordManagerHint" = "secret". Uses the data-control
// protocol, so it needs no window. Prints "offered MS" (wall-clock milliseconds) as it sets the
// selection, "ready" once the compositor has it and "sent TYPE" for every transfer it serves;
// ends when its selection is replaced.
//
//   kitbench_wl_offer [--secret] TEXT
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace {

struct State {
  wl_seat* seat = nullptr;
  zwlr_data_control_manager_v1* manager = nullptr;
  std::string text;
  bool secret = false;
  bool cancelled = false;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* state = static_cast<State*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !state->seat) {
    state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
    state->manager = static_cast<zwlr_data_control_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
  }
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

void on_send(void* data, zwlr_data_control_source_v1*, const char* type, int32_t fd) {
  auto* state = static_cast<State*>(data);
  const std::string body =
      std::strcmp(type, "x-kde-passwordManagerHint") == 0 ? "secret" : state->text;
  std::size_t done = 0;
  while (done < body.size()) {
    const ssize_t wrote = write(fd, body.data() + done, body.size() - done);
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  close(fd);
  std::printf("sent %s\n", type);
  std::fflush(stdout);
}

void on_cancelled(void* data, zwlr_data_control_source_v1*) {
  static_cast<State*>(data)->cancelled = true;
}

}  // namespace

int main(int argc, char** argv) {
  State state;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args.front() == "--secret") {
    state.secret = true;
    args.erase(args.begin());
  }
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: kitbench_wl_offer [--secret] TEXT\n");
    return 2;
  }
  state.text = args.front();
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "kitbench_wl_offer: no Wayland display\n");
    return 1;
  }
  static constexpr wl_registry_listener registry_listener{&on_global, &on_global_remove};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &state);
  wl_display_roundtrip(display);
  if (!state.seat || !state.manager) {
    std::fprintf(stderr, "kitbench_wl_offer: no seat or no data-control manager\n");
    return 1;
  }
  zwlr_data_control_source_v1* source =
      zwlr_data_control_manager_v1_create_data_source(state.manager);
  static constexpr zwlr_data_control_source_v1_listener source_listener{&on_send, &on_cancelled};
  zwlr_data_control_source_v1_add_listener(source, &source_listener, &state);
  // The mark first, as password managers offer it, then the text types.
  if (state.secret) zwlr_data_control_source_v1_offer(source, "x-kde-passwordManagerHint");
  for (const char* type :
       {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING"}) {
    zwlr_data_control_source_v1_offer(source, type);
  }
  zwlr_data_control_device_v1* device =
      zwlr_data_control_manager_v1_get_data_device(state.manager, state.seat);
  // The moment the selection changes, as wall-clock milliseconds, for latency figures.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::printf("offered %lld\n", static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
  zwlr_data_control_device_v1_set_selection(device, source);
  wl_display_roundtrip(display);
  std::printf("ready\n");
  std::fflush(stdout);
  while (!state.cancelled && wl_display_dispatch(display) != -1) {
  }
  zwlr_data_control_source_v1_destroy(source);
  zwlr_data_control_device_v1_destroy(device);
  wl_display_disconnect(display);
  return 0;
}
