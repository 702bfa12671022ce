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

}  // namespace
}  // namespace kitbench::bridge
