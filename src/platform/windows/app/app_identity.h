#pragma once

#include "platform/windows/window/main_window.h"

namespace kitbench::windows_app {

inline constexpr const char* kProductName = "Kitbench";
inline constexpr const char* kVersion = "0.1.0";
inline constexpr const char* kIdentifier = "com.kitbench.app";
inline constexpr const wchar_t* kIdentifierWide = L"com.kitbench.app";
inline constexpr const char* kStartupFailurePrefix = "Kitbench 启动失败";
inline constexpr const char* kFallbackShortcut = "alt+shift+space";

inline constexpr windows_shell::WindowConfig kMainWindow{
    .title = L"Kitbench 开发工具箱",
    .width = 1160,
    .height = 780,
    .min_width = 720,
    .min_height = 560,
};

}  // namespace kitbench::windows_app
