#pragma once

#include <string>
#include <string_view>

#include "core/dispatch/reply.h"

namespace kitbench::host {

// Opens the address with the user's default handler (ShellExecuteW); other schemes are refused.
MaybeError open_url(const std::string& url);

// Opens a File Explorer window on the item's folder with the item selected
// (SHOpenFolderAndSelectItems).
MaybeError reveal_item(const std::string& path);

}  // namespace kitbench::host
