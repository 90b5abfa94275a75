#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bundle/access_grant.h"
#include "bundle/asset_table.h"

namespace bundle {

// Settings of one window; the shell's defaults where the program sets nothing.
struct WindowConfig {
  std::string label;
  std::string url;
  bool create = true;
  std::string title;
  int width = 800;
  int height = 600;
  bool decorations = true;
  bool drag_drop_enabled = true;
  bool use_https_scheme = false;
  std::string title_bar_style = "visible";
  bool hidden_title = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool visible = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
};

struct SecurityConfig {
  std::optional<std::string> content_security_policy;  // none: no policy header, no hashes in pages
  bool freeze_prototype = false;
  bool asset_protocol = false;
  bool isolation = false;
  std::vector<std::pair<std::string, std::string>> extra_headers;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  std::string frontend_dist;  // build-time only
  std::vector<std::string> icons;
  bool tray_icon = false;
  bool global_host_bridge = true;
  nlohmann::ordered_json plugins;  // plug-in name -> its settings
};

struct SemVer {
  unsigned long long major = 0;
  unsigned long long minor = 0;
  unsigned long long patch = 0;
  std::string pre;
  std::string build;
};

// Semantic version 2.0.0 text, or nothing.
std::optional<SemVer> parse_semver(std::string_view text);

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct WindowIcon {
  const unsigned char* rgba;  // the compiled-in pixels, not a copy
  int width;
  int height;
};

// Everything the shell is built from; read-only once built.
struct AppContext {
  AppConfig config;
  PackageInfo package;
  WindowIcon default_window_icon;
  std::unique_ptr<const AssetTable> assets;
  AccessGrant grant;
  std::vector<std::string_view> host_bridge_scripts;  // core, dialog, fs, updater
};

AppContext build_app_context(AssetTable assets);

}  // namespace bundle
