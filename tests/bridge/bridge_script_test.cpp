#include "bridge/bridge_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/permission_grant.h"
#include "test_support.h"

namespace kitbench::bridge {
namespace {

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST(BridgeScript, LinuxCallsItsSchemeAndTakesEventsThroughTheDeliverFunction) {
  const std::string script = bridge_script(kAppOrigin, EventChannel::kDeliverFunction);
  EXPECT_TRUE(contains(script, "const endpoint = \"kitbench://app/__bridge/invoke/\";"));
  EXPECT_TRUE(contains(script, "'__KITBENCH_DELIVER__', fixed(deliver)"));
  EXPECT_FALSE(contains(script, "chrome.webview"));
  EXPECT_FALSE(contains(script, "/*")) << "a marker was left in the script";
  // What the host calls must name the function the script defines.
  EXPECT_TRUE(contains(std::string(event_delivery_function()), "window.__KITBENCH_DELIVER__("));
}

TEST(BridgeScript, WindowsCallsItsVirtualHostAndTakesEventsAsWebMessages) {
  const std::string script =
      bridge_script("https://app.kitbench.example", EventChannel::kWebMessages);
  EXPECT_TRUE(
      contains(script, "const endpoint = \"https://app.kitbench.example/__bridge/invoke/\";"));
  EXPECT_TRUE(contains(script, "window.chrome.webview"));
  EXPECT_FALSE(contains(script, "__KITBENCH_DELIVER__"));
  EXPECT_FALSE(contains(script, "/*")) << "a marker was left in the script";
}

#ifndef _WIN32
// A window with a fake fetch that records each request and answers the one named "fail" with a
// refusal, then what the page sees through the script.
constexpr const char* kFakePage = R"JS(
const requests = [];
globalThis.window = globalThis;
window.top = window;
window.fetch = async (url, init) => {
  requests.push({ url, method: init.method, headers: init.headers, body: init.body });
  const failed = url.endsWith('/fail');
  return { ok: !failed, headers: { get: () => null },
           text: async () => (failed ? 'refused: no such thing' : '{"answer":[1,"二"]}') };
};
globalThis.document = { addEventListener: () => {}, baseURI: 'kitbench://app/index.html' };
)JS";

constexpr const char* kPageScript = R"JS(
(async () => {
  const bridge = window.__KITBENCH__;
  const seen = { frozen: Object.isFrozen(bridge), events: [] };
  seen.value = await bridge.invoke('get_settings', { path: '/数据 "x"' });
  try { await bridge.invoke('fail'); } catch (error) { seen.failure = error; }
  await bridge.listen('scan-progress', (payload) => seen.events.push(payload));
  window.__KITBENCH_DELIVER__('scan-progress', '{"files":5000}');
  window.__KITBENCH_DELIVER__('other', '1');
  seen.requests = requests;
  console.log(JSON.stringify(seen));
})();
)JS";

// A WebView2-like window: chrome.webview carries web messages, and the host answers a call sent
// as one on a later turn (a refusal for "fail"). The fetch behaves as `mode` says: "ok" answers,
// "bare" refuses as a host that got no Origin or Referer, "foreign" refuses a foreign caller,
// "throws" fails the request; "fail" is always refused.
constexpr const char* kFakeWebView = R"JS(
const requests = [];
const posted = [];
const heard = [];
globalThis.window = globalThis;
window.top = window;
globalThis.document = { addEventListener: () => {}, baseURI: 'https://app.kitbench.example/' };
window.chrome = { webview: {
  addEventListener: (type, handler) => { if (type === 'message') heard.push(handler); },
  postMessage: (data) => {
    posted.push(data);
    const reply = data.op === 'fail'
      ? { kitbenchReply: data.kitbenchCall, status: 403, body: 'refused: no such thing' }
      : { kitbenchReply: data.kitbenchCall, status: 200,
          body: '{"via":"message","args":' + data.args + '}' };
    setTimeout(() => heard.forEach((handler) => handler({ data: reply })), 0);
  },
} };
const refusal = (text, fallback) => ({ ok: false, status: 403, text: async () => text,
  headers: { get: (name) => (fallback && name === 'X-Kitbench-Bridge-Fallback' ? 'messages' : null) } });
window.fetch = async (url) => {
  requests.push(url);
  if (mode === 'throws') throw new TypeError('Failed to fetch');
  if (mode === 'bare') return refusal('refused: caller "unknown"', true);
  if (mode === 'foreign' || url.endsWith('/fail')) return refusal('refused: by fetch', false);
  return { ok: true, status: 200, headers: { get: () => null }, text: async () => '{"via":"fetch"}' };
};
)JS";

