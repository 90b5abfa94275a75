/*
 * Builds the table from the generated rows without copying or sorting: keys and streams point into
 * static data, and the rows must already be in key order for asset_get.
 */
#include "bundle/asset_table.h"
#include "bundle/asset_table_data.h"

namespace bundle {

AssetTable embedded_asset_table() {
  AssetTable table;
  table.entries.reserve(kEmbeddedAssetCount);
  for (std::size_t i = 0; i < kEmbeddedAssetCount; ++i) {
    const EmbeddedAssetRow& row = kEmbeddedAssetRows[i];
    table.entries.push_back({row.key, kEmbeddedAssetBlob + row.offset, row.size});
  }
  for (const char* const* hash = kEmbeddedScriptHashes; *hash; ++hash) table.script_hashes.emplace_back(*hash);
  return table;
}

}  // namespace bundle
