/*
 * Checks how mime_type_for_path maps request paths to content types, with text types carrying a
 * UTF-8 charset and anything unrecognised falling back to application/octet-stream.
 */
#include "bridge/mime_types.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace kitbench::bridge {
namespace {

TEST(MimeTypes, ChoosesByTheLastExtensionOfTheFileName) {
  // Only the last extension of the final segment counts: archive.tar.json is JSON, the dot in
  // folder.d leaves README untyped, and INDEX.CSS matches regardless of case.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-3f2a.js", "text/javascript; charset=utf-8"},
      {"/assets/INDEX.CSS", "text/css; charset=utf-8"},
      {"/icons/app.svg", "image/svg+xml"},
      {"/fonts/noto.woff2", "font/woff2"},
      {"/data/archive.tar.json", "application/json"},
      {"/module.wasm", "application/wasm"},
      {"/README", "application/octet-stream"},
      {"/folder.d/README", "application/octet-stream"},
      {"/file.unknown", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for_path(path), type) << path;
}

}  // namespace
}  // namespace kitbench::bridge
