/*
 * Looks once for a newer signed package, a few seconds after the update thread starts.
 * auto_update_task copies the endpoint and key out of the shared settings, fetches the manifest
 * and lets decide_check judge it. It then downloads the package, verifies its signature, and only
 * after that looks at its kind and hands it to install_package. A step that fails simply ends the
 * task.
 */
#include "update/auto_update.h"

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "shell/updater_plugin.h"
#include "update/https_get.h"
#include "update/install.h"
#include "update/manifest.h"
#include "update/minisign.h"

namespace update {
namespace {

// Test-only: another manifest address, the CA that signs the test server's certificate and the key of the test
// packages' signatures.
constexpr const char* kTestEndpointVariable = "RAMU_TEST_UPDATE_ENDPOINT";
constexpr const char* kTestCaVariable = "RAMU_TEST_UPDATE_CA";
constexpr const char* kTestPubkeyVariable = "RAMU_TEST_UPDATE_PUBKEY";
// Test-only: the file that learns "ended" when the update thread is done, or "not started".
constexpr const char* kTestEndMarkVariable = "RAMU_TEST_UPDATE_END_MARK";

constexpr std::chrono::seconds kStartDelay{3};
constexpr std::size_t kMaxDownload = std::size_t{512} * 1024 * 1024;
// No packaging step records the kind of installation in this build.
constexpr std::string_view kBundleType = "unknown";

// A variable that is set but empty counts as set, so its empty text replaces the fallback.
std::string environment(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : fallback;
}

void mark_end(const char* how) {
  if (const char* mark = std::getenv(kTestEndMarkVariable)) std::ofstream(mark) << how;
}

}  // namespace

bool is_store_installation(std::string_view executable_path) {
  // g_utf8_strdown needs valid UTF-8, which a path need not be, so broken bytes are replaced
  // first. Both GLib calls return new strings, freed here once the search is done with them.
  gchar* valid = g_utf8_make_valid(executable_path.data(), static_cast<gssize>(executable_path.size()));
  gchar* lower = g_utf8_strdown(valid, -1);
  const bool store = std::string_view(lower).find("windowsapps") != std::string_view::npos;
  g_free(lower);
  g_free(valid);
  return store;
}

void startup_update_thread(shell::AppHandle app) {
  std::this_thread::sleep_for(kStartDelay);
  auto_update_task(std::move(app));
  mark_end("ended");
}

void note_update_not_started() { mark_end("not started"); }

void auto_update_task(shell::AppHandle app) {
  const auto settings = app->states.find<shell::UpdaterSettings>();
  if (!settings) return;
  std::string endpoint, pubkey;
  {
    // The lock covers only the copying; held through the downloads below, it would block other
    // users of the settings.
    std::lock_guard<std::mutex> lock(settings->mutex);
    if (settings->value.endpoints.empty()) return;
    endpoint = settings->value.endpoints.front();
    pubkey = settings->value.pubkey;
  }
  endpoint = environment(kTestEndpointVariable, endpoint);
  pubkey = environment(kTestPubkeyVariable, pubkey);
  const std::string ca_file = environment(kTestCaVariable, "");
  const std::string& version = app->config->version;

  const auto answer = https_get(endpoint_address(endpoint, version, kBundleType), "application/json", ca_file,
                                kMaxDownload);
  if (!answer) return;
  const CheckOutcome outcome = decide_check(answer->status, answer->body, version, kBundleType);
  const auto* update = std::get_if<Update>(&outcome);
  if (!update) return;

  const auto package = https_get(update->url, "application/octet-stream", ca_file, kMaxDownload);
  if (!package || package->status < 200 || package->status > 299) return;
  // verify_minisign returns a reason on failure and nothing on success, so a value here means
  // stop.
  if (verify_minisign(pubkey, update->signature, package->body)) return;
  const PackageKind kind = sniff_package(package->body);
  if (kind == PackageKind::Unknown) return;
  // The first entry of args is left out. With no entries at all, begin() + 1 would be out of
  // range, hence the test.
  const std::vector<std::string> program_args(app->args.empty() ? app->args.end() : app->args.begin() + 1,
                                              app->args.end());
  install_package(kind, package->body, program_args);
}

}  // namespace update
