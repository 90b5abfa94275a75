/*
 * Chooses the content type of an answer from its bytes and its path. content_type_for sends ".svg"
 * paths straight to the extension table; for others it asks sniff_content_type first and falls
 * back to the extension when no signature fits. Sniffing tries fixed signatures at the first byte,
 * then WebP, then HTML tags after leading blanks. The returned views point at string literals, so
 * they stay valid for the whole run.
 */
#include "bundle/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace bundle {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    // The casts matter, because tolower is undefined for negative char values other than EOF.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// A markup tag that opens an HTML document: the name, then a blank or ">".
bool opens_html(std::string_view text) {
  static constexpr std::array<std::string_view, 17> kTags = {
      "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
      "<A",             "<STYLE", "<TITLE", "<B", "<BODY", "<BR", "<P", "<!--"};
  for (std::string_view tag : kTags) {
    if (!starts_with_ignoring_case(text, tag)) continue;
    if (tag == "<!--") return true;
    // With nothing after the name there is no closing blank or ">" to check, and reading the next
    // character would run past the text.
    if (text.size() == tag.size()) continue;
    const char next = text[tag.size()];
    // Demanding an end to the name keeps "<B" from matching "<body>": the next character is "o",
    // so the search goes on to "<BODY". The order of the tags therefore does not matter.
    if (next == ' ' || next == '>' || next == '\t' || next == '\n' || next == '\r') return true;
  }
  return false;
}

// Signatures that begin with a zero byte need their length given. Built from the bare literal they
// would be empty views, and an empty prefix matches any content.
const std::array<std::pair<std::string_view, std::string_view>, 16> kSignatures = {{
    {std::string_view("\0asm", 4), "application/wasm"},
    {"\x89PNG\r\n\x1A\n", "image/png"},
    {"GIF87a", "image/gif"},
    {"GIF89a", "image/gif"},
    {"\xFF\xD8\xFF", "image/jpeg"},
    {"%PDF-", "application/pdf"},
    {"PK\x03\x04", "application/zip"},
    {"\x1F\x8B\x08", "application/gzip"},
    {"wOFF", "font/woff"},
    {"wOF2", "font/woff2"},
    {"OggS", "audio/ogg"},
    {"ID3", "audio/mpeg"},
    {"BM", "image/bmp"},
    {std::string_view("\0\0\1\0", 4), "image/x-icon"},
    {"<?xml", "text/xml"},
    {"%!PS-Adobe-", "application/postscript"},
}};

}  // namespace

std::string_view sniff_content_type(std::string_view content) {
  for (const auto& [signature, type] : kSignatures) {
    if (starts_with(content, signature)) return type;
  }
  // Bytes 4 to 7 hold the RIFF length, which varies, so the two fixed parts are compared
  // separately.
  if (content.size() >= 12 && starts_with(content, "RIFF") && content.substr(8, 4) == "WEBP") return "image/webp";
  const std::size_t first = content.find_first_not_of(" \t\n\r\f");
  if (first != std::string_view::npos && opens_html(content.substr(first))) return "text/html";
  return "";
}

std::string_view content_type_for_extension(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes = {{
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"html", "text/html"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"txt", "text/plain"},
      {"svg", "image/svg+xml"},
      {"ico", "image/vnd.microsoft.icon"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"mp4", "video/mp4"},
      {"", "text/html"},
  }};
  const std::size_t dot = path.rfind('.');
  // Without a dot the whole path is looked up, so "about" finds no row and becomes "text/html".
  // The comparison is case-sensitive: "js" is known, "JS" is not.
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const auto& [name, type] : kTypes) {
    if (name == extension) return type;
  }
  return "text/html";
}

std::string_view content_type_for(std::string_view request_path, std::string_view content) {
  // An SVG file may open with "<?xml" or a comment, which sniffing would report as "text/xml" or
  // "text/html".
  const bool svg = request_path.size() >= 4 && request_path.substr(request_path.size() - 4) == ".svg";
  if (svg) return content_type_for_extension(request_path);
  const std::string_view sniffed = sniff_content_type(content);
  // PNG, WOFF and other types without an extension row depend on their signature; unrecognised,
  // they would be answered as "text/html".
  if (sniffed.empty() || sniffed == "text/plain") return content_type_for_extension(request_path);
  return sniffed;
}

}  // namespace bundle
