#include "core/os/trash.h"

#include <gio/gio.h>

#include <memory>

namespace kitbench {

MaybeError move_to_trash(const std::string& path) {
  // GIO's trash is the desktop's own: the home trash, or the trash folder at the top of the
  // item's file system, where the file manager lists it and can put it back. It moves; it never
  // deletes when it cannot.
  const std::unique_ptr<GFile, decltype(&g_object_unref)> file(g_file_new_for_path(path.c_str()),
                                                               g_object_unref);
  GError* error = nullptr;
  if (g_file_trash(file.get(), nullptr, &error)) return std::nullopt;
  std::string reason = error != nullptr ? error->message : "unknown error";
  const bool no_trash =
      error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
  if (error != nullptr) g_error_free(error);
  if (no_trash) return std::string(kNoTrashHere) + "（" + reason + "）";
  return reason;
}

}  // namespace kitbench
