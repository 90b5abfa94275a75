/*
 * Turns a page's request URL into an answer from the asset table. serve_asset gets the decoded
 * path from request_path_of, turns it into a table key with asset_key_of and tries a few variants
 * of that key. The path, not the matched key, then goes with the bytes to content_type_for.
 * Nothing is kept between calls; the table is only read.
 */
#include "bundle/asset_server.h"

#include <optional>

#include "bundle/content_type.h"
#include "util/utf8.h"

namespace bundle {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%" with two hexadecimal digits becomes that byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%4" at the end is copied as it stands. Decoding
    // is a single pass: "%2541" becomes "%41" and no further.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string_view as_text(const std::vector<unsigned char>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string request_path_of(std::string_view url, std::string_view app_origin) {
  url = url.substr(0, url.find_first_of("?#"));
  // A URL that does not begin with the origin counts as an empty path and so ends as "index.html".
  std::string_view path = url.substr(0, app_origin.size()) == app_origin ? url.substr(app_origin.size()) : "";
  // Done before decoding, so only a literal "/" is cut and an encoded "%2F" at the end survives.
  if (ends_with(path, "/")) path.remove_suffix(1);
  // Decoded bytes can form broken UTF-8, so the repair has to come after the decoding.
  std::string decoded = util::utf8_lossy(percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string asset_key_of(std::string_view request_path) {
  std::string key;
  std::size_t start = 0;
  // Runs up to and including the end of the text. "a//./b\c" gives "/a/b/c", and an empty path
  // gives "/".
  while (start <= request_path.size()) {
    std::size_t end = request_path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = request_path.size();
    const std::string_view segment = request_path.substr(start, end - start);
    if (!segment.empty() && segment != ".") {
      key += '/';
      key += segment;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

AssetResponse serve_asset(const AssetTable& table, std::string_view url, std::string_view app_origin,
                          std::string_view request_origin) {
  const std::string path = request_path_of(url, app_origin);
  const std::string key = asset_key_of(path);

  std::optional<std::vector<unsigned char>> bytes;
  std::string matched;
  // The first candidate that decodes wins: for "/help" these are "/help", "/help.html",
  // "/help/index.html" and then the main page. An entry whose stream is broken is passed over like
  // a missing one.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    bytes = asset_get(table, candidate);
    if (bytes) {
      matched = candidate;
      break;
    }
  }

  AssetResponse response;
  response.allow_origin = std::string(request_origin);
  // Reached only when even "/index.html" yields nothing.
  if (!bytes) {
    const std::string text = "asset not found: " + path;
    response.status = 500;
    response.content_type = "text/plain";
    response.body.assign(text.begin(), text.end());
    return response;
  }
  // A page that is UTF-8 already, as the table's is, goes out as it is, without a copy.
  if (ends_with(matched, ".html") && !util::is_utf8(as_text(*bytes))) {
    const std::string text = util::utf8_lossy(as_text(*bytes));
    bytes->assign(text.begin(), text.end());
  }
  // Must come before the move below, as the type is read from the same bytes.
  response.content_type = std::string(content_type_for(path, as_text(*bytes)));
  response.body = std::move(*bytes);
  return response;
}

}  // namespace bundle
