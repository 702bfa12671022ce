/*
 * Tells whether a path names an existing folder, a final link followed.
 */
#include "core/os/existing_folder.h"

#include <sys/stat.h>

#include <string>

namespace kitbench {

bool is_existing_folder(std::string_view path) {
  // An inner NUL would make stat test a shorter path.
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  const std::string terminated(path);
  struct stat st;
  return ::stat(terminated.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace kitbench
