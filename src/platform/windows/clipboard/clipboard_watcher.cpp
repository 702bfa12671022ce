#include "platform/windows/clipboard/clipboard_watcher.h"

#include <windows.h>

#include <chrono>
#include <climits>
#include <system_error>
#include <thread>

#include "core/clipboard/secret_hint.h"
#include "core/text/json_text.h"

namespace kitbench::host {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(600);
constexpr auto kOpenRetryWait = std::chrono::milliseconds(5);
constexpr int kOpenAttempts = 6;

bool open_clipboard() {
  for (int attempt = 1;; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    if (attempt == kOpenAttempts) return false;
    std::this_thread::sleep_for(kOpenRetryWait);
  }
}

// Closes the clipboard under the anonymous token, so the close never carries this thread's
// identity to the clipboard's next reader; a failing close is of no consequence.
void close_clipboard() {
  const bool impersonating = ImpersonateAnonymousToken(GetCurrentThread()) != 0;
  CloseClipboard();
  if (impersonating) RevertToSelf();
}

// One of the marking formats on the open clipboard: offered or not, and its DWORD.
ClipboardMark read_mark(const wchar_t* name) {
  ClipboardMark mark;
  const UINT format = RegisterClipboardFormatW(name);
  if (format == 0 || !IsClipboardFormatAvailable(format)) return mark;
  mark.offered = true;
  HANDLE handle = GetClipboardData(format);
  if (!handle || GlobalSize(handle) < sizeof(DWORD)) return mark;
  if (const auto* value = static_cast<const DWORD*>(GlobalLock(handle))) {
    mark.value = *value;
    GlobalUnlock(handle);
  }
  return mark;
}

std::optional<std::string> read_open_clipboard() {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return std::nullopt;
  // A copy kept from history and monitors (a password manager's) is never read as text.
  const ClipboardMarks marks{read_mark(kExcludeFromMonitorFormat),
                             read_mark(kCanIncludeInHistoryFormat),
                             read_mark(kCanUploadToCloudFormat)};
  if (is_excluded_copy(marks)) return std::nullopt;
  HANDLE handle = GetClipboardData(CF_UNICODETEXT);
  if (!handle) return std::nullopt;
  const auto* units = static_cast<const wchar_t*>(GlobalLock(handle));
  if (!units) return std::nullopt;
  // The allocation may be larger than the text: the zero and any slack are cut off below.
  const SIZE_T count = GlobalSize(handle) / sizeof(wchar_t);
  std::optional<std::string> bytes;
  if (count > 0 && count <= SIZE_T(INT_MAX)) {
    const int wide_count = static_cast<int>(count);
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, units, wide_count, nullptr, 0, nullptr, nullptr);
    if (size > 0) {
      std::string converted(static_cast<std::size_t>(size), '\0');
      if (WideCharToMultiByte(CP_UTF8, 0, units, wide_count, converted.data(), size, nullptr,
                              nullptr) == size) {
        bytes = std::move(converted);
      }
    }
  }
  GlobalUnlock(handle);
  if (!bytes) return std::nullopt;
  return clipboard_text_from_bytes(*bytes);
}

}  // namespace

std::optional<std::string> read_clipboard_text() {
  if (!open_clipboard()) return std::nullopt;
  auto text = read_open_clipboard();
  close_clipboard();
  return text;
}

MaybeError ClipboardWatcher::start() {
  try {
    std::thread(&ClipboardWatcher::run, this).detach();
  } catch (const std::system_error& error) {
    return std::string("clipboard watcher thread: ") + error.what();
  }
  return std::nullopt;
}

void ClipboardWatcher::run() {
  for (;;) {
    poll_once();
    std::this_thread::sleep_for(kPollInterval);
  }
}

void ClipboardWatcher::poll_once() {
  auto text = read_clipboard_text();
  if (!text || !detector_.observe(*text)) return;
  std::string payload;
  payload.reserve(text->size() + 2);
  append_json_string(payload, *text);
  events_.emit("clipboard-change", std::move(payload));
}

}  // namespace kitbench::host
