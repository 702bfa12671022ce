#pragma once

#include "platform/windows/window/main_window.h"
#include "shell/app_identity.h"

namespace kitbench::windows_app {

// The identifier names the single-instance mutex, in wide characters for Win32.
inline constexpr const wchar_t* kIdentifierWide = L"com.kitbench.app";

inline constexpr windows_shell::WindowConfig kMainWindow{
    .title = L"Kitbench 开发工具箱",
    .width = 1160,
    .height = 780,
    .min_width = 720,
    .min_height = 560,
};

}  // namespace kitbench::windows_app
