/*
 * Tests how the WebView host sorts what the page sends it. classify_request turns each intercepted
 * request into either a ServedAnswer (an embedded file, or an error status with a body) or an
 * AcceptedCall. classify_message turns each web message into an AcceptedMessage or a
 * RefusedMessage, and message_reply encodes the answer sent back under a call's id. Every request
 * and message carries the address the view currently shows as its last field, and the checks
 * compare it with the app's origin. Tests for is_page_uri, percent_decode and the runtime version
 * rule sit alongside.
 */
#include "platform/windows/webview/page_requests.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <variant>

#include "platform/windows/os/wide_text.h"
#include "platform/windows/webview/webview2_runtime.h"

namespace kitbench::host {
namespace {

// The literals keep their terminating zero, so each table entry passes the size minus one in both
// of its size fields.
constexpr unsigned char kIndex[] = "<!doctype html><title>k</title>";
constexpr unsigned char kScript[] = "console.log(1)";
// The entries are in ascending path order, with the script before the index page.
const std::array<bridge::EmbeddedFile, 2> kFiles{{
    {"/assets/index.js", kScript, sizeof kScript - 1, sizeof kScript - 1, false},
    {"/index.html", kIndex, sizeof kIndex - 1, sizeof kIndex - 1, false},
}};

// Prefix of the bridge endpoint; tests append the operation name, sometimes percent-escaped, as
// the last path segment.
constexpr std::string_view kInvoke = "https://app.kitbench.example/__bridge/invoke/";
// The page the view shows in the normal case; it is passed as the final field so the checks can
// tell whether the view has moved elsewhere.
constexpr std::string_view kPage = "https://app.kitbench.example/index.html";

// Builds a call that passes every check: POST, the app origin as the Origin header, no referrer,
// the bridge header set to "1" and the view on the app's page. Other tests change one field to
// trigger a single refusal.
PageRequest bridge_call(std::string_view uri) {
  return PageRequest{uri, "POST", "https://app.kitbench.example", std::nullopt, "1", kPage};
}

TEST(PageRequests, ServesEmbeddedFilesWithTheirTypes) {
  struct Case {
    std::string uri;
    std::string type;
    std::string body;
  };
  // The root path is expected to give the index page, and the query and fragment are ignored, so
  // "?v=2#x" still finds the script.
  const Case cases[] = {
      {"https://app.kitbench.example/index.html", "text/html; charset=utf-8",
       std::string(reinterpret_cast<const char*>(kIndex))},
      {"https://app.kitbench.example/", "text/html; charset=utf-8",
       std::string(reinterpret_cast<const char*>(kIndex))},
      {"https://app.kitbench.example/assets/index.js?v=2#x", "text/javascript; charset=utf-8",
       std::string(reinterpret_cast<const char*>(kScript))},
  };
  for (const auto& c : cases) {
    // No origin, referrer or bridge header is given, because plain file loads are served without
    // them.
    const auto outcome = classify_request({c.uri, "GET", {}, {}, {}, kPage}, kFiles);
    // get_if rather than get, so a wrong alternative fails the ASSERT with the URI printed instead
    // of throwing.
    const auto* served = std::get_if<ServedAnswer>(&outcome);
    ASSERT_NE(served, nullptr) << c.uri;
    EXPECT_EQ(served->status, 200) << c.uri;
    EXPECT_EQ(served->content_type, c.type) << c.uri;
    // Building the expected string from the char array stops at its zero, which matches the sizes
    // in kFiles.
    EXPECT_EQ(served->body, c.body) << c.uri;
  }
}

TEST(PageRequests, AnswersMissingFilesAndOtherMethodsWithErrors) {
  // A path absent from the table gives 404.
  const auto missing =
      classify_request({"https://app.kitbench.example/nope.js", "GET", {}, {}, {}, kPage}, kFiles);
  EXPECT_EQ(std::get<ServedAnswer>(missing).status, 404);
  // An existing file requested with POST gives 405, not the file.
  const auto posted = classify_request(
      {"https://app.kitbench.example/index.html", "POST", {}, {}, {}, kPage}, kFiles);
  EXPECT_EQ(std::get<ServedAnswer>(posted).status, 405);
  // A host other than the app's is answered with 404 and is not passed through.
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
  // %5F decodes to an underscore, so the second case names the same command as the first; names
  // with a dot are expected as host operations and the others as commands.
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
  // reset() leaves the field empty, the same as a request that never carried an Origin header.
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
    bool use_messages = false;
  };
  // Each case breaks one condition of bridge_call. The messages quote the caller when it is known
  // and say "unknown" when neither Origin nor Referer is present.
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
      // Only this refusal sends the page to the web-message path, which checks the sender.
      {"no origin or referrer",
       {uri, "POST", std::nullopt, std::nullopt, "1", kPage},
       403,
       "refused: bridge calls are accepted only from the app's own pages (caller \"unknown\")",
       true},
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
    // starts_with lets some cases pin the quoted caller while others check only the fixed wording.
    EXPECT_TRUE(served->body.starts_with(c.message_start)) << c.what << ": " << served->body;
    EXPECT_EQ(served->use_messages, c.use_messages) << c.what;
  }
}

