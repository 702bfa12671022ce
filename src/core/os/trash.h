#pragma once

#include <string>

#include "core/dispatch/reply.h"

namespace kitbench {

// Moves the file or folder at UTF-8 `path` to the desktop's trash (on Windows the Recycle Bin),
// from where the user can restore it. It never deletes: where the file system has no trash,
// nothing changes and the answer says so. nullopt once moved, else the reason in the system's
// words. Implemented once per system (src/platform/<system>/os/).
MaybeError move_to_trash(const std::string& path);

// The start of the answer when the file system of the item has no trash to move it to.
inline constexpr const char* kNoTrashHere = "此位置所在的文件系统没有回收站，未做任何改动";

}  // namespace kitbench
