#pragma once

#include <string_view>

namespace kitbench {

// Whether UTF-8 `path` names an existing folder, asking the system and following links, so a
// link (or junction) to a folder passes. Empty text never passes, and neither does text with a
// NUL in it, which would name a shorter path to the system. Implemented once per system
// (src/platform/<system>/os/).
bool is_existing_folder(std::string_view path);

}  // namespace kitbench
