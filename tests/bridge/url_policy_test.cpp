/*
 * Checks is_openable_url, which lets through only http, https, mailto and tel addresses and
 * matches the scheme without regard to case.
 */
#include "bridge/url_policy.h"

#include <gtest/gtest.h>

#include <utility>

namespace kitbench::bridge {
namespace {

TEST(UrlPolicy, OpensOnlyWebMailAndPhoneAddresses) {
  // The scheme must open the string and be followed by a colon; file, javascript, data and custom
  // schemes, bare paths, a missing colon, and a leading space, digit, inner space or newline all
  // fail.
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/x", true},
      {"HTTP://example.com", true},
      {"http://localhost:8080/a?b#c", true},
      {"mailto:a@b.c", true},
      {"tel:+123", true},
      {"MaIlTo:x", true},
      {"file:///etc/passwd", false},
      {"file:///C:/Windows", false},
      {"javascript:alert(1)", false},
      {"JAVASCRIPT:alert(1)", false},
      {"data:text/html,<script>", false},
      {"ms-settings:", false},
      {"kitbench://app/index.html", false},
      {"smb://host/share", false},
      {"C:\\Windows\\notepad.exe", false},
      {"/etc/passwd", false},
      {"https", false},
      {"", false},
      {":https", false},
      {"1http://x", false},
      {"ht tp://x", false},
      {" https://x", false},
      {"https\n://x", false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(is_openable_url(url), expected) << url;
}

}  // namespace
}  // namespace kitbench::bridge
