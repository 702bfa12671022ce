#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge_operations.h"

namespace kitbench::bridge {

// The app's own origin: the embedded page files are served under it and nothing else is.
inline constexpr std::string_view kAppScheme = "kitbench";
inline constexpr std::string_view kAppOrigin = "kitbench://app";
inline constexpr std::string_view kStartPage = "kitbench://app/index.html";
// Path prefix of the bridge's command endpoint; the operation name follows it.
inline constexpr std::string_view kInvokePath = "/__bridge/invoke/";
// The request header the injected bridge script puts on its calls (value "1"). Only a script's
// fetch can set it: a navigation, a form or a beacon to the endpoint never carries it.
inline constexpr std::string_view kBridgeHeader = "X-Kitbench-Bridge";

// How a granted operation is carried out: the back-end commands go to the command workers,
// the host's own operations run on the main thread.
std::optional<OperationKind> granted_operation(std::string_view operation);

// True for an address under `app_origin` (scheme and host compared exactly).
bool is_uri_under(std::string_view uri, std::string_view app_origin);
// True for an address under the app's own origin on Linux.
bool is_app_uri(std::string_view uri);

// nullopt when a bridge call may proceed; otherwise the refusal text shown to the caller.
// The engine sends an Origin header only on cross-origin requests, so a call must either carry
// the app's origin or, without one, name an app page as its referrer. `page_uri` is the address
// of the document the sending view shows; `app_origin` is the origin the host serves the page
// under.
std::optional<std::string> check_caller(std::optional<std::string_view> origin,
                                        std::optional<std::string_view> referrer,
                                        std::string_view page_uri,
                                        std::string_view app_origin = kAppOrigin);

// The refusal text for an operation outside the grant.
std::string refusal_for_operation(std::string_view operation);

}  // namespace kitbench::bridge
