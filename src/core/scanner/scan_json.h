#pragma once

#include <string>
#include <string_view>

#include "core/scanner/scan_tree.h"

namespace kitbench::scan {

// `bytes` as a quoted JSON string. Bytes that are not valid UTF-8 become U+FFFD, one per maximal
// ill-formed sequence, so the text is always valid UTF-8; quote, backslash and control
// characters are escaped the way the rest of the back end writes them.
std::string json_string(std::string_view bytes);

// The whole tree as compact JSON, written straight from the flat tree without recursion. The
// text is measured first so that it is allocated once, at its final size.
std::string write_scan_json(const ScanTree& tree);

}  // namespace kitbench::scan
