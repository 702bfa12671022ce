#include "platform/windows/webview/page_requests.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <variant>

namespace kitbench::host {
namespace {

constexpr unsigned char kIndex[] = "<!doctype html><title>k</title>";
constexpr unsigned char kScript[] = "console.log(1)";
const std::array<bridge::EmbeddedFile, 2> kFiles{{
    {"/assets/index.js", kScript, sizeof kScript - 1, sizeof kScript - 1, false},
    {"/index.html", kIndex, sizeof kIndex - 1, sizeof kIndex - 1, false},
}};

constexpr std::string_view kInvoke = "https://app.kitbench.example/__bridge/invoke/";
constexpr std::string_view kPage = "https://app.kitbench.example/index.html";

PageRequest bridge_call(std::string_view uri) {
  return PageRequest{uri, "POST", "https://app.kitbench.example", std::nullopt, "1", kPage};
}

TEST(PageRequests, ServesEmbeddedFilesWithTheirTypes) {
  struct Case {
    std::string uri;
    std::string type;
    std::string body;
  };
  const Case cases[] = {
      {"https://app.kitbench.example/index.html", "text/html; charset=utf-8",
       std::string(reinterpret_cast<const char*>(kIndex))},
      {"https://app.kitbench.example/", "text/html; charset=utf-8",
       std::string(reinterpret_cast<const char*>(kIndex))},
      {"https://app.kitbench.example/assets/index.js?v=2#x", "text/javascript; charset=utf-8",
       std::string(reinterpret_cast<const char*>(kScript))},
  };
  for (const auto& c : cases) {
    const auto outcome = classify_request({c.uri, "GET", {}, {}, {}, kPage}, kFiles);
    const auto* served = std::get_if<ServedAnswer>(&outcome);
    ASSERT_NE(served, nullptr) << c.uri;
    EXPECT_EQ(served->status, 200) << c.uri;
    EXPECT_EQ(served->content_type, c.type) << c.uri;
    EXPECT_EQ(served->body, c.body) << c.uri;
  }
}

TEST(PageRequests, AnswersMissingFilesAndOtherMethodsWithErrors) {
  const auto missing =
      classify_request({"https://app.kitbench.example/nope.js", "GET", {}, {}, {}, kPage}, kFiles);
  EXPECT_EQ(std::get<ServedAnswer>(missing).status, 404);
  const auto posted = classify_request(
      {"https://app.kitbench.example/index.html", "POST", {}, {}, {}, kPage}, kFiles);
  EXPECT_EQ(std::get<ServedAnswer>(posted).status, 405);
  const auto foreign =
      classify_request({"https://elsewhere.example/index.html", "GET", {}, {}, {}, kPage}, kFiles);
  EXPECT_EQ(std::get<ServedAnswer>(foreign).status, 404);
}

TEST(PageRequests, AcceptsGrantedCallsFromThePage) {
  struct Case {
    std::string operation;
    bridge::OperationKind kind;
    std::string expected;
  };
  const Case cases[] = {
      {"get_settings", bridge::OperationKind::kCommand, "get_settings"},
      {"get%5Fsettings", bridge::OperationKind::kCommand, "get_settings"},
      {"window.minimize", bridge::OperationKind::kHost, "window.minimize"},
      {"opener.openUrl", bridge::OperationKind::kHost, "opener.openUrl"},
  };
  for (const auto& c : cases) {
    const std::string uri = std::string(kInvoke) + c.operation;
    const auto outcome = classify_request(bridge_call(uri), kFiles);
    const auto* call = std::get_if<AcceptedCall>(&outcome);
    ASSERT_NE(call, nullptr) << c.operation;
    EXPECT_EQ(call->operation, c.expected);
    EXPECT_EQ(call->kind, c.kind);
  }
  // Without an Origin header (a same-origin fetch), the referrer must be an app page.
  const std::string list_uri = std::string(kInvoke) + "list_snippets";
  PageRequest same_origin = bridge_call(list_uri);
  same_origin.origin.reset();
  same_origin.referrer = "https://app.kitbench.example/index.html";
  EXPECT_TRUE(std::holds_alternative<AcceptedCall>(classify_request(same_origin, kFiles)));
}

TEST(PageRequests, RefusesCallsFromAnywhereElse) {
  const std::string uri = std::string(kInvoke) + "get_settings";
  struct Case {
    const char* what;
    PageRequest request;
    int status;
    std::string message_start;
  };
  const Case cases[] = {
      {"foreign origin",
       {uri, "POST", "https://evil.example", std::nullopt, "1", kPage},
       403,
       "refused: bridge calls are accepted only from the app's own pages (caller "
       "\"https://evil.example\")"},
      {"look-alike origin",
       {uri, "POST", "https://app.kitbench.example.evil.com", std::nullopt, "1", kPage},
       403,
       "refused: bridge calls are accepted only from the app's own pages"},
      {"foreign referrer",
       {uri, "POST", std::nullopt, "https://evil.example/x", "1", kPage},
       403,
       "refused: bridge calls are accepted only from the app's own pages"},
      {"no origin or referrer",
       {uri, "POST", std::nullopt, std::nullopt, "1", kPage},
       403,
       "refused: bridge calls are accepted only from the app's own pages (caller \"unknown\")"},
      {"view left the page",
       {uri, "POST", "https://app.kitbench.example", std::nullopt, "1", "https://evil.example/"},
       403,
       "refused: the view does not show the app's own page"},
      {"no bridge header",
       {uri, "POST", "https://app.kitbench.example", std::nullopt, std::nullopt, kPage},
       403,
       "refused: bridge calls are made only by the page's bridge script"},
      {"wrong bridge header",
       {uri, "POST", "https://app.kitbench.example", std::nullopt, "0", kPage},
       403,
       "refused: bridge calls are made only by the page's bridge script"},
      {"not a POST",
       {uri, "GET", "https://app.kitbench.example", std::nullopt, "1", kPage},
       405,
       "refused: bridge calls must be POST requests"},
  };
  for (const auto& c : cases) {
    const auto outcome = classify_request(c.request, kFiles);
    const auto* served = std::get_if<ServedAnswer>(&outcome);
    ASSERT_NE(served, nullptr) << c.what;
    EXPECT_EQ(served->status, c.status) << c.what;
    EXPECT_TRUE(served->body.starts_with(c.message_start)) << c.what << ": " << served->body;
  }
}

TEST(PageRequests, RefusesOperationsOutsideTheGrant) {
  struct Case {
    std::string operation;
    std::string shown;
  };
  const Case cases[] = {
      {"Get_Settings", "Get_Settings"},  // letter case matters
      {"window.show", "window.show"},
      {"%zz", ""},
  };
  for (const auto& c : cases) {
    const std::string uri = std::string(kInvoke) + c.operation;
    const auto outcome = classify_request(bridge_call(uri), kFiles);
    const auto& served = std::get<ServedAnswer>(outcome);
    EXPECT_EQ(served.status, 403) << c.operation;
    EXPECT_EQ(served.body, "refused: operation \"" + c.shown + "\" is not in the permission grant");
  }
}

TEST(PageRequests, KnowsThePageOrigin) {
  const std::pair<const char*, bool> cases[] = {
      {"https://app.kitbench.example", true},
      {"https://app.kitbench.example/index.html", true},
      {"https://app.kitbench.example?x", true},
      {"https://app.kitbench.example#x", true},
      {"https://app.kitbench.example.evil.com/", false},
      {"https://app.kitbench.examplex/", false},
      {"http://app.kitbench.example/", false},
      {"kitbench://app/index.html", false},
      {"", false},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(is_page_uri(uri), expected) << uri;
}

TEST(PageRequests, DecodesPercentEscapes) {
  EXPECT_EQ(percent_decode("a%2Eb%2e"), "a.b.");
  EXPECT_EQ(percent_decode("plain"), "plain");
  EXPECT_EQ(percent_decode("%E4%B8%AD"), "\xE4\xB8\xAD");
  EXPECT_EQ(percent_decode("%"), std::nullopt);
  EXPECT_EQ(percent_decode("%4"), std::nullopt);
  EXPECT_EQ(percent_decode("%g0"), std::nullopt);
}

}  // namespace
}  // namespace kitbench::host
