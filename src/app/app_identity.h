#pragma once

#include "kitbench_version.h"

namespace kitbench::app {

// The app's identity, the same on every host.
inline constexpr const char* kProductName = "Kitbench";
inline constexpr const char* kVersion = KITBENCH_VERSION;
inline constexpr const char* kIdentifier = "com.kitbench.app";
inline constexpr const char* kStartupFailurePrefix = "Kitbench 启动失败";

// The one application window: its title and its size in logical pixels.
struct WindowLook {
  const char* title;
  int width;
  int height;
  int min_width;
  int min_height;
};

inline constexpr WindowLook kMainWindow{
    .title = "Kitbench 开发工具箱",
    .width = 1160,
    .height = 780,
    .min_width = 720,
    .min_height = 560,
};

// What the tray icon says: its tooltip and its menu's two items.
struct TrayText {
  const char* tooltip;
  const char* show_label;
  const char* pause_label;
  const char* resume_label;
  const char* quit_label;
};

inline constexpr TrayText kTrayText{
    .tooltip = "Kitbench 开发工具箱",
    .show_label = "显示 / 隐藏主窗口",
    .pause_label = "暂停记录剪贴板",
    .resume_label = "继续记录剪贴板（已暂停）",
    .quit_label = "退出 Kitbench",
};

}  // namespace kitbench::app
