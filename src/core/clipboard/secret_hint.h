#pragma once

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

}  // namespace kitbench
