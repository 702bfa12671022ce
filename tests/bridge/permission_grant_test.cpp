/*
 * Exercises the bridge's permission checks. granted_operation sorts an operation name into a
 * backend command or a host operation, or refuses it. is_app_uri recognises the app's own scheme
 * and host. check_caller combines the Origin header, the referrer and the page the view shows into
 * acceptance or a refusal message, and refusal_for_operation words the refusal for a name outside
 * the grant.
 */
#include "bridge/permission_grant.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace kitbench::bridge {
namespace {

TEST(PermissionGrant, SortsEveryGrantedOperationAndRefusesTheRest) {
  struct Case {
    std::string_view operation;
    // Empty when the name must be refused; otherwise the kind of operation it is granted as.
    std::optional<OperationKind> kind;
  };
  // Matching is exact, so a changed case, a trailing space, a bare prefix such as window. and any
  // name outside the list all come back empty.
  const Case cases[] = {
      {"list_snippets", OperationKind::kCommand},
      {"save_snippet", OperationKind::kCommand},
      {"delete_snippet", OperationKind::kCommand},
      {"snippet_used", OperationKind::kCommand},
      {"scan_directory", OperationKind::kCommand},
      {"stop_scan", OperationKind::kCommand},
      {"get_settings", OperationKind::kCommand},
      {"set_shortcut", OperationKind::kCommand},
      {"set_tool_order", OperationKind::kCommand},
      {"migrate_db", OperationKind::kCommand},
      {"window.minimize", OperationKind::kHost},
      {"window.toggleMaximize", OperationKind::kHost},
      {"window.close", OperationKind::kHost},
      {"window.startDragging", OperationKind::kHost},
      {"window.controls", OperationKind::kHost},
      {"dialog.pickFolder", OperationKind::kHost},
      {"opener.reveal", OperationKind::kHost},
      {"opener.openUrl", OperationKind::kHost},
      {"app.info", OperationKind::kHost},
      {"shortcut.registered", OperationKind::kHost},
      {"keyboard.hold", OperationKind::kHost},
      {"keyboard.release", OperationKind::kHost},
      {"", std::nullopt},
      {"List_Snippets", std::nullopt},
      {"list_snippets ", std::nullopt},
      {"window.", std::nullopt},
      {"fs.readFile", std::nullopt},
      {"shell.execute", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(granted_operation(c.operation), c.kind) << '"' << c.operation << '"';
  }
}

TEST(PermissionGrant, KnowsTheAppOriginOnlyAsItIsSpelled) {
  // Only the exact host app counts, followed by nothing or by a path, query or fragment; a longer
  // host, an upper-case host or the scheme text inside another URI is refused.
  const std::pair<std::string_view, bool> cases[] = {
      {"kitbench://app", true},
      {"kitbench://app/", true},
      {"kitbench://app/index.html", true},
      {"kitbench://app?x=1", true},
      {"kitbench://app#top", true},
      {"kitbench://apple/index.html", false},
      {"kitbench://app.evil.example/", false},
      {"kitbench://APP/", false},
      {"https://kitbench://app/", false},
      {"http://localhost/kitbench://app", false},
      {"", false},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(is_app_uri(uri), expected) << uri;
}

TEST(PermissionGrant, AcceptsOnlyCallsFromTheAppsOwnPage) {
  const std::string_view page = "kitbench://app/index.html";
  // An empty result means the call is accepted; a matching Origin suffices with no referrer at
  // all.
  EXPECT_EQ(check_caller("kitbench://app", std::nullopt, page), std::nullopt);
  // Same-origin calls come without an Origin header; the referrer stands in for it.
  EXPECT_EQ(check_caller(std::nullopt, "kitbench://app/index.html", page), std::nullopt);

  // Builds the refusal expected for a caller, quoted exactly as the header gave it.
  const auto refused = [](std::string_view caller) {
    return std::optional<std::string>(
        "refused: bridge calls are accepted only from the app's own pages (caller \"" +
        std::string(caller) + "\")");
  };
  EXPECT_EQ(check_caller("https://evil.example", "kitbench://app/index.html", page),
            refused("https://evil.example"));
  // With neither header there is nothing to judge, so the caller is named unknown.
  EXPECT_EQ(check_caller(std::nullopt, std::nullopt, page), refused("unknown"));
  EXPECT_EQ(check_caller(std::nullopt, "https://evil.example/kitbench://app", page),
            refused("https://evil.example/kitbench://app"));
  EXPECT_EQ(check_caller(std::nullopt, "kitbench://application/x", page),
            refused("kitbench://application/x"));
  // An origin header that is present but not ours is not rescued by an app referrer.
  EXPECT_EQ(check_caller("null", "kitbench://app/index.html", page), refused("null"));

  // The page is checked on its own: even an accepted origin is refused while the view shows a page
  // outside the app, and the message quotes that page.
  EXPECT_EQ(check_caller("kitbench://app", std::nullopt, "https://evil.example/"),
            std::optional<std::string>(
                "refused: the view does not show the app's own page (\"https://evil.example/\")"));
}

TEST(PermissionGrant, NamesTheRefusedOperation) {
  EXPECT_EQ(refusal_for_operation("fs.readFile"),
            "refused: operation \"fs.readFile\" is not in the permission grant");
}

}  // namespace
}  // namespace kitbench::bridge
