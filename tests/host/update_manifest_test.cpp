/*
 * Checks how the answer to an update check is turned into a decision, along with the platform
 * keys, the endpoint addresses and the publication date format. The outcome helper folds the
 * result into one text, always against an installed version 1.0.0, so a whole check fits into one
 * table row of status, body and expected text.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The outcome as one text: "none", "update <key> <url> <signature>" or "fail".
std::string outcome(int status, const std::string& body, const std::string& bundle_type = "deb") {
  const auto result = update::decide_check(status, body, "1.0.0", bundle_type);
  if (std::holds_alternative<update::NoUpdate>(result)) return "none";
  if (const auto* u = std::get_if<update::Update>(&result)) {
    return "update " + u->platform_key + " " + u->url + " " + u->signature;
  }
  // Whatever is neither NoUpdate nor Update counts as a failure, and its details are not compared.
  return "fail";
}

TEST(UpdateManifest, PlatformKeysNameThisBuildMostSpecificFirst) {
  EXPECT_EQ(update::platform_keys("deb"), (std::vector<std::string>{"linux-x86_64-deb", "linux-x86_64"}));
  EXPECT_EQ(update::platform_keys("unknown"), (std::vector<std::string>{"linux-x86_64-unknown", "linux-x86_64"}));
}

TEST(UpdateManifest, EndpointVariablesAreFilledInPlainAndPercentEncoded) {
  // A placeholder is recognised in plain braces and with the braces written as %7B and %7D; an
  // address without placeholders comes back unchanged.
  EXPECT_EQ(update::endpoint_address("https://h/{{target}}/{{arch}}/{{current_version}}?k=%7B%7Bbundle_type%7D%7D",
                                     "1.0.0", "deb"),
            "https://h/linux/x86_64/1.0.0?k=deb");
  EXPECT_EQ(update::endpoint_address("https://h/dl/NUDO3D-maker-latest.json", "1.0.0", "deb"),
            "https://h/dl/NUDO3D-maker-latest.json");
  EXPECT_EQ(update::endpoint_address("https://h/{{target}}{{target}}", "1.0.0", "deb"), "https://h/linuxlinux");
}

TEST(UpdateManifest, PubDateMustBeAnRfc3339DateTime) {
  // Calendar rules count too: 29 February passes in 2024 and fails in 2023. Second 60 passes at
  // 23:59 UTC and fails at 12:00. The offset needs its colon, and a decimal point needs a digit
  // after it.
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"2026-12-17T11:37:00Z", true},       {"2026-12-17t11:37:00z", true},   {"2026-12-17T11:37:00.123+01:00", true},
      {"2024-02-29T00:00:00-05:30", true},  {"2016-12-31T23:59:60Z", true},   {"2026-12-17", false},
      {"2026-12-17T11:37:00", false},       {"2026-12-17 11:37:00Z", false},  {"2023-02-29T00:00:00Z", false},
      {"2026-13-01T00:00:00Z", false},      {"2026-12-17T24:00:00Z", false},  {"2026-12-17T11:37:00.Z", false},
      {"2026-12-17T11:37:00+0100", false},  {"2026-12-17T12:00:60Z", false},  {"2026-12-17T11:37:00Zx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(update::is_rfc3339_date_time(c.text), c.valid) << c.text;
}

TEST(UpdateManifest, CheckOutcomeFollowsStatusManifestAndVersion) {
  // These are members only, without the outer braces: a case puts the version in front and the
  // closing brace behind.
  const std::string both =
      R"("platforms":{"linux-x86_64-deb":{"url":"https://a/deb","signature":"S1"},)"
      R"("linux-x86_64":{"url":"https://a/any","signature":"S2"}})";
  // Status 204 means no update whatever the body says, and 201 is read like 200; a 404 fails even
  // with a usable manifest. The version is compared with 1.0.0, so 1.0.1-beta.1 is an update and
  // 1.0.0-rc.1 is not. An older version without an entry for this platform gives fail rather than
  // none, so a missing entry outweighs the version. Flat fields are reported under the most
  // specific key.
  const struct {
    int status;
    std::string body;
    std::string expected;
  } cases[] = {
      {204, "", "none"},
      {204, "not json", "none"},
      {404, R"({"version":"2.0.0","url":"u","signature":"s"})", "fail"},
      {500, "", "fail"},
      {302, "", "fail"},
      {200, "not json", "fail"},
      {200, "[]", "fail"},
      {200, R"({"url":"u","signature":"s"})", "fail"},
      {200, R"({"version":"1.0","url":"u","signature":"s"})", "fail"},
      {200, R"({"version":101,"url":"u","signature":"s"})", "fail"},
      {200, R"({"version":"1.0.1","pub_date":"2026-12-17","url":"u","signature":"s"})", "fail"},
      {200, R"({"version":"1.0.1","pub_date":"2026-12-17T10:00:00Z","url":"u","signature":"s"})", "update linux-x86_64-deb u s"},
      {200, R"({"version":"1.0.1","pub_date":null,"notes":"n","url":"u","signature":"s"})", "update linux-x86_64-deb u s"},
      {200, R"({"version":"1.0.1","notes":5,"url":"u","signature":"s"})", "fail"},
      {200, R"({"version":"1.0.1","url":"u"})", "fail"},
      {200, R"({"version":"1.0.1",)" + both + "}", "update linux-x86_64-deb https://a/deb S1"},
      {201, R"({"version":"1.0.1",)" + both + "}", "update linux-x86_64-deb https://a/deb S1"},
      {200, R"({"version":"1.0.1","platforms":{"linux-x86_64":{"url":"v","signature":"t"}}})", "update linux-x86_64 v t"},
      // An entry that lacks its signature yields nothing: the next key is tried.
      {200, R"({"version":"1.0.1","platforms":{"linux-x86_64-deb":{"url":"x"},"linux-x86_64":{"url":"v","signature":"t"}}})",
       "update linux-x86_64 v t"},
      // Flat fields are not read when platforms is present.
      {200, R"({"version":"1.0.1","url":"u","signature":"s","platforms":{"windows-x86_64":{"url":"w","signature":"z"}}})",
       "fail"},
      {200, R"({"version":"1.0.0",)" + both + "}", "none"},
      {200, R"({"version":"0.9.0",)" + both + "}", "none"},
      {200, R"({"version":"0.9.0","platforms":{"darwin-aarch64":{"url":"v","signature":"t"}}})", "fail"},
      {200, R"({"version":"1.0.1-beta.1","url":"u","signature":"s"})", "update linux-x86_64-deb u s"},
      {200, R"({"version":"1.0.0-rc.1","url":"u","signature":"s"})", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.status, c.body), c.expected) << c.status << " " << c.body;
}

}  // namespace
