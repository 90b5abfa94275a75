/*
 * Checks the assets built into the program as a page would receive them: through the table and
 * serve_asset, with status, content type and body. It also ties the table's script hashes to the
 * bytes really served. The tests work on the built page, so changing the page, a locale or a
 * listed script and building again can change their results.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bundle/asset_server.h"
#include "bundle/asset_table.h"

namespace {

TEST(EmbeddedAssets, TheBuiltPageIsServedFromTheProgram) {
  const bundle::AssetTable table = bundle::embedded_asset_table();
  ASSERT_FALSE(table.entries.empty());
  for (std::size_t i = 1; i < table.entries.size(); ++i) {
    // Strictly less, so a key that occurs twice fails as well.
    EXPECT_LT(table.entries[i - 1].key, table.entries[i].key) << "entries must be sorted for the lookup";
  }
  const auto response = bundle::serve_asset(table, "ramu3d://localhost/", "ramu3d://localhost", "ramu3d://localhost");
  ASSERT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type, "text/html");
  const std::string page(response.body.begin(), response.body.end());
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html>", 0), 0u);
  const std::string statement = "window.RAMU3DtemplateJson = ";
  const std::size_t first = page.find(statement);
  ASSERT_NE(first, std::string::npos);
  // Found once and not again: a second template statement in the page would overwrite the value
  // set by the first.
  EXPECT_EQ(page.find(statement, first + 1), std::string::npos);
}

TEST(EmbeddedAssets, EntriesStayCompressedUntilAsked) {
  const bundle::AssetTable table = bundle::embedded_asset_table();
  for (const bundle::AssetEntry& entry : table.entries) {
    const auto bytes = bundle::asset_get(table, entry.key);
    ASSERT_TRUE(bytes.has_value()) << entry.key;
    // The entry's size is that of the stored form and the bytes are the unpacked ones. An asset
    // that does not shrink, such as a very small one, would fail here.
    EXPECT_LT(entry.size, bytes->size()) << entry.key;
  }
}

TEST(EmbeddedAssets, EveryLocaleFileIsServedAsJson) {
  const bundle::AssetTable table = bundle::embedded_asset_table();
  const std::string folder = "/addons/LANG_switch/";
  std::size_t locales = 0;
  for (const bundle::AssetEntry& entry : table.entries) {
    const std::string key(entry.key);
    if (key.rfind(folder, 0) != 0) continue;
    ++locales;
    // The key already begins with a slash, so it follows the host directly.
    const auto response = bundle::serve_asset(table, "ramu3d://localhost" + key, "ramu3d://localhost", "ramu3d://localhost");
    EXPECT_EQ(response.status, 200) << key;
    EXPECT_EQ(response.content_type, "application/json") << key;
    ASSERT_FALSE(response.body.empty()) << key;
    EXPECT_EQ(response.body.front(), '{') << key;
  }
  // 29 languages with four files each, six more profiles for German and English.
  EXPECT_EQ(locales, 128u);
}

// "'sha256-" and the Base64 text of the SHA-256 digest of the bytes, and "'".
std::string script_hash(const std::vector<std::uint8_t>& bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, bytes.data(), static_cast<gssize>(bytes.size()));
  std::array<guint8, 32> digest{};
  // Holds the room in the buffer on entry and the bytes written afterwards. Reading the digest
  // closes the checksum, so no update may follow.
  gsize length = digest.size();
  g_checksum_get_digest(checksum, digest.data(), &length);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest.data(), length);
  // Copied into the string before the GLib buffer is released.
  std::string hash = "'sha256-" + std::string(base64) + "'";
  g_free(base64);
  return hash;
}

TEST(EmbeddedAssets, TheScriptHashesAreThoseOfTheScriptsServed) {
  const bundle::AssetTable table = bundle::embedded_asset_table();
  // The order matters: the hashes are compared as lists, so it must match the order in the table.
  const std::vector<std::string> scripts = {
      "addons/VER_aviradazuruv/js/torvane.js",
      "addons/VER_aviradazuruv/js/ramumanifold.js",
      "addons/import_STLminify/vendor/meshfix-wasm/worker.js",
      "addons/import_STLminify/vendor/meshfix-wasm/meshfix-core.js",
  };
  std::vector<std::string> served;
  for (const std::string& script : scripts) {
    const auto response =
        bundle::serve_asset(table, "ramu3d://localhost/" + script, "ramu3d://localhost", "ramu3d://localhost");
    ASSERT_EQ(response.status, 200) << script;
    ASSERT_EQ(response.content_type, "text/javascript") << script;
    // Hashed from the response and not from the stored entry, since a browser checks the bytes it
    // receives; any change made while serving would show.
    served.push_back(script_hash(response.body));
    // 8 characters of prefix, 44 of Base64 for 32 bytes, and the closing quote make 53.
    EXPECT_EQ(served.back().size(), 53u) << script;
  }
  EXPECT_EQ(table.script_hashes, served);
  EXPECT_EQ(bundle::asset_script_hashes(table, "/index.html"), served);
}

}  // namespace
