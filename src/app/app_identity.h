#pragma once

#include "platform/linux/window/main_window.h"

namespace kitbench {

inline constexpr const char* kProductName = "Kitbench";
inline constexpr const char* kVersion = "0.1.0";
inline constexpr const char* kIdentifier = "com.kitbench.app";
inline constexpr const char* kStartupFailurePrefix = "Kitbench 启动失败";

inline constexpr linux_shell::WindowConfig kMainWindow{
    .title = "Kitbench 开发工具箱",
    .width = 1160,
    .height = 780,
    .min_width = 720,
    .min_height = 560,
};

}  // namespace kitbench
