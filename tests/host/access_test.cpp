/*
 * Pins down which commands a page may call and which file paths its scopes cover. Most checks go
 * through the grant that build_access_grant returns, passing a command key and a caller's window,
 * locality and address to shell::admit; the last test builds a grant by hand to isolate a remote
 * entry. The scopes of an admission then feed path_in_scopes.
 */
#include "shell/access.h"

#include <gtest/gtest.h>

#include "bundle/access_grant.h"

namespace {

// One row is one call to admit and its expected outcome; a refused row expects 0 scopes.
struct AccessCase {
  const char* key;
  const char* window;
  bool local;
  bool admitted;
  std::size_t scopes;  // scopes handed to the command when admitted
};

// Rows come in contrasting pairs: the same key from a local and a remote page, or a granted
// command beside an ungranted one of the same plugin. Keys without a plugin prefix are admitted
// for local pages, even an arbitrary name, and "plugin:FS|read_file" shows that case counts.
TEST(AccessGrant, AdmitsTheGrantedCommandsOfLocalPagesOnly) {
  const bundle::AccessGrant grant = bundle::build_access_grant();
  const AccessCase cases[] = {
      {"plugin:window|close", "main", true, true, 0},
      {"plugin:window|start_dragging", "doc-3", true, true, 0},
      {"plugin:window|toggle_maximize", "doc-0", true, true, 0},
      {"plugin:window|set_fullscreen", "main", true, true, 0},
      {"plugin:window|create", "main", true, false, 0},
      {"plugin:window|set_title", "main", true, false, 0},
      {"plugin:event|listen", "main", true, true, 0},
      {"plugin:dialog|open", "main", true, true, 0},
      {"plugin:dialog|save", "doc-1", true, true, 0},
      {"plugin:dialog|message", "main", true, false, 0},
      {"plugin:dialog|confirm", "main", true, false, 0},
      {"plugin:fs|read_file", "main", true, true, 1},
      {"plugin:fs|write_file", "main", true, true, 1},
      {"plugin:fs|open", "main", true, true, 2},
      {"plugin:fs|write", "main", true, true, 1},
      {"plugin:fs|seek", "main", true, true, 0},
      {"plugin:fs|open_read", "main", true, true, 1},
      {"plugin:fs|read", "main", true, true, 0},
      {"plugin:fs|remove", "main", true, true, 1},
      {"plugin:fs|exists", "main", true, false, 0},
      {"plugin:fs|read_text_file", "main", true, false, 0},
      {"plugin:updater|check", "main", true, false, 0},
      {"plugin:updater|install", "main", true, false, 0},
      {"plugin:fs|read_file", "main", false, false, 0},
      {"plugin:window|close", "main", false, false, 0},
      {"ramu_take_opened_file", "main", true, true, 0},
      {"any_command_name", "doc-2", true, true, 0},
      {"ramu_take_opened_file", "main", false, false, 0},
      {"plugin:FS|read_file", "main", true, false, 0},
  };
  for (const AccessCase& c : cases) {
    // The address is the same in all rows, so locality alone separates "plugin:window|close"
    // admitted from the same key refused.
    const shell::Admission admission = shell::admit(grant, c.key, {c.window, c.window, c.local, "https://x.example/"});
    EXPECT_EQ(admission.admitted, c.admitted) << c.key << (c.local ? " local" : " remote");
    EXPECT_EQ(admission.scopes.size(), c.scopes) << c.key;
    // The refusal text is compared in full and must be empty on admission, so rewording it breaks
    // this test.
    EXPECT_EQ(admission.refusal, c.admitted ? "" : "Command " + std::string(c.key) + " not allowed by ACL") << c.key;
  }
}

TEST(AccessGrant, HoldsTheDefaultSetsAndTheAdditions) {
  const bundle::AccessGrant grant = bundle::build_access_grant();
  // Exact totals make an unnoticed gain or loss of a command fail here; a deliberate change to the
  // grant has to update them.
  EXPECT_EQ(grant.allowed.size(), 107u);
  EXPECT_TRUE(grant.denied.empty());
  EXPECT_EQ(grant.allowed.at("plugin:event|listen").size(), 2u);
  EXPECT_EQ(grant.allowed.at("plugin:window|is_fullscreen").size(), 2u);
  EXPECT_EQ(grant.scopes.size(), 4u);
  EXPECT_FALSE(grant.app_permissions);
}

TEST(AccessGrant, FileScopesAdmitEveryPathUnlessDenied) {
  const bundle::AccessGrant grant = bundle::build_access_grant();
  // The scopes are taken from a real admission, so this also depends on write_file being granted
  // to the main window.
  const auto scopes = shell::admit(grant, "plugin:fs|write_file", {"main", "main", true, ""}).scopes;
  for (const char* path : {"/tmp/a.nudo", "/etc/passwd", "/home/u/Ärger/x y.stl", "relative"}) {
    EXPECT_TRUE(shell::path_in_scopes(scopes, path)) << path;
  }
  // No scopes at all means no path is covered, not that every path is.
  EXPECT_FALSE(shell::path_in_scopes({}, "/tmp/a"));
  // The first list allows and the second denies. "/data/secret.txt" matches both and is refused,
  // so a denial wins; "/other" matches neither and is refused as well.
  const bundle::Scope limited{{{{"path", "/data/**"}}}, {{{"path", "/data/secret*"}}}};
  EXPECT_TRUE(shell::path_in_scopes({limited}, "/data/a/b"));
  EXPECT_FALSE(shell::path_in_scopes({limited}, "/data/secret.txt"));
  EXPECT_FALSE(shell::path_in_scopes({limited}, "/other"));
}

TEST(AccessGrant, ARemoteEntryAdmitsOnlyMatchingAddresses) {
  bundle::AccessGrant grant;
  bundle::GrantEntry remote;
  remote.windows = {"main"};
  // With local off, the entry serves only pages whose address fits the pattern.
  remote.local = false;
  remote.remote_url_pattern = "https://trusted.example/*";
  grant.allowed["plugin:app|version"] = {remote};
  // Each refusal below changes one condition of this admitted call: the host, then the window,
  // then a local page in place of a remote one.
  EXPECT_TRUE(shell::admit(grant, "plugin:app|version", {"main", "main", false, "https://trusted.example/p"}).admitted);
  EXPECT_FALSE(shell::admit(grant, "plugin:app|version", {"main", "main", false, "https://evil.example/p"}).admitted);
  EXPECT_FALSE(shell::admit(grant, "plugin:app|version", {"doc-0", "doc-0", false, "https://trusted.example/"}).admitted);
  EXPECT_FALSE(shell::admit(grant, "plugin:app|version", {"main", "main", true, ""}).admitted);
}

}  // namespace
