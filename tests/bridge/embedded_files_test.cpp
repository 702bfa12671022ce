/*
 * Tests looking up embedded files by exact path and reading back their contents. An entry holds a
 * path, a pointer to bytes, a byte count, a recorded size and a compressed flag; stored() makes an
 * uncompressed entry whose two sizes are equal. Compressed entries are brotli streams, decoded
 * only when the build has brotli, and refused when the decoded length differs from the recorded
 * size or the stream is cut off.
 */
#include "bridge/embedded_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if KITBENCH_HAS_BROTLI
#include <brotli/encode.h>
#endif

namespace kitbench::bridge {
namespace {

// sizeof counts the terminating NUL, so callers pass sizeof kHtml - 1.
const unsigned char kHtml[] = "<!doctype html><title>工具箱</title>";
// The array holds a single NUL byte, and the entry built from it is given size 0.
const unsigned char kEmpty[] = "";

EmbeddedFile stored(const char* path, const unsigned char* data, std::size_t size) {
  return EmbeddedFile{path, data, size, size, false};
}

TEST(EmbeddedFiles, FindsAFileByItsExactPath) {
  const EmbeddedFile files[] = {
      stored("/index.html", kHtml, sizeof kHtml - 1),
      stored("/assets/empty.css", kEmpty, 0),
  };
  EXPECT_EQ(find_embedded_file(files, "/index.html"), &files[0]);
  EXPECT_EQ(find_embedded_file(files, "/assets/empty.css"), &files[1]);
  // Lookup neither adds a leading slash nor folds case nor matches a prefix; the empty path is not
  // found either.
  for (const char* missing : {"index.html", "/index.htm", "/INDEX.HTML", "/", "", "/assets/"}) {
    EXPECT_EQ(find_embedded_file(files, missing), nullptr) << missing;
  }
  // An empty file list finds nothing.
  EXPECT_EQ(find_embedded_file({}, "/index.html"), nullptr);
}

TEST(EmbeddedFiles, GivesStoredBytesBackUnchanged) {
  EXPECT_EQ(embedded_file_contents(stored("/index.html", kHtml, sizeof kHtml - 1)),
            std::string(reinterpret_cast<const char*>(kHtml), sizeof kHtml - 1));
  EXPECT_EQ(embedded_file_contents(stored("/empty.css", kEmpty, 0)), std::string());
}

#if KITBENCH_HAS_BROTLI
std::vector<unsigned char> brotli(const std::string& text) {
  // The buffer starts at brotli's upper bound; size goes in as its capacity and comes back as the
  // bytes actually written, which the resize then keeps.
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(
      BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE, text.size(),
      reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

TEST(EmbeddedFiles, DecompressesBrotliAndRefusesDamagedOrMisrecordedFiles) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "console.log('第" + std::to_string(i) + "行');\n";
  const auto packed = brotli(text);
  // The repetitive text makes sure compression really shrinks it, so the tests below decode a true
  // brotli stream.
  ASSERT_LT(packed.size(), text.size());

  EXPECT_EQ(embedded_file_contents({"/a.js", packed.data(), packed.size(), text.size(), true}),
            text);
  // The recorded size is one byte more than the stream decodes to, and decoding is refused.
  EXPECT_EQ(embedded_file_contents({"/a.js", packed.data(), packed.size(), text.size() + 1, true}),
            std::nullopt)
      << "a size that does not match what was recorded";
  EXPECT_EQ(embedded_file_contents({"/a.js", packed.data(), packed.size(), text.size() - 1, true}),
            std::nullopt)
      << "more bytes than were recorded";
  auto damaged = packed;
  // Keeping half the stream leaves it unfinished; decoding must fail rather than return partial
  // text.
  damaged.resize(damaged.size() / 2);
  EXPECT_EQ(embedded_file_contents({"/a.js", damaged.data(), damaged.size(), text.size(), true}),
            std::nullopt)
      << "a cut-off stream";
}
#else
TEST(EmbeddedFiles, RefusesCompressedFilesWhereNoDecoderIsBuiltIn) {
  // Without a decoder, a compressed entry is refused whatever its bytes or sizes.
  EXPECT_EQ(embedded_file_contents({"/a.js", kHtml, sizeof kHtml - 1, 100, true}), std::nullopt);
}
#endif

}  // namespace
}  // namespace kitbench::bridge
