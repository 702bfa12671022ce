#include "core/text/ascii_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace kitbench {
namespace {

// The buffer is sized from the predicted length and filled with '?', so any byte the writer leaves
// unwritten remains visible in the result.
std::string rewritten(std::string_view utf8) {
  std::string out(ascii_json_length(utf8), '?');
  write_ascii_json(utf8, out.data());
  return out;
}

struct Case {
  const char* name;
  std::string utf8;
  std::string ascii;
};

class AsciiJson : public ::testing::TestWithParam<Case> {};

TEST_P(AsciiJson, EscapesEveryCharacterPastAscii) {
  EXPECT_EQ(ascii_json_length(GetParam().utf8), GetParam().ascii.size());
  EXPECT_EQ(rewritten(GetParam().utf8), GetParam().ascii);
}

// A cut-off multi-byte sequence yields a single replacement, whereas an encoded surrogate and each
// invalid lead byte yield one replacement per byte; the last lambda names each case after its name
// field.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsciiJson,
    ::testing::Values(
        Case{"empty", "", ""},
        Case{"ascii_left_alone", R"({"name":"a \"b\" \\ c","size":12})",
             R"({"name":"a \"b\" \\ c","size":12})"},
        Case{"two_byte", "\"caf\xC3\xA9\"", R"("caf\u00e9")"},
        Case{"three_byte", "\"\xE6\x95\xB0\xE6\x8D\xAE\"", R"("\u6570\u636e")"},
        Case{"four_byte_as_surrogate_pair", "\"\xF0\x9F\x98\x80\"", R"("\ud83d\ude00")"},
        // Runs longer than a word, with the other bytes on either side of a word's edge.
        Case{"across_word_edges", "\"abcdefg\xC3\xA9hijklmnopq\xE2\x80\xA8r\"",
             R"("abcdefg\u00e9hijklmnopq\u2028r")"},
        Case{"stray_continuation_byte", "\"a\x80z\"", R"("a\ufffdz")"},
        Case{"cut_sequence_is_one_replacement", "\"\xE6\x95\"", R"("\ufffd")"},
        Case{"cut_sequence_at_the_end", "\xE6\x95", R"(\ufffd)"},
        Case{"encoded_surrogate_is_ill_formed", "\"\xED\xA0\x80\"", R"("\ufffd\ufffd\ufffd")"},
        Case{"invalid_lead_bytes", "\"\xFF\xC0\xAF\"", R"("\ufffd\ufffd\ufffd")"}),
    [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

TEST(AsciiJsonValue, ReadsAsTheSameValue) {
  // Dumped with ensure_ascii off so the original holds raw UTF-8, including a four-byte character,
  // an escaped quote and backslash, U+2028 and a newline; the rewrite must be pure ASCII yet parse
  // to the same value.
  const std::string original = nlohmann::json::parse(R"({
    "name": "报表 – 2024 (final) 😀 é",
    "children": [{"name": "a\"b\\c", "size": 1}, {"name": "\u2028 Ωmega", "size": 2}],
    "note": "line\nbreak"
  })")
                                   .dump(-1, ' ', false);
  const std::string ascii = rewritten(original);
  for (const char byte : ascii) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
  EXPECT_EQ(nlohmann::json::parse(ascii), nlohmann::json::parse(original));
}

}  // namespace
}  // namespace kitbench
