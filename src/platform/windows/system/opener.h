#pragma once

#include <string>
#include <string_view>

#include "core/dispatch/reply.h"

namespace kitbench::host {

// True for the address kinds the system handler may receive: a well-formed scheme (a letter,
// then letters, digits, "+", "-" or ".", then ":") that is http, https, mailto or tel in any
// letter case.
bool is_openable_url(std::string_view url);

// Opens the address with the user's default handler (ShellExecuteW); other schemes are refused.
MaybeError open_url(const std::string& url);

// Opens a File Explorer window on the item's folder with the item selected
// (SHOpenFolderAndSelectItems).
MaybeError reveal_item(const std::string& path);

}  // namespace kitbench::host