constexpr const char* kWebViewPageScript = R"JS(
(async () => {
  const bridge = window.__KITBENCH__;
  const seen = { events: [] };
  await bridge.listen('scan-progress', (payload) => seen.events.push(payload));
  const attempt = (op, args) => bridge.invoke(op, args).catch((error) => 'threw: ' + error);
  seen.first = await attempt('get_settings', { a: 1 });
  seen.second = await attempt('list_snippets');
  seen.failure = await attempt('fail');
  heard.forEach((handler) => handler({ data: { event: 'scan-progress', payload: { files: 3 } } }));
  heard.forEach((handler) => handler({ data: { kitbenchReply: 99, status: 200, body: '1' } }));
  seen.requests = requests.length;
  seen.posted = posted.map((call) => [call.kitbenchCall, call.op, call.args]);
  console.log(JSON.stringify(seen));
})();
)JS";

// What node printed running `script`; nullopt when node cannot be run here.
std::optional<std::string> run_in_node(const std::string& script) {
  testing::TempFolder temp;
  testing::write_file(temp / "page.js", script);
  const std::string command = "node '" + (temp / "page.js").string() + "' 2>&1";
  FILE* node = ::popen(command.c_str(), "r");
  if (!node) return std::nullopt;
  std::string output;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, node)) output.append(buffer, n);
  if (::pclose(node) != 0) return std::nullopt;
  return output;
}
#endif

// The script itself, run by a JavaScript engine (node) against a fake fetch: the request it
// makes, and what the page receives.
TEST(BridgeScript, ItsCallsCarryTheBridgeHeaderAndItsAnswersReachThePage) {
#ifdef _WIN32
  GTEST_SKIP() << "run by the Linux build, where node is at hand";
#else
  const auto output =
      run_in_node(std::string(kFakePage) +
                  bridge_script(kAppOrigin, EventChannel::kDeliverFunction) + kPageScript);
  if (!output) KITBENCH_CANNOT_RUN_HERE("node cannot be run here");
  const auto seen = nlohmann::json::parse(*output, nullptr, false);
  ASSERT_TRUE(seen.is_object()) << *output;
  EXPECT_EQ(seen["frozen"], true);
  EXPECT_EQ(seen["value"], nlohmann::json::parse(R"({"answer":[1,"二"]})"));
  EXPECT_EQ(seen["failure"], "refused: no such thing");
  EXPECT_EQ(seen["events"], nlohmann::json::parse(R"([{"files":5000}])"));
  ASSERT_EQ(seen["requests"].size(), 2U) << *output;
  const auto& first = seen["requests"][0];
  EXPECT_EQ(first["url"], "kitbench://app/__bridge/invoke/get_settings");
  EXPECT_EQ(first["method"], "POST");
  EXPECT_EQ(first["headers"]["X-Kitbench-Bridge"], "1");
  EXPECT_FALSE(first["headers"].contains("X-Kitbench-Handover")) << "no reader, no hand-over";
  EXPECT_EQ(first["body"], R"({"path":"/数据 \"x\""})");
  EXPECT_EQ(seen["requests"][1]["url"], "kitbench://app/__bridge/invoke/fail");
#endif
}

// The WebView2 script: calls go by fetch while the host can check them, and as web messages
// from the first call it could not (no Origin or Referer) or that failed; events come as web
// messages either way.
TEST(BridgeScript, FallsBackToWebMessagesWhenTheHostCannotTellTheCaller) {
#ifdef _WIN32
  GTEST_SKIP() << "run by the Linux build, where node is at hand";
#else
  const auto by_message = nlohmann::json::parse(R"({"via":"message","args":{"a":1}})");
  const auto via_messages = nlohmann::json::parse(
      R"([[1,"get_settings","{\"a\":1}"],[2,"list_snippets","{}"],[3,"fail","{}"]])");
  struct Case {
    const char* mode;
    nlohmann::json first;
    int requests;
    nlohmann::json posted;
    std::string failure;
  };
  const Case cases[] = {
      {"ok", {{"via", "fetch"}}, 3, nlohmann::json::array(), "threw: refused: by fetch"},
      {"foreign", "threw: refused: by fetch", 3, nlohmann::json::array(),
       "threw: refused: by fetch"},
      {"bare", by_message, 1, via_messages, "threw: refused: no such thing"},
      {"throws", by_message, 1, via_messages, "threw: refused: no such thing"},
  };
  for (const auto& c : cases) {
    const auto output =
        run_in_node("const mode = '" + std::string(c.mode) + "';\n" + kFakeWebView +
                    bridge_script("https://app.kitbench.example", EventChannel::kWebMessages) +
                    kWebViewPageScript);
    if (!output) KITBENCH_CANNOT_RUN_HERE("node cannot be run here");
    const auto seen = nlohmann::json::parse(*output, nullptr, false);
    ASSERT_TRUE(seen.is_object()) << c.mode << ": " << *output;
    EXPECT_EQ(seen["first"], c.first) << c.mode;
    EXPECT_EQ(seen["requests"], c.requests) << c.mode;
    EXPECT_EQ(seen["posted"], c.posted) << c.mode;
    EXPECT_EQ(seen["failure"], c.failure) << c.mode;
    EXPECT_EQ(seen["events"], nlohmann::json::parse(R"([{"files":3}])")) << c.mode;
  }
#endif
}

}  // namespace
}  // namespace kitbench::bridge
