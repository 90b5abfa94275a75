#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace shell {

// Things a page holds open between calls (files of the file-system plug-in), by resource id. Dropping an entry
// releases it.
struct ResourceTable {
  std::map<std::uint64_t, std::shared_ptr<void>> entries;
  std::uint64_t next_id = 1;
};

}  // namespace shell
