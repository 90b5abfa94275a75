/*
 * Builds the updater plugin, whose setup checks the configured endpoints and public key and puts
 * them into the application's shared states. Setup returns an error text, or nullopt on success.
 */
#include "shell/updater_plugin.h"

namespace shell {

Plugin updater_plugin() {
  Plugin plugin{"updater", {}, {}, {}};
  plugin.setup = [](const AppHandle& app, const Json& settings) -> Status {
    UpdaterSettings updater;
    const auto endpoints = settings.find("endpoints");
    if (endpoints == settings.end() || !endpoints->is_array() || endpoints->empty()) {
      return std::string("updater: no endpoints configured");
    }
    for (const Json& endpoint : *endpoints) {
      if (!endpoint.is_string()) return std::string("updater: an endpoint is not a text");
      updater.endpoints.push_back(endpoint.get<std::string>());
    }
    const auto pubkey = settings.find("pubkey");
    if (pubkey == settings.end() || !pubkey->is_string()) return std::string("updater: no public key configured");
    updater.pubkey = pubkey->get<std::string>();
    // Reached only when both settings have passed, so a list such as ["a", 5] leaves no
    // half-filled state behind.
    app->states.manage(std::move(updater));
    return std::nullopt;
  };
  return plugin;
}

}  // namespace shell
