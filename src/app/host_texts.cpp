/*
 * Keeps one table of host-shown texts per language and a process-wide language choice behind an
 * atomic. Readers on any thread get a reference to one of the two constant tables, while
 * use_host_language switches which table later readers receive.
 */
#include "app/host_texts.h"

#include <atomic>

namespace kitbench::app {

namespace {

// Reuses kMainWindow's title and kTrayText, so the Chinese table always matches the identity
// defaults.
constexpr HostTexts kChinese{
    .window_title = kMainWindow.title,
    .tray = kTrayText,
    .pick_folder_title = "选择文件夹",
    .export_scan_title = "导出扫描结果",
    .save_button = "保存",
    .cancel_button = "取消",
    .cut = "剪切",
    .copy = "复制",
    .paste = "粘贴",
    .select_all = "全选",
    .shortcut_description = "显示 / 隐藏 Kitbench 主窗口",
    .database_notice_title = "Kitbench 数据库",
    .tray_failed = "托盘图标创建失败",
};

constexpr HostTexts kEnglish{
    .window_title = "Kitbench Developer Toolbox",
    .tray =
        {
            .tooltip = "Kitbench Developer Toolbox",
            .show_label = "Show / hide the main window",
            .pause_label = "Pause clipboard recording",
            .resume_label = "Resume clipboard recording (paused)",
            .quit_label = "Quit Kitbench",
        },
    .pick_folder_title = "Choose a folder",
    .export_scan_title = "Export the scan result",
    .save_button = "Save",
    .cancel_button = "Cancel",
    .cut = "Cut",
    .copy = "Copy",
    .paste = "Paste",
    .select_all = "Select all",
    .shortcut_description = "Show / hide the Kitbench main window",
    .database_notice_title = "Kitbench database",
    .tray_failed = "Cannot create the tray icon",
};

// Chinese until use_host_language is first called.
std::atomic<Language> chosen{Language::kChinese};

}  // namespace

// Every language other than English falls back to the Chinese table.
const HostTexts& host_texts(Language language) {
  return language == Language::kEnglish ? kEnglish : kChinese;
}

// The returned reference points into static constant data. It stays valid after the language
// changes, but it keeps showing the table chosen at the moment of the call.
const HostTexts& host_texts() {
  return host_texts(chosen.load());
}

Language host_language() {
  return chosen.load();
}

void use_host_language(Language language) {
  chosen.store(language);
}

}  // namespace kitbench::app
