/*
 * Translates the back end's Chinese failure and notice texts into English by substituting known
 * phrases inside the text, so embedded paths, system errors and user-given names pass through
 * untouched. The table is applied entry by entry in its own order. A lone full-width colon comes
 * last, so it is changed only after every longer wording that contains one has already matched.
 * Any language other than English gets the text back as it came.
 */
#include "app/failure_texts.h"

#include <array>
#include <string_view>
#include <utility>

namespace kitbench::app {

namespace {

using Wording = std::pair<std::string_view, std::string_view>;

// Chinese wordings of the back end's failures and notices, and their English; the longer of two
// that start alike comes first. Each is replaced wherever it stands in the text.
constexpr std::array kEnglishWordings{
    Wording{"快捷键注册失败：单独一个按键不能作为全局快捷键，否则所有程序都收不到这个键；请加上 "
            "Ctrl、Alt、Shift 或 Super（只有功能键可以单独使用）：",
            "Cannot register the shortcut: a single key cannot be a global shortcut, or no "
            "program would get that key any more; add Ctrl, Alt, Shift or Super (only function "
            "keys may be used alone): "},
    Wording{"全局快捷键注册失败：配置值与降级组合均不可用: ",
            "Cannot register the global shortcut: neither the configured nor the fallback "
            "combination can be used: "},
    Wording{"快捷键注册失败（可能被其他程序占用）：",
            "Cannot register the shortcut (another program may hold it): "},
    Wording{"剪贴板历史写入失败：", "Cannot write the clipboard history: "},
    Wording{"读取剪贴板历史失败：", "Cannot read the clipboard history: "},
    Wording{"未知的关闭方式：", "Unknown close action: "},
    Wording{"未知的语言：", "Unknown language: "},
    Wording{"此位置所在的文件系统没有回收站，未做任何改动",
            "The file system of this place has no trash; nothing was changed"},
    Wording{"没有可操作的扫描结果，请重新扫描", "There is no scan result to act on; scan again"},
    Wording{"扫描结果中没有这一项，请重新扫描", "The scan result holds no such item; scan again"},
    Wording{"不能移动扫描的根目录本身", "The scanned folder itself cannot be moved"},
    Wording{"此项在扫描后已被改动或移走，请重新扫描后再试",
            "This item was changed or moved after the scan; scan again and retry"},
    Wording{"不是有效目录：", "Not a valid folder: "},
    Wording{"不支持的导出格式：", "Unsupported export format: "},
    Wording{"无法打开设置中的数据库 ", "Cannot open the database named in the settings "},
    Wording{"无法打开数据库 ", "Cannot open the database "},
    Wording{"；默认位置 ", "; the default location "},
    Wording{" 也无法打开：", " cannot be opened either: "},
    Wording{"\n本次运行改用默认位置的数据库 ",
            "\nThis run uses the database at the default place "},
    Wording{"。设置未更改，原文件未做任何改动。",
            ". The settings are unchanged, and the original file was not touched."},
    Wording{"恢复失败：无效的 id ", "Cannot restore: invalid id "},
    Wording{"复制数据库失败：", "Cannot copy the database: "},
    Wording{"打开新数据库失败：", "Cannot open the new database: "},
    Wording{"：", ": "},
};

// Replaces every occurrence of `from` in `text`, left to right.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The next search starts after the inserted text. Replacing "：" with ": " therefore never
  // rescans the words just written.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// Example: "未知的语言：xx" in English becomes "Unknown language: xx". The whole entry matches before
// the lone "：" entry is reached. If that entry ran first, the longer wording would no longer be
// found.
std::string failure_text(Language language, std::string text) {
  if (language != Language::kEnglish) return text;
  // Every entry is searched across the whole text, so one message can combine several wordings,
  // such as the database notice built from the "无法打开数据库 ", "；默认位置 " and " 也无法打开：" pieces.
  for (const auto& [chinese, english] : kEnglishWordings) replace_all(text, chinese, english);
  return text;
}

}  // namespace kitbench::app
