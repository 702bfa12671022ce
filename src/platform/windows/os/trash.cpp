#include "core/os/trash.h"

namespace kitbench {

MaybeError move_to_trash(const std::string&) {
  return std::string(kNoTrashHere);
}

}  // namespace kitbench
