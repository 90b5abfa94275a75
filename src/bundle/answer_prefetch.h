#pragma once

#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "bundle/asset_server.h"
#include "bundle/asset_table.h"

namespace bundle {

// One answer worked out ahead on a thread of its own: the page is decoded while the web process starts, which
// asks for it only a good while after the window is made, and the request takes it ready. Main thread only.
class AnswerPrefetch {
 public:
  // Starts answering url; the table must outlive the answer.
  void start(const AssetTable& table, std::string url, std::string_view origin);

  // The answer to url when it is the one started, once (waiting for it when it is not done yet); nothing for any
  // other url.
  std::optional<AssetResponse> take(std::string_view url);

 private:
  std::string url_;
  std::future<AssetResponse> answer_;
};

}  // namespace bundle
