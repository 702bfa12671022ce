/*
 * Decides which bridge calls are let through. An operation name is granted only when it appears in
 * one of two fixed lists, and the list it is found in says whether it is a command or a shell
 * operation. A caller is accepted only when its origin (or, lacking one, its referrer) and the
 * page the view shows both sit under the app's origin. A refusal comes back as a readable
 * sentence, not an error code.
 */
#include "shell/permission_grant.h"

#include <array>

namespace kitbench::shell {

namespace {

constexpr std::array<std::string_view, 10> kCommands{
    "list_snippets", "save_snippet", "delete_snippet", "snippet_used",   "scan_directory",
    "stop_scan",     "get_settings", "set_shortcut",   "set_tool_order", "migrate_db",
};

constexpr std::array<std::string_view, 11> kShellOperations{
    "window.minimize",     "window.toggleMaximize", "window.close",     "window.startDragging",
    "dialog.pickFolder",   "opener.reveal",         "opener.openUrl",   "app.info",
    "shortcut.registered", "keyboard.hold",         "keyboard.release",
};

// The comparison is exact and case-sensitive, so a name in another case or with a trailing space
// is not granted.
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
  for (auto candidate : names) {
    if (candidate == name) return true;
  }
  return false;
}

}  // namespace

// kCommands is searched first, so a name listed in both arrays would count as a command.
std::optional<OperationKind> granted_operation(std::string_view operation) {
  if (contains(kCommands, operation)) return OperationKind::kCommand;
  if (contains(kShellOperations, operation)) return OperationKind::kShell;
  return std::nullopt;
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
  // An origin, when present, must equal app_origin exactly, and the referrer is then ignored. Only
  // a call with no origin falls back to the referrer prefix test. With neither, the call is
  // refused.
  const bool own_origin =
      origin ? *origin == app_origin : referrer && is_uri_under(*referrer, app_origin);
  if (!own_origin) {
    // The refusal names the origin if there is one, else the referrer, else the word "unknown".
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

}  // namespace kitbench::shell
