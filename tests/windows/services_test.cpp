// The Windows services that need no display: hot keys through RegisterHotKey, the clipboard
// reader, the opener's scheme rule and the runtime's missing-box text.
#include <gtest/gtest.h>
#include <windows.h>

#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/clipboard/secret_hint.h"
#include "platform/windows/clipboard/clipboard_watcher.h"
#include "platform/windows/hotkey/session_hotkeys.h"
#include "platform/windows/system/main_thread.h"
#include "platform/windows/system/opener.h"
#include "platform/windows/webview/webview2_runtime.h"

namespace kitbench::host {
namespace {

TEST(HotkeyKeys, MapsMainKeysToVirtualKeys) {
  // Letters map to their upper-case virtual key codes and digits to their own; function keys go up
  // to f24, so f25 and an unknown name such as menu give nullopt.
  const std::pair<const char*, UINT> cases[] = {
      {"a", 'A'},
      {"z", 'Z'},
      {"0", '0'},
      {"9", '9'},
      {"f1", VK_F1},
      {"f12", VK_F12},
      {"f24", VK_F24},
      {"space", VK_SPACE},
      {"up", VK_UP},
      {"down", VK_DOWN},
      {"left", VK_LEFT},
      {"right", VK_RIGHT},
      {"comma", VK_OEM_COMMA},
      {"enter", VK_RETURN},
  };
  for (const auto& [key, code] : cases) EXPECT_EQ(virtual_key_for(key), code) << key;
  EXPECT_EQ(virtual_key_for("f25"), std::nullopt);
  EXPECT_EQ(virtual_key_for("menu"), std::nullopt);
}

TEST(HotkeyKeys, NeverAutoRepeats) {
  // MOD_NOREPEAT is set even with no modifier, so holding the keys sends one hot key message
  // instead of a stream.
  EXPECT_EQ(hotkey_modifiers(KeyCombination{}), UINT(MOD_NOREPEAT));
  EXPECT_EQ(hotkey_modifiers(KeyCombination{true, true, true, true, "k"}),
            UINT(MOD_NOREPEAT | MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN));
  EXPECT_EQ(hotkey_modifiers(KeyCombination{false, true, true, false, "s"}),
            UINT(MOD_NOREPEAT | MOD_ALT | MOD_SHIFT));
}

// The service on this thread, which pumps its messages while waiting.
class SessionHotkeysTest : public ::testing::Test {
 protected:
  // RegisterHotKey without a window ties each hot key to the calling thread, so the suite attaches
  // this thread once before the tests create their services on it.
  static void SetUpTestSuite() { ASSERT_TRUE(MainThread::attach()); }
};

TEST_F(SessionHotkeysTest, RegistersAndReleasesCombinations) {
  SessionHotkeys service([] {});
  // Spaces and letter case may vary in the notation, and the registered list keeps each notation
  // as written.
  EXPECT_EQ(service.register_combination("ctrl+alt+shift+f9"), std::nullopt);
  EXPECT_EQ(service.register_combination("Ctrl + Alt + K"), std::nullopt);
  EXPECT_EQ(service.registered(),
            (std::vector<std::string>{"ctrl+alt+shift+f9", "Ctrl + Alt + K"}));
  // Held by this process already: the system refuses it (error 1409).
  EXPECT_EQ(service.register_combination("ctrl+alt+k"), "HotKey already registered: Ctrl+Alt+K");
  // Unregistering by another spelling of the same combination removes the entry, and the
  // combination can then be registered again.
  EXPECT_EQ(service.unregister_combination("ctrl+alt+k"), std::nullopt);
  EXPECT_EQ(service.registered(), (std::vector<std::string>{"ctrl+alt+shift+f9"}));
  EXPECT_EQ(service.register_combination("ctrl+alt+k"), std::nullopt);
  // An unheld combination gives an error naming it in canonical spelling.
  EXPECT_EQ(service.unregister_combination("ctrl+alt+q"), "HotKey not registered: Ctrl+Alt+Q");
}

TEST_F(SessionHotkeysTest, ReportsMalformedNotations) {
  SessionHotkeys service([] {});
  struct Case {
    const char* notation;
    const char* error_start;
  };
  // A notation needs a main key, which comes last, and empty tokens are rejected. " f5" is refused
  // as an unknown key, although spaces around '+' were accepted above.
  const Case cases[] = {
      {"alt+shift", "Invalid hotkey format: \"alt+shift\""},
      {"alt++k", "Found empty token while parsing hotkey: alt++k"},
      {" f5", "Couldn't recognize \" f5\" as a valid key for hotkey"},
      {"ctrl+k+alt", "Invalid hotkey format: \"ctrl+k+alt\""},
  };
  for (const auto& c : cases) {
    const auto error = service.register_combination(c.notation);
    ASSERT_TRUE(error.has_value()) << c.notation;
    EXPECT_TRUE(error->starts_with(c.error_start)) << *error;
  }
  // Failed registrations leave nothing in the list.
  EXPECT_TRUE(service.registered().empty());
}

TEST_F(SessionHotkeysTest, RefusesACombinationAnotherThreadHolds) {
  std::promise<void> held;
  std::promise<void> release;
  // A helper thread holds Ctrl+Alt+J; the promises order its registration, the service's attempt
  // and the release.
  std::thread holder([&] {
    const BOOL ok = RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'J');
    held.set_value();
    release.get_future().wait();
    // Only the thread that registered the key can remove it, and only if the registration
    // succeeded.
    if (ok) UnregisterHotKey(nullptr, 7);
  });
  held.get_future().wait();
  SessionHotkeys service([] {});
  EXPECT_EQ(service.register_combination("ctrl+alt+j"), "HotKey already registered: Ctrl+Alt+J");
  EXPECT_TRUE(service.registered().empty());
  release.set_value();
  holder.join();
}

TEST_F(SessionHotkeysTest, SuspendsAndResumesItsCombinations) {
  SessionHotkeys service([] {});
  ASSERT_EQ(service.register_combination("ctrl+alt+m"), std::nullopt);
  // suspend gives up the system registration but keeps the notation, so the same combination is
  // free to RegisterHotKey. After resume, that call fails with ERROR_HOTKEY_ALREADY_REGISTERED.
  service.suspend();
  // While suspended the combination is free for others.
  ASSERT_TRUE(RegisterHotKey(nullptr, 9, MOD_CONTROL | MOD_ALT, 'M'));
  ASSERT_TRUE(UnregisterHotKey(nullptr, 9));
  service.resume();
  EXPECT_FALSE(RegisterHotKey(nullptr, 9, MOD_CONTROL | MOD_ALT, 'M'));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_HOTKEY_ALREADY_REGISTERED));
  EXPECT_EQ(service.registered(), (std::vector<std::string>{"ctrl+alt+m"}));
}

