#pragma once

namespace kitbench {

// The app's identity, the same on every host.
inline constexpr const char* kProductName = "Kitbench";
inline constexpr const char* kVersion = "0.1.0";
inline constexpr const char* kIdentifier = "com.kitbench.app";
inline constexpr const char* kStartupFailurePrefix = "Kitbench 启动失败";

}  // namespace kitbench
