#pragma once

#include <cstdint>
#include <optional>

namespace kitbench::scan {

// How an entry of a Windows directory listing (its find data) becomes a scan entry. Kept apart
// from the system calls, and free of Windows types, so the rules can be tested anywhere.

// Listing times count 100-nanosecond steps since 1601-01-01 UTC; this many lie before 1970.
inline constexpr std::uint64_t kFileTimeAt1970 = 116'444'736'000'000'000;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;      // FILE_ATTRIBUTE_DIRECTORY
inline constexpr std::uint32_t kAttributeReparsePoint = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT
inline constexpr std::uint32_t kReparseTagNameSurrogate = 0x20000000;  // bit 29 of the tag

// The 64-bit value the listing gives in two halves (a size or a time).
constexpr std::uint64_t join_halves(std::uint32_t high, std::uint32_t low) {
  return static_cast<std::uint64_t>(high) << 32 | low;
}

// Whole milliseconds since 1970 of a listing time, the sub-millisecond part cut off; nothing
// for a time before 1970.
constexpr std::optional<std::uint64_t> file_time_to_unix_ms(std::uint64_t file_time) {
  if (file_time < kFileTimeAt1970) return std::nullopt;
  return (file_time - kFileTimeAt1970) / 10'000;
}

// A reparse point whose tag has the name-surrogate bit stands for another file or folder: a
// symbolic link or a junction. The scan skips it entirely: neither listed, followed nor
// counted. Other reparse points are ordinary files and folders. The listing gives the tag only
// for reparse points; elsewhere that field means nothing.
constexpr bool is_name_surrogate(std::uint32_t attributes, std::uint32_t reparse_tag) {
  return (attributes & kAttributeReparsePoint) != 0 &&
         (reparse_tag & kReparseTagNameSurrogate) != 0;
}

}  // namespace kitbench::scan
