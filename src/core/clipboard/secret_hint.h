#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kitbench {

// The MIME type (X11: target) by which password managers mark what they copy. A copy that offers
// it is kept out of the history unless its value can be read and says the copy is no secret.
inline constexpr std::string_view kSecretHintType = "x-kde-passwordManagerHint";

// True when the content of that type marks the copy as a secret, which is never recorded. The
// value is "secret"; a line end or NUL after it, as some writers leave, does not matter.
inline bool is_secret_hint(std::string_view value) {
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == '\0')) {
    value.remove_suffix(1);
  }
  return value == "secret";
}

// The registered clipboard formats by which Windows programs (password managers among them) keep
// a copy out of clipboard history, cloud clipboard and clipboard monitors.
inline constexpr const wchar_t* kExcludeFromMonitorFormat =
    L"ExcludeClipboardContentFromMonitorProcessing";
inline constexpr const wchar_t* kCanIncludeInHistoryFormat = L"CanIncludeInClipboardHistory";
inline constexpr const wchar_t* kCanUploadToCloudFormat = L"CanUploadToCloudClipboard";

// One of those formats on the clipboard: whether it is offered, and its DWORD when it could be
// read (nullopt when it is absent or its content is not one DWORD).
struct ClipboardMark {
  bool offered = false;
  std::optional<std::uint32_t> value;
};

// What a copy carries of the three formats.
struct ClipboardMarks {
  ClipboardMark exclude_from_monitor;  // its mere presence excludes the copy
  ClipboardMark can_include_in_history;
  ClipboardMark can_upload_to_cloud;
};

// True when the copy must not be recorded: it asks monitors to leave it alone, or it may go
// neither into clipboard history nor to the cloud (the value 0). A permission that is offered
// but cannot be read may still be the refusal, so it excludes the copy too.
inline bool is_excluded_copy(const ClipboardMarks& marks) {
  const auto refuses = [](const ClipboardMark& mark) {
    return mark.offered && (!mark.value || *mark.value == 0);
  };
  return marks.exclude_from_monitor.offered || refuses(marks.can_include_in_history) ||
         refuses(marks.can_upload_to_cloud);
}

}  // namespace kitbench