// Puts UTF-16 units (a zero is added) on the clipboard, or empties it for an empty list.
void put_units(const std::wstring& units, bool as_text = true) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Emptied first so no format from an earlier case remains; with as_text false nothing else is
  // added.
  EmptyClipboard();
  if (as_text) {
    // Clipboard data is GMEM_MOVEABLE memory; once SetClipboardData succeeds the system owns it,
    // so it is not freed here.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (units.size() + 1) * sizeof(wchar_t));
    auto* target = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy(units.begin(), units.end(), target);
    target[units.size()] = L'\0';
    GlobalUnlock(memory);
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, memory), nullptr);
  }
  CloseClipboard();
}

TEST(ClipboardReader, ReadsUnicodeTextAsUtf8) {
  struct Case {
    std::wstring units;
    std::optional<std::string> expected;
  };
  // UTF-16 converts to UTF-8 with spaces and CR LF kept; empty text gives an empty string, unlike
  // a clipboard holding no text.
  const Case cases[] = {
      {L"abc", "abc"},
      {L" abc ", " abc "},
      {L"line1\r\nline2", "line1\r\nline2"},
      {L"\x4e2d\x6587 \x2713", "\xe4\xb8\xad\xe6\x96\x87 \xe2\x9c\x93"},
      {std::wstring(L"ab\0cd", 5), "ab"},  // cut at the first zero
      {L"", ""},
  };
  for (const auto& c : cases) {
    put_units(c.units);
    EXPECT_EQ(read_clipboard_text(), c.expected);
  }
  put_units(L"", false);
  EXPECT_EQ(read_clipboard_text(), std::nullopt) << "a clipboard without text yields no text";
}

