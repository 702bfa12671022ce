#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <string>

#include "bridge/command_router.h"
#include "bridge/embedded_files.h"
#include "platform/linux/webview/answer_handover.h"

namespace kitbench::host {

// Registers the app's URI scheme on `context`: GET serves the embedded page files (decompressed,
// with their MIME type); POST to the invoke path carrying the bridge header is a bridge call,
// checked against the caller's origin and the permission grant before it reaches `router`. Large
// answers to calls that accept it go through `handover` (may be null). All three must outlive the
// context.
void register_app_scheme(WebKitWebContext* context, std::span<const bridge::EmbeddedFile> files,
                         bridge::BridgeRouter& router, AnswerHandover* handover);

}  // namespace kitbench::host
