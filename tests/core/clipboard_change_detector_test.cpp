/*
 * Checks which clipboard reads the change detector broadcasts and what it reports as its latest
 * reading, along with the helpers that turn raw bytes into text, recognise a secret hint and
 * decide whether a copy is excluded. A read is sent only when its text differs from the text
 * remembered from the read before it. Blank texts replace the remembered text without being sent.
 * Secret reads and reads with no text change the latest reading but leave the remembered text in
 * place.
 */
#include "core/clipboard/clipboard_change_detector.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "core/clipboard/secret_hint.h"

namespace kitbench {
namespace {

// Feeds reads in order and answers which of them would be broadcast.
std::vector<std::string> broadcasts(const std::vector<std::string>& reads) {
  // A fresh detector for every call, so each list of reads starts with no remembered text.
  ClipboardChangeDetector detector;
  std::vector<std::string> sent;
  for (const std::string& text : reads) {
    // observe compares each text with the one remembered before it, so the order of `reads`
    // decides what is collected.
    if (detector.observe(text)) sent.push_back(text);
  }
  return sent;
}

using Texts = std::vector<std::string>;

TEST(ClipboardChanges, SameTextTwiceIsOneEvent) {
  EXPECT_EQ(broadcasts({"abc", "abc"}), Texts{"abc"});
  // Worked: "abc" is sent, "def" differs and is sent, then "abc" differs from "def" and is sent
  // again; only the previous text counts.
  EXPECT_EQ(broadcasts({"abc", "def", "abc"}), (Texts{"abc", "def", "abc"}));
}

TEST(ClipboardChanges, BlankTextsAreRememberedButNeverSent) {
  // The blank "  " replaces "abc" as the remembered text without being sent, so the following
  // "abc" counts as a change.
  EXPECT_EQ(broadcasts({"abc", "  ", "abc"}), (Texts{"abc", "abc"}));
  // Tab, newline, ideographic space, no-break space and line separator all count as white space,
  // so this text is blank.
  EXPECT_EQ(broadcasts({"\t\n\u3000\u00a0\u2028"}), Texts{});
  EXPECT_EQ(broadcasts({""}), Texts{});
}

TEST(ClipboardChanges, WholeTextsAreComparedUntrimmed) {
  // Texts are compared whole, so " abc " and "abc" are both sent even though they trim to the same
  // text.
  EXPECT_EQ(broadcasts({" abc ", "abc"}), (Texts{" abc ", "abc"}));
}

TEST(ClipboardChanges, ZeroWidthSpaceIsNotWhiteSpace) {
  // U+200B is not white space, so a text holding only it is not blank and is sent.
  EXPECT_EQ(broadcasts({"\u200b"}), Texts{"\u200b"});
}

TEST(ClipboardChanges, TheLatestReadingFollowsEveryReadAndKeepsNoSecret) {
  using Kind = ClipboardReading::Kind;
  ClipboardChangeDetector detector;
  // Before any read the latest reading is unread, which is distinct from an empty text.
  EXPECT_EQ(detector.latest().kind, Kind::kUnread);
  detector.observe("first");
  ASSERT_EQ(detector.latest().kind, Kind::kText);
  EXPECT_EQ(*detector.latest().text, "first");
  detector.observe_secret();
  EXPECT_EQ(detector.latest().kind, Kind::kSecret);
  EXPECT_EQ(detector.latest().text, nullptr) << "a secret read hands out no text";
  // observe_secret left "first" as the remembered text, so reading it again is not a change.
  EXPECT_FALSE(detector.observe("first")) << "the text before the secret is still remembered";
  EXPECT_EQ(*detector.latest().text, "first");
  detector.observe_no_text();
  EXPECT_EQ(detector.latest().kind, Kind::kNoText);
  EXPECT_EQ(detector.latest().text, nullptr);
  // A blank text becomes the latest reading even though it is never broadcast.
  detector.observe("  ");
  ASSERT_EQ(detector.latest().kind, Kind::kText);
  EXPECT_EQ(*detector.latest().text, "  ") << "a blank text is what the clipboard holds";
}

TEST(ClipboardRead, CutsAtTheFirstNulAndRejectsInvalidUtf8) {
  EXPECT_EQ(clipboard_text_from_bytes(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(clipboard_text_from_bytes("中文"), "中文");
  EXPECT_EQ(clipboard_text_from_bytes("a\xFF"), std::nullopt);
  // The text is cut at the first NUL before the UTF-8 check, so the invalid 0xFF after the NUL
  // does not cause a rejection.
  EXPECT_EQ(clipboard_text_from_bytes(std::string("ok\0\xFF", 4)), "ok");
}

TEST(SecretHint, OnlyTheWordSecretMarksASecretLineEndsAndNulsAside) {
  using namespace std::string_view_literals;
  // Only the exact lowercase word counts, optionally followed by line ends and then NULs; a NUL or
  // space before it, other case or extra letters do not.
  const std::pair<std::string_view, bool> cases[] = {
      {"secret"sv, true},       {"secret\n"sv, true}, {"secret\r\n"sv, true}, {"secret\0"sv, true},
      {"secret\n\0\0"sv, true}, {""sv, false},        {"public"sv, false},    {"Secret"sv, false},
      {"secret "sv, false},     {" secret"sv, false}, {"secrets"sv, false},   {"\0secret"sv, false},
      {"not secret"sv, false},
  };
  for (const auto& [value, secret] : cases) {
    EXPECT_EQ(is_secret_hint(value), secret) << '"' << std::string(value) << '"';
  }
}

TEST(ClipboardMarks, ACopyKeptFromHistoryOrCloudOrMonitorsIsExcluded) {
  // `absent` has no value, while `zero`, `one` and `unreadable` are present with 0, with 1, or
  // with no value that could be read.
  const ClipboardMark absent{};
  const ClipboardMark zero{true, 0u};
  const ClipboardMark one{true, 1u};
  const ClipboardMark unreadable{true, std::nullopt};
  // The first mark excludes whenever it is present, whatever its value; the second and third
  // exclude only when present with 0 or an unreadable value.
  const struct {
    ClipboardMarks marks;
    bool excluded;
  } cases[] = {
      {{absent, absent, absent}, false},
      {{absent, one, one}, false},
      {{{true, std::nullopt}, absent, absent}, true},  // the exclusion needs no content
      {{{true, 1u}, one, one}, true},
      {{absent, zero, absent}, true},
      {{absent, absent, zero}, true},
      {{absent, one, zero}, true},
      {{absent, unreadable, absent}, true},
      {{absent, absent, unreadable}, true},
      {{absent, {true, 2u}, absent}, false},  // any value but 0 allows
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The index names the failing case, because the marks have no printable form.
    EXPECT_EQ(is_excluded_copy(cases[i].marks), cases[i].excluded) << "case " << i;
  }
}

}  // namespace
}  // namespace kitbench
