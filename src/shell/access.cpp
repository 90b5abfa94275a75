/*
 * Decides whether a page's call of a command goes ahead, and whether a path falls within given
 * scopes. admit looks the key up in the grant's allowed and denied tables, keeps the entries that
 * fit the call's origin and window, and gathers the scopes of the allowing ones; path_in_scopes
 * judges a path against such a list. In both, a matching denial outweighs any allowance.
 */
#include "shell/access.h"

#include <fnmatch.h>

#include "shell/messages.h"

namespace shell {
namespace {

bool glob(const std::string& pattern, const std::string& text) { return fnmatch(pattern.c_str(), text.c_str(), 0) == 0; }

bool any_glob(const std::vector<std::string>& patterns, const std::string& text) {
  for (const std::string& pattern : patterns) {
    if (glob(pattern, text)) return true;
  }
  return false;
}

bool entry_matches(const bundle::GrantEntry& entry, const CallSite& site) {
  const bool origin = entry.local ? site.local : !site.local && glob(entry.remote_url_pattern, site.url);
  return origin && (any_glob(entry.windows, site.window) || any_glob(entry.webviews, site.webview));
}

// The pointers lead into table, so they hold only while the grant lives unchanged.
std::vector<const bundle::GrantEntry*> matching(const std::map<std::string, std::vector<bundle::GrantEntry>>& table,
                                                const std::string& key, const CallSite& site) {
  std::vector<const bundle::GrantEntry*> found;
  const auto it = table.find(key);
  if (it == table.end()) return found;
  for (const bundle::GrantEntry& entry : it->second) {
    if (entry_matches(entry, site)) found.push_back(&entry);
  }
  return found;
}

bool scope_value_matches(const std::vector<nlohmann::json>& values, const std::string& path) {
  for (const nlohmann::json& value : values) {
    const auto it = value.find("path");
    if (it != value.end() && it->is_string() && glob(it->get<std::string>(), path)) return true;
  }
  return false;
}

}  // namespace

Admission admit(const bundle::AccessGrant& grant, const std::string& key, const CallSite& site) {
  Admission result;
  const bool plugin_command = key.rfind("plugin:", 0) == 0;
  // Without application permissions in the grant, local pages may call all of the program's own commands.
  if (!plugin_command && site.local && !grant.app_permissions) {
    result.admitted = true;
    return result;
  }
  const auto allowed = matching(grant.allowed, key, site);
  // A key that no entry allows is refused just like a denied one.
  if (allowed.empty() || !matching(grant.denied, key, site).empty()) {
    result.refusal = format(kNotAllowed, key);
    return result;
  }
  result.admitted = true;
  for (const bundle::GrantEntry* entry : allowed) {
    // An entry without a scope still admits the call; it only adds nothing to the scopes.
    if (!entry->scope) continue;
    const auto scope = grant.scopes.find(*entry->scope);
    if (scope != grant.scopes.end()) result.scopes.push_back(scope->second);
  }
  if (plugin_command) {
    // For plugin:fs|read the bar is at 9, so two characters from position 7 give fs.
    const std::string area = key.substr(7, key.find('|') - 7);
    const auto global = grant.global_scopes.find(area);
    if (global != grant.global_scopes.end()) result.scopes.push_back(global->second);
  }
  return result;
}

bool path_in_scopes(const std::vector<bundle::Scope>& scopes, const std::string& path) {
  // Stays false for an empty list, so without scopes no path is allowed.
  bool allowed = false;
  for (const bundle::Scope& scope : scopes) {
    if (scope_value_matches(scope.deny, path)) return false;
    allowed = allowed || scope_value_matches(scope.allow, path);
  }
  return allowed;
}

}  // namespace shell
