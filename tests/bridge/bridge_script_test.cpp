#include "bridge/bridge_script.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/permission_grant.h"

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

}  // namespace
}  // namespace kitbench::bridge
