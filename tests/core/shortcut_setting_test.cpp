/*
 * Checks how register_startup_shortcut picks a global shortcut, using FakeHotkeyService's taken
 * and held sets. It should take the configured combination when that is free and fall back to
 * kFallbackShortcut when it is taken. When both are taken it should hold nothing and return an
 * error with a fixed prefix.
 */
#include "core/shortcut/shortcut_setting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace kitbench {
namespace {

using testing::FakeHotkeyService;

// One start-up scenario: the combination read from the settings, the combinations other programs
// already own, what should be held afterwards, and whether an error is expected.
struct StartupCase {
  const char* name;
  std::string configured;
  std::set<std::string> taken;
  std::set<std::string> held;  // after start-up
  bool fails;
};

class StartupShortcut : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupShortcut, HoldsTheConfiguredCombinationOrElseTheFallback) {
  FakeHotkeyService hotkeys;
  hotkeys.taken = GetParam().taken;
  const MaybeError error = register_startup_shortcut(hotkeys, GetParam().configured);
  EXPECT_EQ(hotkeys.held, GetParam().held);
  EXPECT_EQ(error.has_value(), GetParam().fails);
  if (error) {
    // rfind from position 0 matches only at the start, so this checks that the message begins with
    // the prefix and allows any text after it.
    EXPECT_EQ(error->rfind("全局快捷键注册失败：配置值与降级组合均不可用: ", 0), 0u) << *error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupShortcut,
    ::testing::Values(
        StartupCase{"configured_free", "ctrl+alt+k", {}, {"ctrl+alt+k"}, false},
        StartupCase{"configured_taken", "ctrl+alt+k", {"ctrl+alt+k"}, {kFallbackShortcut}, false},
        StartupCase{"both_taken", "ctrl+alt+k", {"ctrl+alt+k", kFallbackShortcut}, {}, true}),
    [](const ::testing::TestParamInfo<StartupCase>& test) { return std::string(test.param.name); });

// A single key such as "s" is never registered; the only call made is for the fallback, and that
// call succeeds.
TEST(StartupShortcutLoneKey, IsNeverTakenFromOtherPrograms) {
  FakeHotkeyService hotkeys;
  EXPECT_FALSE(register_startup_shortcut(hotkeys, "s"));
  EXPECT_EQ(hotkeys.calls, std::vector<std::string>{"register " + std::string(kFallbackShortcut)});
}

}  // namespace
}  // namespace kitbench
