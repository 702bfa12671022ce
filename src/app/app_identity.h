#pragma once

#include "platform/linux/window/main_window.h"
#include "shell/app_identity.h"

namespace kitbench {

inline constexpr linux_shell::WindowConfig kMainWindow{
    .title = "Kitbench 开发工具箱",
    .width = 1160,
    .height = 780,
    .min_width = 720,
    .min_height = 560,
};

}  // namespace kitbench
