#pragma once

#include <string_view>

// Which addresses the page may have the system open: web, mail and phone addresses only, never a
// file, a script or a system settings page.

namespace kitbench::bridge {

// True when `url` starts with a well-formed scheme (RFC 3986: a letter, then letters, digits,
// "+", "-" or ".", then ":") that is http, https, mailto or tel, in any case.
bool is_openable_url(std::string_view url);

// The answer to any other address.
inline constexpr std::string_view kUrlRefused =
    "refused: only http, https, mailto and tel addresses can be opened";

}  // namespace kitbench::bridge
