#pragma once

#include <functional>
#include <string>

#include "core/dispatch/reply.h"

namespace kitbench::host {

// Answers nullopt on success, else the failure text. Called on the main thread.
using OpenDone = std::function<void(MaybeError)>;

// Opens the address with the user's default handler; other schemes are refused.
void open_url(const std::string& url, OpenDone done);

// Shows the item selected in the file manager (the FileManager1 D-Bus service), or opens the
// folder that holds it when no such service answers.
void reveal_item(const std::string& path, OpenDone done);

}  // namespace kitbench::host
