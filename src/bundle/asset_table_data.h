#pragma once

#include <cstddef>

// The compressed front-end as the build generates it (tools/gen-asset-table.js).
namespace bundle {

struct EmbeddedAssetRow {
  const char* key;
  std::size_t offset;  // into kEmbeddedAssetBlob
  std::size_t size;    // bytes of the Brotli stream
};

extern const EmbeddedAssetRow kEmbeddedAssetRows[];
extern const std::size_t kEmbeddedAssetCount;
extern const unsigned char* const kEmbeddedAssetBlob;
// Ends with nullptr.
extern const char* const kEmbeddedScriptHashes[];

}  // namespace bundle
