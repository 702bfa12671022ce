#include "platform/windows/clipboard/clipboard_watcher.h"

#include <windows.h>

#include <atomic>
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

// The process's one watcher, once started; it lives until the process ends.
std::atomic<const ClipboardWatcher*> running_watcher{nullptr};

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

ClipboardRead read_open_clipboard() {
  using Kind = ClipboardReading::Kind;
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return {Kind::kNoText, {}};
  // A copy kept from history and monitors (a password manager's) is never read as text.
  const ClipboardMarks marks{read_mark(kExcludeFromMonitorFormat),
                             read_mark(kCanIncludeInHistoryFormat),
                             read_mark(kCanUploadToCloudFormat)};
  if (is_excluded_copy(marks)) return {Kind::kSecret, {}};
  HANDLE handle = GetClipboardData(CF_UNICODETEXT);
  if (!handle) return {Kind::kNoText, {}};
  const auto* units = static_cast<const wchar_t*>(GlobalLock(handle));
  if (!units) return {Kind::kNoText, {}};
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
  auto text = bytes ? clipboard_text_from_bytes(*bytes) : std::nullopt;
  if (!text) return {Kind::kNoText, {}};
  return {Kind::kText, std::move(*text)};
}

}  // namespace

ClipboardRead read_clipboard() {
  if (!open_clipboard()) return {};
  ClipboardRead read = read_open_clipboard();
  close_clipboard();
  return read;
}

std::optional<std::string> read_clipboard_text() {
  ClipboardRead read = read_clipboard();
  if (read.kind != ClipboardReading::Kind::kText) return std::nullopt;
  return std::move(read.text);
}

ClipboardReading latest_clipboard_reading() {
  const ClipboardWatcher* watcher = running_watcher.load();
  return watcher ? watcher->latest() : ClipboardReading{};
}

MaybeError ClipboardWatcher::start() {
  try {
    std::thread(&ClipboardWatcher::run, this).detach();
  } catch (const std::system_error& error) {
    return std::string("clipboard watcher thread: ") + error.what();
  }
  running_watcher.store(this);
  return std::nullopt;
}

void ClipboardWatcher::run() {
  for (;;) {
    poll_once();
    std::this_thread::sleep_for(kPollInterval);
  }
}

void ClipboardWatcher::poll_once() {
  using Kind = ClipboardReading::Kind;
  ClipboardRead read = read_clipboard();
  if (read.kind == Kind::kUnread) return;  // not opened: the next poll tries again
  if (read.kind == Kind::kSecret) return detector_.observe_secret();
  if (read.kind == Kind::kNoText) return detector_.observe_no_text();
  if (!detector_.observe(read.text)) return;
  std::string payload;
  payload.reserve(read.text.size() + 2);
  append_json_string(payload, read.text);
  events_.emit("clipboard-change", std::move(payload));
}

}  // namespace kitbench::host
