#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "temp_folder.h"

// A tmpfs of a few KiB on a folder of its own, so that a write runs out of space for real. Mounting needs root
// (the tests run as root in CI); elsewhere unavailable() tells why, and the test skips with that reason.
class SmallDisk {
 public:
  SmallDisk(const std::string& name, const std::string& size) : folder_(name) {
    const std::string options = "size=" + size;
    if (::mount("tmpfs", folder_.dir().c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_ = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.dir().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  std::optional<std::string> unavailable() const { return mounted_ ? std::nullopt : std::optional<std::string>(why_); }
  const TempFolder& folder() const { return folder_; }

 private:
  TempFolder folder_;
  bool mounted_ = false;
  std::string why_;
};
