/*
 * Checks how a URL becomes an answer: serve_asset takes the path from the URL, looks it up in a
 * table of Brotli streams, falls back to the page when nothing matches, and sets status, content
 * type and allowed origin. The request paths run through one parameterised test over the same
 * small table, and the functions for path, key and content type are also tested by themselves. A
 * fallback to the page still has status 200, so its body is what tells it apart; 500 appears when
 * the table has no page that can be decoded.
 */
#include "bundle/asset_server.h"

#include <gtest/gtest.h>

#include <string>

#include "asset_test_support.h"
#include "bundle/content_type.h"

namespace {

constexpr const char* kOrigin = "ramu3d://localhost";
const std::string kPage = "<html><head></head><body>page</body></html>";

TestAssets sample_assets() {
  // The keys stand in sorted order, as add requires, so a new file goes in at its place and not at
  // the end. /broken.js is stored without compression, which makes its decoding fail.
  TestAssets assets;
  assets.add("/addons/LANG_switch/de-de/basis.json", "{\"sprache\":\"de\"}")
      .add("/addons/VER_aviradazuruv/js/torvane.js", "export default 1;")
      .add("/addons/VER_aviradazuruv/js/torvane.wasm", std::string("\0asm\1\0\0\0", 8))
      .add_stored("/broken.js", "this is not a brotli stream")
      .add("/docs.html", "<html>docs</html>")
      .add("/folder/index.html", "<html>folder</html>")
      .add("/index.html", kPage)
      .add("/notes.txt", "plain words");
  return assets;
}

std::string body_of(const bundle::AssetResponse& response) {
  return std::string(response.body.begin(), response.body.end());
}

struct ServeCase {
  const char* name;
  std::string url;
  int status;
  std::string type;
  std::string body;
};

// gtest finds this function by the type of its argument and prints the case's name in messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const ServeCase& c, std::ostream* os) { *os << c.name; }

class ServeAsset : public testing::TestWithParam<ServeCase> {};

TEST_P(ServeAsset, AnswersWithStatusTypeAndBytes) {
  const TestAssets assets = sample_assets();
  const ServeCase& c = GetParam();
  const bundle::AssetResponse response = bundle::serve_asset(assets.table, c.url, kOrigin, "ramu3d://localhost");
  EXPECT_EQ(response.status, c.status);
  EXPECT_EQ(response.content_type, c.type);
  EXPECT_EQ(body_of(response), c.body);
  EXPECT_EQ(response.allow_origin, "ramu3d://localhost");
}

const std::string kScript = "export default 1;";
// The length is given because the content begins with a zero byte: built from the pointer alone,
// the string would be empty.
const std::string kWasm("\0asm\1\0\0\0", 8);

// A path with no file of its own can match with .html added, as /docs does, or as a folder with
// index.html, as /folder does; failing these, the page answers. The type follows the bytes that
// are served, so /missing.json is text/html, but .svg keeps its own type even over the page. An
// origin that does not match leaves an empty path, which also leads to the page. The names become
// part of the test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    RequestPaths, ServeAsset,
    testing::Values(
        ServeCase{"origin_without_slash_serves_the_page", "ramu3d://localhost", 200, "text/html", kPage},
        ServeCase{"root_serves_the_page", "ramu3d://localhost/", 200, "text/html", kPage},
        ServeCase{"query_is_cut_before_lookup", "ramu3d://localhost/addons/VER_aviradazuruv/js/torvane.js?v=1.0.0",
                  200, "text/javascript", kScript},
        ServeCase{"fragment_is_cut_before_lookup", "ramu3d://localhost/index.html#url=x", 200, "text/html", kPage},
        ServeCase{"unknown_file_gets_the_page_sniffed_as_html",
                  "ramu3d://localhost/addons/VER_aviradazuruv/js/torvane.wasm.version", 200, "text/html", kPage},
        ServeCase{"wasm_is_recognised_by_its_signature", "ramu3d://localhost/addons/VER_aviradazuruv/js/torvane.wasm",
                  200, "application/wasm", kWasm},
        ServeCase{"locale_file_is_json", "ramu3d://localhost/addons/LANG_switch/de-de/basis.json", 200,
                  "application/json", "{\"sprache\":\"de\"}"},
        ServeCase{"missing_language_gets_the_page", "ramu3d://localhost/addons/LANG_switch/xx-xx/basis.json", 200,
                  "text/html", kPage},
        ServeCase{"trailing_slash_is_removed", "ramu3d://localhost/index.html/", 200, "text/html", kPage},
        ServeCase{"encoded_slashes_are_decoded", "ramu3d://localhost/addons%2FVER_aviradazuruv%2Fjs%2Ftorvane.js", 200,
                  "text/javascript", kScript},
        ServeCase{"backslashes_separate_segments", "ramu3d://localhost/addons\\VER_aviradazuruv\\js\\torvane.js", 200,
                  "text/javascript", kScript},
        ServeCase{"empty_and_dot_segments_are_dropped", "ramu3d://localhost//addons/./VER_aviradazuruv//js/torvane.js",
                  200, "text/javascript", kScript},
        ServeCase{"missing_svg_is_typed_by_extension", "ramu3d://localhost/missing.svg", 200, "image/svg+xml", kPage},
        ServeCase{"missing_json_is_typed_by_sniffing_the_page", "ramu3d://localhost/missing.json", 200, "text/html",
                  kPage},
        ServeCase{"html_extension_is_tried_second", "ramu3d://localhost/docs", 200, "text/html", "<html>docs</html>"},
        ServeCase{"folder_index_is_tried_third", "ramu3d://localhost/folder", 200, "text/html", "<html>folder</html>"},
        ServeCase{"stream_that_fails_to_decode_counts_as_missing", "ramu3d://localhost/broken.js", 200, "text/html",
                  kPage},
        ServeCase{"plain_text_falls_to_the_extension", "ramu3d://localhost/notes.txt", 200, "text/plain",
                  "plain words"},
        ServeCase{"foreign_origin_gives_the_empty_path", "https://elsewhere.example/addons/VER_aviradazuruv/js/torvane.js",
                  200, "text/html", kPage}),
    [](const testing::TestParamInfo<ServeCase>& info) { return std::string(info.param.name); });

