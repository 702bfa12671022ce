/*
 * Checks the host's two text tables. Every entry must be present and non-empty in both languages,
 * the English entries must be plain ASCII, and each entry must differ between the tables. The
 * Chinese table must hold fixed texts, and host_texts() without an argument must return the table
 * of the language last passed to use_host_language.
 */
#include "app/host_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kitbench::app {
namespace {

// Every text of a table, by the name the test reports it under.
std::vector<std::pair<const char*, const char*>> all_texts(const HostTexts& texts) {
  // The order is the same for both tables, so one index names the same text in each, which the
  // pairwise comparison relies on. A field added to HostTexts but left out of this list goes
  // unchecked.
  return {
      {"window_title", texts.window_title},
      {"tray.tooltip", texts.tray.tooltip},
      {"tray.show_label", texts.tray.show_label},
      {"tray.pause_label", texts.tray.pause_label},
      {"tray.resume_label", texts.tray.resume_label},
      {"tray.quit_label", texts.tray.quit_label},
      {"pick_folder_title", texts.pick_folder_title},
      {"export_scan_title", texts.export_scan_title},
      {"save_button", texts.save_button},
      {"cancel_button", texts.cancel_button},
      {"cut", texts.cut},
      {"copy", texts.copy},
      {"paste", texts.paste},
      {"select_all", texts.select_all},
      {"shortcut_description", texts.shortcut_description},
      {"database_notice_title", texts.database_notice_title},
      {"tray_failed", texts.tray_failed},
  };
}

TEST(HostTexts, EveryTextIsThereInBothLanguagesAndTheEnglishIsPlainAscii) {
  for (Language language : {Language::kChinese, Language::kEnglish}) {
    for (const auto& [name, text] : all_texts(host_texts(language))) {
      // This asserts on null before building a string_view, since building one from a null pointer
      // is undefined.
      ASSERT_NE(text, nullptr) << name;
      EXPECT_NE(std::string_view(text), "") << name;
    }
  }
  for (const auto& [name, text] : all_texts(host_texts(Language::kEnglish))) {
    // Any byte of 0x80 or above, which is part of a multi-byte UTF-8 character, fails and names
    // the text.
    for (unsigned char byte : std::string_view(text)) EXPECT_LT(byte, 0x80) << name << ": " << text;
  }
  // The two tables differ in every text but the product's name.
  const auto chinese = all_texts(host_texts(Language::kChinese));
  const auto english = all_texts(host_texts(Language::kEnglish));
  for (std::size_t i = 0; i < chinese.size(); ++i) {
    // The loop compares every pair of entries.
    EXPECT_NE(std::string_view(chinese[i].second), english[i].second) << chinese[i].first;
  }
}

TEST(HostTexts, TheChineseTableHoldsTheTextsShownBeforeThereWasAChoice) {
  const HostTexts& chinese = host_texts(Language::kChinese);
  EXPECT_STREQ(chinese.window_title, "Kitbench 开发工具箱");
  EXPECT_STREQ(chinese.tray.tooltip, "Kitbench 开发工具箱");
  EXPECT_STREQ(chinese.tray.show_label, "显示 / 隐藏主窗口");
  EXPECT_STREQ(chinese.tray.pause_label, "暂停记录剪贴板");
  EXPECT_STREQ(chinese.tray.resume_label, "继续记录剪贴板（已暂停）");
  EXPECT_STREQ(chinese.tray.quit_label, "退出 Kitbench");
  EXPECT_STREQ(chinese.pick_folder_title, "选择文件夹");
  EXPECT_STREQ(chinese.export_scan_title, "导出扫描结果");
  EXPECT_STREQ(chinese.cut, "剪切");
  EXPECT_STREQ(chinese.select_all, "全选");
}

TEST(HostTexts, TheChosenLanguageIsTheOneInUseUntilAnotherIsChosen) {
  // This compares addresses, so host_texts() must return a reference to the same table object. It
  // also expects Chinese to be in use when the test starts.
  EXPECT_EQ(&host_texts(), &host_texts(Language::kChinese));
  use_host_language(Language::kEnglish);
  EXPECT_EQ(&host_texts(), &host_texts(Language::kEnglish));
  EXPECT_STREQ(host_texts().tray.quit_label, "Quit Kitbench");
  // This puts the default back for the tests that follow.
  use_host_language(Language::kChinese);
  EXPECT_EQ(&host_texts(), &host_texts(Language::kChinese));
}

}  // namespace
}  // namespace kitbench::app
