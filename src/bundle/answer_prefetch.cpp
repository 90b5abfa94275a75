/*
 * Runs serve_asset for one URL on its own thread and hands the result over once, since get()
 * leaves the future invalid for the next take.
 */
#include "bundle/answer_prefetch.h"

#include <utility>

namespace bundle {

void AnswerPrefetch::start(const AssetTable& table, std::string url, std::string_view origin) {
  url_ = std::move(url);
  // The task owns copies of both texts, so only the table is shared by reference.
  answer_ = std::async(std::launch::async, [&table, url = url_, origin = std::string(origin)] {
    return serve_asset(table, url, origin, origin);
  });
}

std::optional<AssetResponse> AnswerPrefetch::take(std::string_view url) {
  if (!answer_.valid() || url != url_) return std::nullopt;
  return answer_.get();
}

}  // namespace bundle
