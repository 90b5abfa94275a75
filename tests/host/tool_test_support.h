#pragma once
// A scratch folder per test with small fake tools written as shell scripts.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace tool_test {

namespace fs = std::filesystem;

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "ramu-tool-test-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

  // An executable shell script at root/relative_path.
  fs::path write_tool(const std::string& relative_path, const std::string& body) const {
    const fs::path path = root_ / relative_path;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }

 private:
  fs::path root_;
};

}  // namespace tool_test
