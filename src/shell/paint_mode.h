#pragma once

#include <filesystem>

namespace shell {

// True where a DRM render node is there for this user to render with, the way WebKit reaches the GPU.
bool gpu_render_node_present(const std::filesystem::path& device_folder);

// On a machine without a GPU the web process paints the page with Skia on the CPU. Its GPU painting then runs on
// the software GL driver, which compiles a program for each kind of drawing it meets on the first frames: that
// held the view's first frame up by up to two seconds. A value the user has set is kept. Call before any thread
// starts (the environment is not safe to change beside threads that read it) and before the web process does.
void paint_on_cpu_without_gpu(const std::filesystem::path& device_folder);

}  // namespace shell
