#pragma once

#include <string_view>

namespace kitbench::bridge {

// The Content-Type to serve a page file with, chosen by its extension; text types carry UTF-8.
std::string_view mime_type_for_path(std::string_view path);

}  // namespace kitbench::bridge
