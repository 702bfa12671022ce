/*
 * Lets the system open an address only when its scheme is well formed and is one of four allowed
 * schemes.
 */
#include "bridge/url_policy.h"

#include <array>
#include <string>

namespace kitbench::bridge {

namespace {

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

bool is_openable_url(std::string_view url) {
  const auto colon = url.find(':');
  // An address with no colon, or one that starts with a colon or a non-letter, has no scheme and
  // is refused.
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return false;
  for (const char c : url.substr(0, colon)) {
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  constexpr std::array<std::string_view, 4> kAllowed{"http", "https", "mailto", "tel"};
  const std::string scheme = lower(url.substr(0, colon));
  for (const auto candidate : kAllowed) {
    if (scheme == candidate) return true;
  }
  return false;
}

}  // namespace kitbench::bridge