TEST(ServeAssetFailure, WithoutAPageTheAnswerIs500WithThePath) {
  TestAssets assets;
  assets.add("/other.js", "1");
  // The allowed origin differs from the serving one here, which shows that allow_origin comes from
  // the fourth argument and not from the URL.
  const auto response = bundle::serve_asset(assets.table, "ramu3d://localhost/nothing/here?x=1", kOrigin, "ramu3d://a");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.content_type, "text/plain");
  EXPECT_EQ(response.allow_origin, "ramu3d://a");
  // The path is reported without its leading slash and its query: /nothing/here?x=1 gives
  // nothing/here.
  EXPECT_EQ(body_of(response), "asset not found: nothing/here");
}

TEST(ServeAssetFailure, ABrokenPageCountsAsMissing) {
  TestAssets assets;
  assets.add_stored("/index.html", "garbage");
  const auto response = bundle::serve_asset(assets.table, "ramu3d://localhost/", kOrigin, kOrigin);
  EXPECT_EQ(response.status, 500);
  // The URL asks for the root, yet the message names index.html, because the empty path has been
  // replaced by the page's name.
  EXPECT_EQ(body_of(response), "asset not found: index.html");
}

TEST(ServeAssetText, HtmlWithInvalidUtf8IsServedWithReplacementCharacters) {
  TestAssets assets;
  assets.add("/index.html", "<html>\xFF</html>");
  const auto response = bundle::serve_asset(assets.table, "ramu3d://localhost/", kOrigin, kOrigin);
  // The byte FF cannot occur in UTF-8; it comes out as the three bytes of U+FFFD, so the body is
  // two bytes longer than the file.
  EXPECT_EQ(body_of(response), "<html>\xEF\xBF\xBD</html>");
}

TEST(RequestPath, IsDecodedWithInvalidUtf8Replaced) {
  // The expected literal is split before the b, which is a hexadecimal digit and would otherwise
  // be read as part of the escape before it.
  EXPECT_EQ(bundle::request_path_of("ramu3d://localhost/a%FFb", kOrigin), "a\xEF\xBF\xBD" "b");
  // A percent sign that is not followed by two hexadecimal digits stays as it is.
  EXPECT_EQ(bundle::request_path_of("ramu3d://localhost/100%", kOrigin), "100%");
  EXPECT_EQ(bundle::request_path_of("ramu3d://localhost/%zz", kOrigin), "%zz");
}

TEST(AssetKey, JoinsSegments) {
  EXPECT_EQ(bundle::asset_key_of("index.html"), "/index.html");
  EXPECT_EQ(bundle::asset_key_of("a\\b//./c/"), "/a/b/c");
  EXPECT_EQ(bundle::asset_key_of("."), "/");
  // Two dots are an ordinary segment here: they are neither dropped like a single dot nor resolved
  // against the segment before.
  EXPECT_EQ(bundle::asset_key_of("a/../b"), "/a/../b");
}

struct ExtensionCase {
  const char* path;
  const char* type;
};

TEST(ContentType, ExtensionTableIsExactAndCaseSensitive) {
  // An extension that is not known and a path without one both give text/html; .wasm and .JS are
  // such cases, so WebAssembly gets its type from its bytes instead. The last extension decides:
  // a.tar.js is typed as .js.
  const ExtensionCase cases[] = {
      {"a.js", "text/javascript"},       {"a.mjs", "text/javascript"},   {"a.json", "application/json"},
      {"a.jsonld", "application/ld+json"}, {"a.html", "text/html"},      {"a.css", "text/css"},
      {"a.less", "text/css"},            {"a.sass", "text/css"},         {"a.styl", "text/css"},
      {"a.csv", "text/csv"},             {"a.txt", "text/plain"},        {"a.svg", "image/svg+xml"},
      {"a.ico", "image/vnd.microsoft.icon"}, {"a.bin", "application/octet-stream"}, {"a.rtf", "application/rtf"},
      {"a.mp4", "video/mp4"},            {"a.wasm", "text/html"},        {"a.JS", "text/html"},
      {"noextension", "text/html"},      {"a.tar.js", "text/javascript"},
  };
  for (const auto& c : cases) EXPECT_EQ(bundle::content_type_for_extension(c.path), c.type) << c.path;
}

TEST(ContentType, SniffedTypeWinsOverExtensionExceptForSvg) {
  EXPECT_EQ(bundle::content_type_for("x.js", "<html><body>"), "text/html");
  EXPECT_EQ(bundle::content_type_for("x.svg", "<html><body>"), "image/svg+xml");
  EXPECT_EQ(bundle::content_type_for("x.png", "\x89PNG\r\n\x1A\n...."), "image/png");
  // The word html alone is no sign of a page, so nothing is recognised and the extension decides.
  // In the next case the blanks before the doctype do not hinder the recognition.
  EXPECT_EQ(bundle::content_type_for("x.js", "const html = 1;"), "text/javascript");
  EXPECT_EQ(bundle::content_type_for("x.json", "  <!DOCTYPE html><html>"), "text/html");
}

}  // namespace
