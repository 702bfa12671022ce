#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/scanner/scan_tree.h"

namespace kitbench::scan {

// `bytes` as a quoted JSON string. Bytes that are not valid UTF-8 become U+FFFD, one per maximal
// ill-formed sequence, so the text is always valid UTF-8; quote, backslash and control
// characters are escaped the way the rest of the back end writes them.
std::string json_string(std::string_view bytes);

// Appends `bytes` to `out` as valid UTF-8: what is not becomes U+FFFD, one per maximal
// ill-formed sequence, as json_string does.
void append_valid_utf8(std::string& out, std::string_view bytes);

// Bytes of the JSON object of one file entry. The walker adds them up per folder as it lists.
std::uint64_t file_json_size(const Entry& file);

// Completes every folder's `json_bytes`, from its files' sizes, to the size of its whole JSON
// object. Runs once, after the totals have been added up.
void measure_folders(ScanTree& tree);

// Adds up again, from the entries themselves, the totals and JSON sizes of `folder` and
// everything below it, leaving out what is no longer present, then corrects every folder above
// it. For a tree changed after its walk: an entry moved away, a sub-tree spliced in.
void recount(ScanTree& tree, Folder& folder);

// Replaces what the walk says it left out, keeping the root's JSON size right.
void set_left_out(ScanTree& tree, const LeftOut& left_out);

// `folder` and everything below it as compact JSON, the same shape as the whole tree's answer.
std::string write_folder_json(const ScanTree& tree, const Folder& folder);

// The whole tree as compact JSON, written straight from the flat tree without recursion into
// one allocation of the measured size. Answers of `parallel_from` bytes or more are written by
// `threads` threads, each filling its own sub-trees' exact places; below that, starting threads
// costs more than it saves.
std::string write_scan_json(const ScanTree& tree, unsigned threads = 1,
                            std::size_t parallel_from = 1 << 20);

}  // namespace kitbench::scan
