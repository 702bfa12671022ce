#pragma once

#include <span>

#include "shell/embedded_files.h"

namespace kitbench {

// The built page files, Brotli-compressed; generated at build time from page/dist.
std::span<const shell::EmbeddedFile> page_files();
// The application icon as PNG files of several sizes; generated at build time.
std::span<const shell::EmbeddedFile> icon_files();

}  // namespace kitbench
