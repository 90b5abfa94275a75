#pragma once

#include <string>
#include <vector>

#include "shell/builder.h"

namespace shell {

// Where the self-updater looks for updates and the key their packages must be signed with.
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // Base64 of a minisign public-key file
};

// The self-updater: takes its settings from the configuration; the page may call none of its commands.
Plugin updater_plugin();

}  // namespace shell
