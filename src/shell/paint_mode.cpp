/*
 * Chooses CPU painting for WebKit through an environment variable when the device folder shows no
 * usable render node.
 */
#include "shell/paint_mode.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace shell {
namespace {

constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
constexpr const char* kRenderNodePrefix = "renderD";

}  // namespace

bool gpu_render_node_present(const std::filesystem::path& device_folder) {
  std::error_code error;
  // A folder that cannot be opened yields no entries, which counts as no GPU.
  for (const auto& entry : std::filesystem::directory_iterator(device_folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kRenderNodePrefix, 0) == 0 && ::access(entry.path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

void paint_on_cpu_without_gpu(const std::filesystem::path& device_folder) {
  // The final 0 keeps a value that is already set.
  if (!gpu_render_node_present(device_folder)) ::setenv(kCpuPaintingVariable, "1", 0);
}

}  // namespace shell
