/*
 * Builds and recognises the names of the temporary files a save writes beside the file it
 * replaces: base, infix, random part and suffix, checked piece by piece.
 */
#include "core/settings/temporary_name.h"

#include <algorithm>

namespace kitbench {

std::string temporary_name(std::string_view base, std::string_view random) {
  std::string name(base);
  name += kTemporaryInfix;
  name += random;
  name += kTemporarySuffix;
  return name;
}

bool is_temporary_name(std::string_view name, std::string_view base) {
  // For base "settings.json" the only length accepted is 13 + 15 + 6 + 4 = 38.
  const std::size_t length =
      base.size() + kTemporaryInfix.size() + kTemporaryRandomLength + kTemporarySuffix.size();
  if (name.size() != length || !name.starts_with(base) ||
      name.substr(base.size(), kTemporaryInfix.size()) != kTemporaryInfix ||
      !name.ends_with(kTemporarySuffix)) {
    return false;
  }
  const std::string_view random =
      name.substr(base.size() + kTemporaryInfix.size(), kTemporaryRandomLength);
  return std::all_of(random.begin(), random.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

}  // namespace kitbench
