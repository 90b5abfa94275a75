#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bundle/asset_table.h"

namespace bundle {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string allow_origin;  // the "Access-Control-Allow-Origin" header
  std::vector<unsigned char> body;
};

// The request path of a URL of the application's own origin: query and fragment cut, one trailing "/"
// removed, percent-decoded, "" becoming "index.html", a leading "/" removed.
std::string request_path_of(std::string_view url, std::string_view app_origin);

// The table key of a request path: "/" and "\" separate segments, empty and "." segments are dropped.
std::string asset_key_of(std::string_view request_path);

// Answers one request of the page from the table; a path that no key matches gets the page itself.
AssetResponse serve_asset(const AssetTable& table, std::string_view url, std::string_view app_origin,
                          std::string_view request_origin);

}  // namespace bundle
