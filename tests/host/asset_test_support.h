#pragma once

#include <brotli/encode.h>

#include <string>
#include <utility>
#include <vector>

#include "bundle/asset_table.h"

// A small asset table built in the test, with the streams kept alive beside it.
struct TestAssets {
  std::vector<std::pair<std::string, std::string>> files;  // key -> stored bytes (usually Brotli)
  bundle::AssetTable table;

  static std::string compress(const std::string& text) {
    std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const uint8_t*>(text.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
  }

  // Keys must be added in sorted order.
  TestAssets& add(const std::string& key, const std::string& content) { return add_stored(key, compress(content)); }

  TestAssets& add_stored(const std::string& key, const std::string& stored) {
    files.emplace_back(key, stored);
    rebuild();
    return *this;
  }

  void rebuild() {
    table.entries.clear();
    for (const auto& [key, stored] : files) {
      table.entries.push_back({key, reinterpret_cast<const unsigned char*>(stored.data()), stored.size()});
    }
  }
};
