/*
 * Checks the shortcut notation functions through table-driven cases. parse_shortcut yields either
 * a KeyCombination or an error string. lone_key_refusal yields an optional refusal message, and
 * describe renders a combination back to text. The accepted cases pin down case folding, spaces
 * around '+', alias names and repeated modifiers. The rejected cases pin down the exact message
 * for each kind of failure.
 */
#include "core/shortcut/shortcut_notation.h"

#include <gtest/gtest.h>

namespace kitbench {
namespace {

struct Accepted {
  const char* notation;
  // The expected result after normalization: modifier flags plus the lower-cased canonical key
  // name, so "ArrowLeft" expects "left" and "KeyQ" expects "q".
  KeyCombination combination;
};

class AcceptedNotation : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedNotation, Parses) {
  const auto result = parse_shortcut(GetParam().notation);
  // The streamed message is only built when the assertion fails, which is exactly when result
  // holds the error string, so std::get reads the alternative that is present.
  ASSERT_TRUE(std::holds_alternative<KeyCombination>(result))
      << GetParam().notation << ": " << std::get<std::string>(result);
  EXPECT_EQ(std::get<KeyCombination>(result), GetParam().combination);
}

// "shift+shift" shows a repeated modifier is accepted and just sets its flag. "cmdorctrl" and
// "control" map to ctrl, "option" to alt, and "command" to super.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedNotation,
    ::testing::Values(Accepted{"alt+shift+s", {.alt = true, .shift = true, .key = "s"}},
                      Accepted{"alt+shift+space", {.alt = true, .shift = true, .key = "space"}},
                      Accepted{"Ctrl + Alt + K", {.ctrl = true, .alt = true, .key = "k"}},
                      Accepted{"f5", {.key = "f5"}}, Accepted{"F12", {.key = "f12"}},
                      Accepted{"super+up", {.super = true, .key = "up"}},
                      Accepted{"cmdorctrl+option+7", {.ctrl = true, .alt = true, .key = "7"}},
                      Accepted{"shift+shift+ArrowLeft", {.shift = true, .key = "left"}},
                      Accepted{"command+control+KeyQ", {.ctrl = true, .super = true, .key = "q"}}));

struct Rejected {
  const char* notation;
  // Compared as a whole string, so any wording change in the parser's messages must be mirrored
  // here.
  const char* message;
};

class RejectedNotation : public ::testing::TestWithParam<Rejected> {};

TEST_P(RejectedNotation, ExplainsWhy) {
  const auto result = parse_shortcut(GetParam().notation);
  ASSERT_TRUE(std::holds_alternative<std::string>(result)) << GetParam().notation;
  EXPECT_EQ(std::get<std::string>(result), GetParam().message);
}

// A lone modifier such as "alt" is reported as an unrecognized key, while "alt+shift" gets the
// format error. " f5" keeps its leading space in the message, whereas " Hyper " inside a '+' list
// is reported trimmed. Function keys stop at f24, so "f25" fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedNotation,
    ::testing::Values(
        Rejected{"alt+shift",
                 "Invalid hotkey format: \"alt+shift\", an hotkey should have the modifiers "
                 "first and only one main key, for example: \"Shift + Alt + K\""},
        Rejected{"a+ctrl",
                 "Invalid hotkey format: \"a+ctrl\", an hotkey should have the modifiers first "
                 "and only one main key, for example: \"Shift + Alt + K\""},
        Rejected{"ctrl++", "Found empty token while parsing hotkey: ctrl++"},
        Rejected{"+a", "Found empty token while parsing hotkey: +a"},
        Rejected{"",
                 "Couldn't recognize \"\" as a valid key for hotkey, if you feel like it "
                 "should be, please report this key"},
        Rejected{" f5",
                 "Couldn't recognize \" f5\" as a valid key for hotkey, if you feel like "
                 "it should be, please report this key"},
        Rejected{"alt",
                 "Couldn't recognize \"alt\" as a valid key for hotkey, if you feel like "
                 "it should be, please report this key"},
        Rejected{"ctrl+ Hyper ",
                 "Couldn't recognize \"Hyper\" as a valid key for hotkey, if you "
                 "feel like it should be, please report this key"},
        Rejected{"f25",
                 "Couldn't recognize \"f25\" as a valid key for hotkey, if you feel like "
                 "it should be, please report this key"}));

struct LoneKey {
  const char* notation;
  // True when a refusal is expected: the notation parses cleanly but has no modifier and its key
  // is not a function key.
  bool refused;
};

class LoneKeyRefusal : public ::testing::TestWithParam<LoneKey> {};

TEST_P(LoneKeyRefusal, OnlyFunctionKeysStandAlone) {
  const auto refusal = lone_key_refusal(GetParam().notation);
  EXPECT_EQ(refusal.has_value(), GetParam().refused) << GetParam().notation;
  if (refusal) {
    // The expected refusal is a fixed prefix followed by the notation exactly as passed in, not
    // its normalized form, so "KeyQ" stays "KeyQ".
    EXPECT_EQ(*refusal,
              "快捷键注册失败：单独一个按键不能作为全局快捷键，否则所有程序都收不到这个键；请加上 "
              "Ctrl、Alt、Shift 或 Super（只有功能键可以单独使用）：" +
                  std::string(GetParam().notation));
  }
}

// Any modifier clears the refusal, as with "shift+7", and f1 through f24 stand alone without one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoneKeyRefusal,
    ::testing::Values(LoneKey{"s", true}, LoneKey{"S", true}, LoneKey{"7", true},
                      LoneKey{"space", true}, LoneKey{"Up", true}, LoneKey{"enter", true},
                      LoneKey{"comma", true}, LoneKey{"KeyQ", true}, LoneKey{"f1", false},
                      LoneKey{"F12", false}, LoneKey{"f24", false}, LoneKey{"super+s", false},
                      LoneKey{"shift+7", false}, LoneKey{"Ctrl + Alt + K", false},
                      // Malformed notations keep the parser's own description.
                      LoneKey{"alt+shift", false}, LoneKey{" s", false}, LoneKey{"s+", false},
                      LoneKey{"", false}));

TEST(DescribeCombination, NamesModifiersInOrder) {
  // Set modifiers print in the fixed order Ctrl, Alt, Shift, Super, joined by '+' without spaces.
  // The key name gets a capital first letter, so "space" becomes "Space".
  EXPECT_EQ(describe({.ctrl = true, .alt = true, .shift = true, .super = true, .key = "k"}),
            "Ctrl+Alt+Shift+Super+K");
  EXPECT_EQ(describe({.key = "space"}), "Space");
}

}  // namespace
}  // namespace kitbench
