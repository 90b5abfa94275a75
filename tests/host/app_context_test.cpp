/*
 * Checks the context that bundle::build_app_context puts together around an asset table: identity,
 * main window, page security, icons, updater settings and bridge scripts. The AppContext tests
 * each build a fresh context over one shared table, so they do not depend on their order. The
 * expected values are written out, so a change of the configuration has to be made here as well.
 * The last test covers the version parser by itself.
 */
#include "bundle/app_context.h"

#include <gtest/gtest.h>

#include <string>

#include "asset_test_support.h"

namespace {

bundle::AppContext context_with_one_asset() {
  // The context refers to the streams, so they live as long as the test program.
  static const TestAssets kAssets = [] {
    TestAssets assets;
    assets.add("/index.html", "<html></html>");
    // Returning the local moves or elides it, which leaves the strings where they are, so the
    // table's pointers stay valid. In a copy they would still point into the original's strings.
    return assets;
  }();
  return bundle::build_app_context(kAssets.table);
}

TEST(AppContext, CarriesTheProductIdentityAndPackage) {
  const bundle::AppContext context = context_with_one_asset();
  EXPECT_EQ(context.config.product_name, "NUDO3D maker");
  EXPECT_EQ(context.config.version, "1.0.0");
  EXPECT_EQ(context.config.identifier, "com.halvrik.nudo3d.zedov");
  EXPECT_EQ(context.package.name, "NUDO3D maker");
  EXPECT_EQ(context.package.package_name, "ramu3d");
  // The version from the config again, split into numbers: "1.0.0" gives 1, 0 and 0 with an empty
  // pre-release part.
  EXPECT_EQ(context.package.version.major, 1u);
  EXPECT_EQ(context.package.version.minor, 0u);
  EXPECT_EQ(context.package.version.patch, 0u);
  EXPECT_TRUE(context.package.version.pre.empty());
  EXPECT_TRUE(context.package.authors.empty());
  EXPECT_TRUE(context.package.description.empty());
}

TEST(AppContext, HasOneFramelessMainWindow) {
  const bundle::AppContext context = context_with_one_asset();
  // Ends the test on a mismatch, because front() on an empty vector is undefined.
  ASSERT_EQ(context.config.windows.size(), 1u);
  const bundle::WindowConfig& main = context.config.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_TRUE(main.create);
  EXPECT_EQ(main.title, "NUDO3D maker");
  EXPECT_EQ(main.width, 1440);
  EXPECT_EQ(main.height, 900);
  EXPECT_FALSE(main.decorations);
  EXPECT_FALSE(main.drag_drop_enabled);
  EXPECT_TRUE(main.use_https_scheme);
  EXPECT_EQ(main.title_bar_style, "overlay");
  EXPECT_TRUE(main.hidden_title);
  EXPECT_TRUE(main.resizable);
  EXPECT_FALSE(main.fullscreen);
}

TEST(AppContext, PageSecurityAddsNothing) {
  const bundle::AppContext context = context_with_one_asset();
  EXPECT_FALSE(context.config.security.content_security_policy.has_value());
  EXPECT_FALSE(context.config.security.freeze_prototype);
  EXPECT_FALSE(context.config.security.asset_protocol);
  EXPECT_FALSE(context.config.security.isolation);
  EXPECT_TRUE(context.config.security.extra_headers.empty());
  EXPECT_FALSE(context.config.tray_icon);
  EXPECT_TRUE(context.config.global_host_bridge);
}

TEST(AppContext, IconsAndBuildFolder) {
  const bundle::AppContext context = context_with_one_asset();
  EXPECT_EQ(context.config.frontend_dist, "../app/zedov");
  const std::vector<std::string> icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                          "icons/icon.icns", "icons/icon.ico"};
  EXPECT_EQ(context.config.icons, icons);
  EXPECT_EQ(context.default_window_icon.width, 32);
  EXPECT_EQ(context.default_window_icon.height, 32);
  // The pixel check below reads through this pointer, so a null one ends the test here. At four
  // bytes a pixel and 32 pixels a row, its index is (16 * 32 + 16) * 4 + 3 = 2115, the alpha byte
  // of column 16 in row 16.
  ASSERT_NE(context.default_window_icon.rgba, nullptr);
  // The icon is opaque in its middle.
  EXPECT_EQ(context.default_window_icon.rgba[(16 * 32 + 16) * 4 + 3], 255);
}

