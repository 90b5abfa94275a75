/*
 * Builds the table of plug-in commands that pages may call, from two constant lists.
 * build_access_grant gives each shell command one entry, adds a second to two of them, then
 * appends the file commands with their scope numbers and last defines the scopes behind those
 * numbers. The order counts, because the first step assigns whole lists and the later ones append.
 * The denied commands, the global scopes and the application permissions keep their empty
 * defaults.
 */
#include "bundle/access_grant.h"

#include <initializer_list>

namespace bundle {
namespace {

struct AreaCommands {
  const char* area;
  // Only a view of a backing array, which lives as long as kAllowed because the table is
  // initialised from braces at namespace scope.
  std::initializer_list<const char*> commands;
};

// The shell's default sets of its core areas, plus the window controls, dialogs and file commands the page uses.
const AreaCommands kAllowed[] = {
    {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
             "version", "shell_version"}},
    {"dialog", {"open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
              "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
              "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
              "set_text", "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
              "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
              "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window", {"activity_name", "available_monitors", "close", "current_monitor", "cursor_position",
                "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
                "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable",
                "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible", "minimize",
                "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "scale_factor",
                "scene_identifier", "set_fullscreen", "start_dragging", "theme", "title", "toggle_maximize"}},
};

// File commands with the scopes of their entries (none: an entry without a scope).
struct FileCommand {
  const char* command;
  std::initializer_list<std::optional<std::uint64_t>> scopes;
};
// A command gets one entry per listed scope, so "open" ends with two entries, for scopes 1 and 3,
// and "write" with one scoped and one unscoped. A new scope number also needs the loop at the end
// of build_access_grant to reach it.
const FileCommand kFileCommands[] = {
    {"write_file", {1}}, {"open", {1, 3}}, {"write", {1, std::nullopt}},
    {"read_file", {2}},  {"remove", {4}},  {"seek", {std::nullopt}},
    {"open_read", {2}},  {"read", {std::nullopt}},
};

GrantEntry every_local_window(std::optional<std::uint64_t> scope = std::nullopt) {
  GrantEntry entry;
  entry.windows = {"*"};
  // The fields not set here keep their defaults: local pages, no web view patterns and no remote
  // address.
  entry.scope = scope;
  return entry;
}

// The areas and commands must give exactly the form that AccessGrant is keyed by: "event" and
// "listen" make "plugin:event|listen".
std::string key(const std::string& area, const std::string& command) { return "plugin:" + area + "|" + command; }

}  // namespace

AccessGrant build_access_grant() {
  AccessGrant grant;
  for (const AreaCommands& area : kAllowed) {
    for (const char* command : area.commands) grant.allowed[key(area.area, command)] = {every_local_window()};
  }
  // Two permissions of the default sets name these commands, so each carries two equal entries.
  for (const char* doubled : {"plugin:event|listen", "plugin:window|is_fullscreen"}) {
    // Must follow the loop above, whose assignment would replace the list and lose this second
    // entry.
    grant.allowed[doubled].push_back(every_local_window());
  }
  for (const FileCommand& file : kFileCommands) {
    auto& entries = grant.allowed[key("fs", file.command)];
    for (const auto& scope : file.scopes) entries.push_back(every_local_window(scope));
  }
  // Scopes 1 to 4 have equal contents but stay separate, as the entries refer to them by number.
  for (std::uint64_t scope = 1; scope <= 4; ++scope) grant.scopes[scope] = Scope{{{{"path", "**"}}}, {}};
  return grant;
}

}  // namespace bundle