// Puts a text with marking formats on the clipboard: each named format with its DWORD, or with
// no content at all for nullopt (the exclusion format carries none).
void put_marked(const std::wstring& text,
                const std::vector<std::pair<const wchar_t*, std::optional<DWORD>>>& marks) {
  put_units(text);
  ASSERT_TRUE(OpenClipboard(nullptr));
  for (const auto& [name, value] : marks) {
    const UINT format = RegisterClipboardFormatW(name);
    // A format with no value still gets a one-byte block, because a null handle passed to
    // SetClipboardData requests delayed rendering.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, value ? sizeof(DWORD) : 1);
    if (value) {
      *static_cast<DWORD*>(GlobalLock(memory)) = *value;
      GlobalUnlock(memory);
    }
    ASSERT_NE(SetClipboardData(format, memory), nullptr);
  }
  CloseClipboard();
}

TEST(ClipboardReader, LeavesOutACopyKeptFromHistoryAndMonitors) {
  // The exclusion format, or a zero in either the history or the cloud format, hides the text; the
  // text is read only when both formats hold 1.
  put_marked(L"hunter2", {{kExcludeFromMonitorFormat, std::nullopt}});
  EXPECT_EQ(read_clipboard_text(), std::nullopt);
  put_marked(L"hunter2", {{kCanIncludeInHistoryFormat, 0}, {kCanUploadToCloudFormat, 0}});
  EXPECT_EQ(read_clipboard_text(), std::nullopt);
  put_marked(L"hunter2", {{kCanUploadToCloudFormat, 0}});
  EXPECT_EQ(read_clipboard_text(), std::nullopt);
  put_marked(L"may be kept", {{kCanIncludeInHistoryFormat, 1}, {kCanUploadToCloudFormat, 1}});
  EXPECT_EQ(read_clipboard_text(), "may be kept");
}

// The capture button is answered from these kinds: a secret copy must be told from no text.
TEST(ClipboardReader, TellsASecretCopyFromNoText) {
  using Kind = ClipboardReading::Kind;
  // A zero history flag gives kSecret with empty text, while a clipboard without text gives
  // kNoText.
  put_marked(L"hunter2", {{kCanIncludeInHistoryFormat, 0}});
  ClipboardRead read = read_clipboard();
  EXPECT_EQ(read.kind, Kind::kSecret);
  EXPECT_EQ(read.text, "") << "a secret copy is never read";
  put_units(L"", false);
  EXPECT_EQ(read_clipboard().kind, Kind::kNoText);
  put_units(L"plain");
  read = read_clipboard();
  EXPECT_EQ(read.kind, Kind::kText);
  EXPECT_EQ(read.text, "plain");
}

// Which addresses may be opened is the bridge's rule (tests/bridge/url_policy_test.cpp); here,
// that the Windows opener keeps to it.
TEST(Opener, RefusesWhatIsNoWebMailOrPhoneAddress) {
  // Errors come back as text: the file address fails with the bridge's refusal, and revealing a
  // missing path names the path.
  EXPECT_EQ(open_url("file:///C:/Windows/notepad.exe"),
            "refused: only http, https, mailto and tel addresses can be opened");
  EXPECT_EQ(reveal_item("C:\\no\\such\\item"),
            "cannot reveal C:\\no\\such\\item: no such file or folder");
}

TEST(WebView2Runtime, IsMissingUnderWineAndTheBoxSaysSo) {
  // The test expects no WebView2 runtime to be found. rfind at position 0 checks that the box text
  // begins with the sentence, and the find calls check the download page and the other-account
  // hint.
  EXPECT_EQ(find_webview2_runtime(), std::nullopt);
  const std::wstring text = missing_runtime_text();
  EXPECT_EQ(text.rfind(L"Could not find the WebView2 Runtime.", 0), 0u);
  EXPECT_NE(text.find(L"https://developer.microsoft.com/microsoft-edge/webview2/"),
            std::wstring::npos);
  EXPECT_NE(text.find(L"another user account"), std::wstring::npos);
}

}  // namespace
}  // namespace kitbench::host