TEST(AppContext, UpdaterIsTheOnlyPluginSetting) {
  const bundle::AppContext context = context_with_one_asset();
  const auto& plugins = context.config.plugins;
  ASSERT_EQ(plugins.size(), 1u);
  const auto& updater = plugins.at("updater");
  ASSERT_EQ(updater.size(), 2u);
  ASSERT_EQ(updater.at("endpoints").size(), 1u);
  const std::string endpoint = updater.at("endpoints")[0];
  // rfind from position 0 can match at the start only, so the result 0 means that the text begins
  // with this prefix.
  EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
  // The ending is 28 characters long, a number that has to change with the file name. For a
  // shorter endpoint size() - 28 wraps round and substr throws std::out_of_range, which fails the
  // test too.
  EXPECT_EQ(endpoint.substr(endpoint.size() - 28), "/dl/NUDO3D-maker-latest.json");
  const std::string pubkey = updater.at("pubkey");
  EXPECT_EQ(pubkey.size(), 152u);
  EXPECT_EQ(pubkey.rfind("dW50cnVzdGVkIGNvbW1lbnQ6", 0), 0u) << "Base64 of an \"untrusted comment:\" line";
}

TEST(AppContext, TakesOverTheAssetTableAndTheFourBridgeScripts) {
  const bundle::AppContext context = context_with_one_asset();
  ASSERT_NE(context.assets, nullptr);
  EXPECT_TRUE(bundle::asset_get(*context.assets, "/index.html").has_value());
  // The scripts are checked by position, so their order counts: the one that assigns
  // window.__RAMU_HOST__ comes before those that set members of host.
  ASSERT_EQ(context.host_bridge_scripts.size(), 4u);
  EXPECT_NE(context.host_bridge_scripts[0].find("window.__RAMU_HOST__ = {"), std::string_view::npos);
  EXPECT_NE(context.host_bridge_scripts[1].find("host.dialog ="), std::string_view::npos);
  EXPECT_NE(context.host_bridge_scripts[2].find("host.fs ="), std::string_view::npos);
  EXPECT_NE(context.host_bridge_scripts[3].find("host.updater ="), std::string_view::npos);
}

struct SemVerCase {
  const char* text;
  bool valid;
};

TEST(SemVer, ParsesOnlySemanticVersions) {
  // The refused texts show the rules: exactly three numbers, no leading zero in them or in a
  // numeric pre-release part, nothing empty after the hyphen, no leading v and no letter in place
  // of a number.
  const SemVerCase cases[] = {
      {"1.0.0", true},       {"0.0.1", true},    {"10.20.30-rc.1+build.5", true}, {"1.0.0-alpha", true},
      {"1.0", false},        {"1.0.0.0", false}, {"01.0.0", false},               {"1.0.0-01", false},
      {"1.0.0-", false},     {"", false},        {"v1.0.0", false},               {"1.a.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(bundle::parse_semver(c.text).has_value(), c.valid) << c.text;
  const auto version = bundle::parse_semver("10.20.30-rc.1+build.5");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->major, 10u);
  EXPECT_EQ(version->minor, 20u);
  EXPECT_EQ(version->patch, 30u);
  // The pre-release part ends at the plus sign, and neither part keeps the sign that introduces
  // it.
  EXPECT_EQ(version->pre, "rc.1");
  EXPECT_EQ(version->build, "build.5");
}

}  // namespace
