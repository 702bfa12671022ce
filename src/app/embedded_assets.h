#pragma once

#include <span>

#include "bridge/embedded_files.h"

namespace kitbench {

// The built page files, Brotli-compressed; generated at build time from page/dist.
std::span<const bridge::EmbeddedFile> page_files();
// The application icon as PNG files of several sizes; generated at build time.
std::span<const bridge::EmbeddedFile> icon_files();

}  // namespace kitbench
