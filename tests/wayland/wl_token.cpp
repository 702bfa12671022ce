// Asks the compositor for an xdg-activation token, as a launcher does before it starts a
// program, and prints it. The token names no surface or input event, which compositors that
// let any client pass the focus on (sway's "focus_on_window_activation focus") accept.
//
//   kitbench_wl_token
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "xdg-activation-v1-client-protocol.h"

namespace {

struct State {
  xdg_activation_v1* activation = nullptr;
  std::string token;
  bool done = false;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* state = static_cast<State*>(data);
  if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
    state->activation = static_cast<xdg_activation_v1*>(
        wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
  }
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

void on_done(void* data, xdg_activation_token_v1*, const char* token) {
  auto* state = static_cast<State*>(data);
  state->token = token;
  state->done = true;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "kitbench_wl_token: no Wayland display\n");
    return 1;
  }
  State state;
  static constexpr wl_registry_listener registry_listener{&on_global, &on_global_remove};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &state);
  wl_display_roundtrip(display);
  if (!state.activation) {
    std::fprintf(stderr, "kitbench_wl_token: the compositor has no xdg_activation_v1\n");
    return 1;
  }
  xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(state.activation);
  static constexpr xdg_activation_token_v1_listener token_listener{&on_done};
  xdg_activation_token_v1_add_listener(token, &token_listener, &state);
  xdg_activation_token_v1_set_app_id(token, "kitbench");
  xdg_activation_token_v1_commit(token);
  while (!state.done && wl_display_dispatch(display) != -1) {
  }
  if (!state.done) return 1;
  std::printf("%s\n", state.token.c_str());
  xdg_activation_token_v1_destroy(token);
  xdg_activation_v1_destroy(state.activation);
  wl_display_disconnect(display);
  return 0;
}
