#pragma once

namespace kitbench {

// Copies `in` from its current offset to its end onto `out` at its current offset: by the
// kernel's copy where both files allow it, else by reading and writing. 0 or the errno of the
// call that failed.
int copy_file_contents(int in, int out);

}  // namespace kitbench
