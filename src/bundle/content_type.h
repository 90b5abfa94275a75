#pragma once

#include <string>
#include <string_view>

namespace bundle {

// A type recognised from the content's leading bytes, or "" when none is.
std::string_view sniff_content_type(std::string_view content);

// The type for the text after the last "." of the path (the whole path without one); "text/html" when unknown.
std::string_view content_type_for_extension(std::string_view path);

// ".svg" paths go by extension; otherwise a sniffed type wins unless it is none or "text/plain".
std::string_view content_type_for(std::string_view request_path, std::string_view content);

}  // namespace bundle
