#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <string>

#include "platform/linux/webview/answer_handover.h"
#include "shell/command_router.h"
#include "shell/embedded_files.h"

namespace kitbench::linux_shell {

// Registers the app's URI scheme on `context`: GET serves the embedded page files (decompressed,
// with their MIME type); POST to the invoke path carrying the bridge header is a bridge call,
// checked against the caller's origin and the permission grant before it reaches `router`. Large
// answers to calls that accept it go through `handover` (may be null). All three must outlive the
// context.
void register_app_scheme(WebKitWebContext* context, std::span<const shell::EmbeddedFile> files,
                         shell::BridgeRouter& router, AnswerHandover* handover);

}  // namespace kitbench::linux_shell
