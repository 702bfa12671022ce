#include "platform/linux/embedded_files.h"

#include <brotli/decode.h>

namespace kitbench::linux_shell {

const EmbeddedFile* find_embedded_file(std::span<const EmbeddedFile> files, std::string_view path) {
  for (const auto& file : files) {
    if (path == file.path) return &file;
  }
  return nullptr;
}

std::optional<std::string> embedded_file_contents(const EmbeddedFile& file) {
  const auto* bytes = reinterpret_cast<const char*>(file.data);
  if (!file.brotli) return std::string(bytes, file.stored_size);
  std::string out(file.original_size, '\0');
  size_t size = out.size();
  const auto result = BrotliDecoderDecompress(file.stored_size, file.data, &size,
                                              reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.original_size) return std::nullopt;
  return out;
}

}  // namespace kitbench::linux_shell
