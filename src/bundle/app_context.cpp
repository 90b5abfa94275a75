/*
 * Assembles the one AppContext the shell starts from, out of compiled-in constants, the access
 * grant and the asset table handed in. build_app_context fills the configuration first, then
 * parses the version text with parse_semver and stops the program if that fails. The icon and the
 * bridge scripts stay pointers into static data, while the context takes ownership of the table.
 */
#include "bundle/app_context.h"

#include <cstdlib>
#include <iostream>

#include "bundle/build_settings.h"
#include "bundle/host_embeds.h"

namespace bundle {
namespace {

constexpr std::string_view kProductName = "NUDO3D maker";
// Goes into the configuration as text and into the package data parsed, so it must satisfy
// parse_semver or the program aborts at start.
constexpr std::string_view kVersion = "1.0.0";
constexpr std::string_view kIdentifier = "com.halvrik.nudo3d.zedov";
constexpr std::string_view kPackageName = "ramu3d";
constexpr std::string_view kUpdateManifestPath = "/dl/NUDO3D-maker-latest.json";

WindowConfig main_window() {
  WindowConfig window;
  window.label = "main";
  window.url = "index.html";
  window.create = true;
  window.title = std::string(kProductName);
  window.width = 1440;
  window.height = 900;
  window.decorations = false;
  window.drag_drop_enabled = false;
  window.use_https_scheme = true;
  window.title_bar_style = "overlay";
  window.hidden_title = true;
  return window;
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<unsigned long long> numeric_identifier(std::string_view text) {
  // Nineteen digits stay below the 64-bit limit of 18446744073709551615, so stoull cannot
  // overflow. "0" passes, "01" does not.
  if (!all_digits(text) || (text.size() > 1 && text.front() == '0') || text.size() > 19) return std::nullopt;
  return std::stoull(std::string(text));
}

bool valid_identifiers(std::string_view dotted, bool numeric_without_leading_zero) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = dotted.find('.', start);
    const std::string_view part = dotted.substr(start, dot == std::string_view::npos ? dotted.npos : dot - start);
    // An empty part catches a leading, doubled or trailing dot: for "rc." the second round starts
    // at the end of the text and finds nothing.
    if (part.empty() || part.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") !=
                            std::string_view::npos) {
      return false;
    }
    // Applies to the pre-release part only, so "rc.01" is refused there but accepted as build
    // data. "0a" passes in both, as it is not all digits.
    if (numeric_without_leading_zero && all_digits(part) && part.size() > 1 && part.front() == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  // The build part is cut off first because it may itself hold a "-": "1.0.0-rc.1+a-b" gives build
  // "a-b", then pre "rc.1", and leaves "1.0.0".
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    version.pre = std::string(text.substr(dash + 1));
    if (!valid_identifiers(version.pre, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  unsigned long long* fields[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto value = numeric_identifier(text.substr(0, dot));
    if (!value) return std::nullopt;
    *fields[i] = *value;
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return version;
}

AppContext build_app_context(AssetTable assets) {
  AppContext context;
  AppConfig& config = context.config;
  config.product_name = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);
  config.windows = {main_window()};
  config.frontend_dist = "../app/zedov";
  config.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};
  config.plugins["updater"] = {
      {"endpoints", {std::string(kUpdateServer) + std::string(kUpdateManifestPath)}},
      {"pubkey", std::string(kUpdatePublicKey)},
  };

  context.default_window_icon = {kWindowIconRgba, kWindowIconSize, kWindowIconSize};

  const std::optional<SemVer> version = parse_semver(kVersion);
  if (!version) {
    std::cerr << "the compiled-in version is not a semantic version: " << kVersion << '\n';
    std::abort();
  }
  context.package = {std::string(kProductName), *version, "", "", std::string(kPackageName)};

  context.grant = build_access_grant();
  // On the heap the table keeps its address when the context is moved, so references to it, such
  // as the one AnswerPrefetch captures, stay valid.
  context.assets = std::make_unique<const AssetTable>(std::move(assets));
  // Each view points at a compiled-in text, and the array's order is kept because pages run the
  // scripts in it.
  context.host_bridge_scripts.assign(kHostBridgeScripts, kHostBridgeScripts + kHostBridgeScriptCount);
  return context;
}

}  // namespace bundle
