#pragma once

#include <string>
#include <vector>

#include "bundle/access_grant.h"

namespace shell {

// Where a call comes from.
struct CallSite {
  std::string window;
  std::string webview;
  bool local = false;  // the page is served from the program's own asset table
  std::string url;
};

struct Admission {
  bool admitted = false;
  std::vector<bundle::Scope> scopes;  // of the admitting entries
  std::string refusal;                // the page's error text when not admitted
};

// Whether the page at site may call key ("plugin:AREA|COMMAND", or one of the program's own command names).
Admission admit(const bundle::AccessGrant& grant, const std::string& key, const CallSite& site);

// Whether the scopes allow the path: some allowed {"path": glob} matches it and no denied one does.
bool path_in_scopes(const std::vector<bundle::Scope>& scopes, const std::string& path);

}  // namespace shell
