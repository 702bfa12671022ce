#pragma once

#include "core/shell/shell_services.h"

namespace kitbench::linux_shell {

// Stands in until the X11 key grab service exists: every registration is refused.
class UnavailableHotkeyService final : public HotkeyService {
 public:
  MaybeError register_combination(const std::string& notation) override;
  MaybeError unregister_combination(const std::string& notation) override;
};

}  // namespace kitbench::linux_shell
