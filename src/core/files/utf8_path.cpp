/*
 * Converts between UTF-8 text and std::filesystem::path in the system's native form. The branch is
 * chosen at compile time by the size of path::value_type: byte paths where it is one byte wide,
 * UTF-16 otherwise.
 */
#include "core/files/utf8_path.h"

#include "core/text/utf16.h"
#include "core/text/utf8.h"

namespace kitbench {

namespace {

using Unit = std::filesystem::path::value_type;

// Templates, so that only the branch of this system's kind of path is ever compiled.
template <typename Char>
std::basic_string<Char> native_from_utf8(std::string_view text) {
  // Byte paths take the bytes unchanged, including ill-formed UTF-8.
  if constexpr (sizeof(Char) == 1) {
    return std::basic_string<Char>(text.begin(), text.end());
  } else {
    std::basic_string<Char> native;
    // Enough in every case, because no character needs more UTF-16 units than UTF-8 bytes.
    native.reserve(text.size());
    append_utf8_as_utf16(text, native);
    return native;
  }
}

template <typename Char>
std::string native_to_utf8(const std::basic_string<Char>& native, bool keep_bytes) {
  if constexpr (sizeof(Char) == 1) {
    const std::string_view bytes(reinterpret_cast<const char*>(native.data()), native.size());
    // keep_bytes returns the raw bytes, for libraries that open by name; otherwise the text is
    // repaired into valid UTF-8.
    return keep_bytes ? std::string(bytes) : to_valid_utf8(bytes);
  } else {
    std::string text;
    // Only a starting size: one UTF-16 unit can become up to three bytes, so the string may still
    // grow.
    text.reserve(native.size());
    append_utf16_as_utf8(native.data(), native.size(), text);
    return text;
  }
}

}  // namespace

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(native_from_utf8<Unit>(text));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  return native_to_utf8<Unit>(path.native(), false);
}

std::string path_for_utf8_api(const std::filesystem::path& path) {
  return native_to_utf8<Unit>(path.native(), true);
}

}  // namespace kitbench
