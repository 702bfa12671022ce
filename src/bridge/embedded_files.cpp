/*
 * Finds an embedded file by exact path with a linear scan and returns its bytes, either as stored
 * or Brotli-decoded.
 */
#include "bridge/embedded_files.h"

#if KITBENCH_HAS_BROTLI
#include <brotli/decode.h>
#endif

namespace kitbench::bridge {

namespace {

std::optional<std::string> decompress_brotli([[maybe_unused]] const EmbeddedFile& file) {
#if KITBENCH_HAS_BROTLI
  // The output buffer is exactly the recorded size: a stream that would decode to more fails the
  // call, and one that decodes to less is caught by the size check, so only an exact match is
  // returned.
  std::string out(file.original_size, '\0');
  size_t size = out.size();
  const auto result = BrotliDecoderDecompress(file.stored_size, file.data, &size,
                                              reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.original_size) return std::nullopt;
  return out;
#else
  // Builds without the decoder embed their files uncompressed.
  return std::nullopt;
#endif
}

}  // namespace

const EmbeddedFile* find_embedded_file(std::span<const EmbeddedFile> files, std::string_view path) {
  for (const auto& file : files) {
    if (path == file.path) return &file;
  }
  return nullptr;
}

std::optional<std::string> embedded_file_contents(const EmbeddedFile& file) {
  if (file.brotli) return decompress_brotli(file);
  return std::string(reinterpret_cast<const char*>(file.data), file.stored_size);
}

}  // namespace kitbench::bridge
