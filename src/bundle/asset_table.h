#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundle {

struct AssetEntry {
  std::string_view key;  // "/index.html", "/addons/..."
  const unsigned char* data;  // one Brotli stream
  std::size_t size;
};

// The front-end compiled into the program. Entries are sorted by key; the data stays compressed.
struct AssetTable {
  std::vector<AssetEntry> entries;
  std::vector<std::string> script_hashes;  // "'sha256-...'" of the table's script files
  std::map<std::string, std::vector<std::string>> page_script_hashes;
};

// The table generated at build time.
AssetTable embedded_asset_table();

// The decompressed bytes of the entry, or nothing (no such key, or a stream that does not decode).
std::optional<std::vector<unsigned char>> asset_get(const AssetTable& table, std::string_view key);

// The table's own script hashes followed by those of the page.
std::vector<std::string> asset_script_hashes(const AssetTable& table, std::string_view page_key);

// Decodes one whole Brotli stream through 4096-byte buffers; nothing when it is broken or truncated.
std::optional<std::vector<unsigned char>> brotli_decode(const unsigned char* data, std::size_t size);

}  // namespace bundle
