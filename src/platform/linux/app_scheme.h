#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <string>

#include "platform/linux/bridge_answer.h"
#include "platform/linux/embedded_files.h"
#include "platform/linux/permission_grant.h"

namespace kitbench::linux_shell {

// Carries out a bridge call that passed the origin and grant checks. Called on the main thread.
class BridgeRouter {
 public:
  virtual ~BridgeRouter() = default;
  virtual void route(OperationKind kind, std::string operation, std::string args_json,
                     AnswerCallback done) = 0;
};

// Registers the app's URI scheme on `context`: GET serves the embedded page files (decompressed,
// with their MIME type); POST to the invoke path carrying the bridge header is a bridge call,
// checked against the caller's origin and the permission grant before it reaches `router`. Both
// must outlive the context.
void register_app_scheme(WebKitWebContext* context, std::span<const EmbeddedFile> files,
                         BridgeRouter& router);

}  // namespace kitbench::linux_shell
