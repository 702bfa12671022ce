/*
 * Refuses every global shortcut: registering and unregistering a combination both return the same
 * error text.
 */
#include "platform/linux/unavailable_hotkey_service.h"

namespace kitbench::linux_shell {

MaybeError UnavailableHotkeyService::register_combination(const std::string&) {
  return "global shortcuts are not available yet";
}

MaybeError UnavailableHotkeyService::unregister_combination(const std::string&) {
  return "global shortcuts are not available yet";
}

}  // namespace kitbench::linux_shell
