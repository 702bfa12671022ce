/*
 * Decides whether a bridge call may proceed. An operation is granted only when the operation table
 * lists it. A caller passes only when it comes from the app's origin and the sending view shows
 * one of the app's pages. Refusals come back as text meant for the caller.
 */
#include "bridge/permission_grant.h"

namespace kitbench::bridge {

std::optional<OperationKind> granted_operation(std::string_view operation) {
  const BridgeOperation* row = find_operation(operation);
  if (!row) return std::nullopt;
  return row->kind;
}

bool is_uri_under(std::string_view uri, std::string_view app_origin) {
  if (!uri.starts_with(app_origin)) return false;
  const auto rest = uri.substr(app_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_app_uri(std::string_view uri) {
  return is_uri_under(uri, kAppOrigin);
}

std::optional<std::string> check_caller(std::optional<std::string_view> origin,
                                        std::optional<std::string_view> referrer,
                                        std::string_view page_uri, std::string_view app_origin) {
  // When an Origin header is present, it alone decides and must equal the app origin exactly; only
  // without one does the referrer count.
  const bool own_origin =
      origin ? *origin == app_origin : referrer && is_uri_under(*referrer, app_origin);
  if (!own_origin) {
    const auto caller = origin ? *origin : referrer.value_or("unknown");
    return "refused: bridge calls are accepted only from the app's own pages (caller \"" +
           std::string(caller) + "\")";
  }
  if (!is_uri_under(page_uri, app_origin)) {
    return "refused: the view does not show the app's own page (\"" + std::string(page_uri) + "\")";
  }
  return std::nullopt;
}

std::string refusal_for_operation(std::string_view operation) {
  return "refused: operation \"" + std::string(operation) + "\" is not in the permission grant";
}

}  // namespace kitbench::bridge