TEST(PageRequests, AcceptsMessageCallsOnlyFromThePage) {
  // The arguments travel as a JSON string inside the message, so they are escaped here and come
  // back unescaped in args_json.
  const std::string call = R"({"kitbenchCall":7,"op":"get_settings","args":"{\"a\":1}"})";
  // Message fields in order: the JSON text, the sender's address and the page the view shows.
  const auto accepted = classify_message({call, kPage, kPage});
  const auto* message = std::get_if<AcceptedMessage>(&accepted);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->id, 7u);
  EXPECT_EQ(message->kind, bridge::OperationKind::kCommand);
  EXPECT_EQ(message->operation, "get_settings");
  EXPECT_EQ(message->args_json, R"({"a":1})");

  struct Case {
    const char* what;
    std::string json;
    std::string source;
    std::string page;
    // Set only when the id could be read from a well-formed call, so the refusal can be answered;
    // ignored messages carry no id.
    std::optional<std::uint64_t> reply_to;
    std::string reason_start;
  };
  // A negative id or text that is not JSON is ignored with no reply id, while a call with object
  // arguments or an operation outside the grant is refused under its id, 3 or 4.
  const Case cases[] = {
      {"another document", call, "https://evil.example/", std::string(kPage), std::nullopt,
       "refused: bridge calls are accepted only from the app's own pages (caller "
       "\"https://evil.example/\")"},
      {"a look-alike host", call, "https://app.kitbench.example.evil.com/", std::string(kPage),
       std::nullopt, "refused: bridge calls are accepted only from the app's own pages"},
      {"the view left the page", call, std::string(kPage), "https://evil.example/", std::nullopt,
       "refused: the view does not show the app's own page"},
      {"no call", R"({"event":"x"})", std::string(kPage), std::string(kPage), std::nullopt,
       "ignored: a web message that is no bridge call"},
      {"a negative id", R"({"kitbenchCall":-1,"op":"get_settings","args":"{}"})",
       std::string(kPage), std::string(kPage), std::nullopt, "ignored:"},
      {"not JSON", "{", std::string(kPage), std::string(kPage), std::nullopt, "ignored:"},
      {"arguments not as text", R"({"kitbenchCall":3,"op":"get_settings","args":{}})",
       std::string(kPage), std::string(kPage), 3u,
       "refused: a bridge call needs an operation and its arguments"},
      {"outside the grant", R"({"kitbenchCall":4,"op":"window.show","args":"{}"})",
       std::string(kPage), std::string(kPage), 4u,
       "refused: operation \"window.show\" is not in the permission grant"},
  };
  for (const auto& c : cases) {
    const auto outcome = classify_message({c.json, c.source, c.page});
    const auto* refused = std::get_if<RefusedMessage>(&outcome);
    ASSERT_NE(refused, nullptr) << c.what;
    EXPECT_EQ(refused->reply_to, c.reply_to) << c.what;
    EXPECT_TRUE(refused->reason.starts_with(c.reason_start)) << c.what << ": " << refused->reason;
  }
}

TEST(PageRequests, RepliesToMessageCallsUnderTheirId) {
  EXPECT_EQ(message_reply(12, 200, R"({"a":"\u4e2d"})"),
            R"({"kitbenchReply":12,"status":200,"body":"{\"a\":\"\\u4e2d\"}"})");
  EXPECT_EQ(message_reply(1, 500, "bad \"x\""),
            R"({"kitbenchReply":1,"status":500,"body":"bad \"x\""})");
}

TEST(PageRequests, RefusesOperationsOutsideTheGrant) {
  struct Case {
    std::string operation;
    std::string shown;
  };
  // Operation names are matched with letter case, and an escape that cannot be decoded (%zz) is
  // reported with an empty name.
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
  // Only https with the exact app host matches. The host must end at the string's end or at '/',
  // '?' or '#', so a longer host, another scheme, a custom scheme or an empty string fails.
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

TEST(WebView2Runtime, NeedsVersion86_0_616OrLater) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"86.0.616.0", true},   {L"120.0.2210.91", true},
      {L"86.1.0.0", true},     {L"87.0.0.0", true},
      {L"86.0.615.99", false}, {L"85.0.564.40", false},
      {L"0.0.0.0", false},     {L"", false},
      {L"86.0.616", false},    {L"86.0.616.0.1", false},
      {L"86.x.616.0", false},  {L"-86.0.616.0", false},
  };
  for (const auto& [version, expected] : cases) {
    // The wide version text goes through win32::narrow so gtest can print it on failure.
    EXPECT_EQ(runtime_version_supported(version), expected) << win32::narrow(version);
  }
}

TEST(PageRequests, DecodesPercentEscapes) {
  // Hex digits decode in either letter case, and escapes yield raw bytes, so three escapes form
  // one UTF-8 sequence; a '%' without two hex digits makes the whole decode return nullopt.
  EXPECT_EQ(percent_decode("a%2Eb%2e"), "a.b.");
  EXPECT_EQ(percent_decode("plain"), "plain");
  EXPECT_EQ(percent_decode("%E4%B8%AD"), "\xE4\xB8\xAD");
  EXPECT_EQ(percent_decode("%"), std::nullopt);
  EXPECT_EQ(percent_decode("%4"), std::nullopt);
  EXPECT_EQ(percent_decode("%g0"), std::nullopt);
}

}  // namespace
}  // namespace kitbench::host
