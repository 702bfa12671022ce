/*
 * Checks failure_text in both languages. In English, each known Chinese wording from the back end
 * is replaced while the detail it carries after the colon, or within a longer message, is kept. In
 * Chinese, every text comes back exactly as given.
 */
#include "app/failure_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace kitbench::app {
namespace {

TEST(FailureTexts, EnglishReplacesTheKnownWordingsAndKeepsWhatTheyCarry) {
  const struct {
    std::string chinese;
    std::string english;
  } cases[] = {
      {"不是有效目录：/data/x", "Not a valid folder: /data/x"},
      {"快捷键注册失败（可能被其他程序占用）：ctrl+k is taken",
       "Cannot register the shortcut (another program may hold it): ctrl+k is taken"},
      {"复制数据库失败：No space left on device (os error 28)",
       "Cannot copy the database: No space left on device (os error 28)"},
      {"扫描结果中没有这一项，请重新扫描", "The scan result holds no such item; scan again"},
      {"无法打开设置中的数据库 /a/k.db：locked\n本次运行改用默认位置的数据库 /b/k.db。设置未更改，"
       "原文件未做任何改动。",
       "Cannot open the database named in the settings /a/k.db: locked\nThis run uses the "
       "database at the default place /b/k.db. The settings are unchanged, and the original file "
       "was not touched."},
      // Not the back end's wording: as it came.
      {"database is locked", "database is locked"},
      // The page knows the stopped scan by these very words.
      {"扫描已停止", "扫描已停止"},
  };
  // Each case is checked in both languages, so the Chinese result must equal the input even for
  // English text and for the scan-stopped words.
  for (const auto& one : cases) {
    EXPECT_EQ(failure_text(Language::kEnglish, one.chinese), one.english);
    EXPECT_EQ(failure_text(Language::kChinese, one.chinese), one.chinese);
  }
}

}  // namespace
}  // namespace kitbench::app
