/*
 * Checks that a page answer prepared before its request is the same as the one bundle::serve_asset
 * gives, and that it can be taken once. start gets the asset table, the page's URL and the origin;
 * take then answers for that URL and comes back empty for another.
 */
#include "bundle/answer_prefetch.h"

#include <gtest/gtest.h>

#include <string>

#include "asset_test_support.h"

namespace {

constexpr const char* kOrigin = "ramu3d://localhost";
const std::string kPageUrl = std::string(kOrigin) + "/index.html";

std::string body_of(const bundle::AssetResponse& response) {
  return std::string(response.body.begin(), response.body.end());
}

TEST(AnswerPrefetch, TheStartedPageIsAnsweredOnceAsTheServerWouldAnswerIt) {
  TestAssets assets;
  assets.add("/index.html", "<html><body>page</body></html>").add("/notes.txt", "plain words");
  bundle::AnswerPrefetch prefetch;
  prefetch.start(assets.table, kPageUrl, kOrigin);

  // This miss comes first because it must not use up the prepared answer, which the next take
  // still has to find.
  EXPECT_FALSE(prefetch.take(std::string(kOrigin) + "/notes.txt")) << "another file";
  const auto answer = prefetch.take(kPageUrl);
  ASSERT_TRUE(answer);
  const bundle::AssetResponse served = bundle::serve_asset(assets.table, kPageUrl, kOrigin, kOrigin);
  EXPECT_EQ(answer->status, served.status);
  EXPECT_EQ(answer->content_type, served.content_type);
  EXPECT_EQ(answer->allow_origin, served.allow_origin);
  EXPECT_EQ(body_of(*answer), body_of(served));
  EXPECT_FALSE(prefetch.take(kPageUrl)) << "a second request of the page";
}

TEST(AnswerPrefetch, NothingIsAnsweredBeforeAStart) {
  bundle::AnswerPrefetch prefetch;
  EXPECT_FALSE(prefetch.take(kPageUrl));
}

}  // namespace
