/*
 * Checks two decisions: whether a device folder holds a render node this user may open, and
 * whether the CPU painting variable gets set when there is none. Every case builds its own
 * temporary folder, so the machine's real devices play no part. The second test works on the
 * environment of the test process itself, so each case puts the variable into a known state first.
 */
#include "shell/paint_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

struct DeviceCase {
  const char* name;
  std::vector<const char*> nodes;
  mode_t mode;
  bool present;
};

// A device folder of its own for each case: the nodes are plain files, which is all the check looks at.
TEST(PaintMode, AGpuCountsOnlyWithARenderNodeThisUserMayOpen) {
  const DeviceCase cases[] = {
      {"render node", {"card0", "renderD128"}, 0600, true},
      {"second render node only", {"renderD129"}, 0600, true},
      {"display node only", {"card0"}, 0600, false},
      {"no nodes", {}, 0600, false},
      {"render node closed to the user", {"renderD128"}, 0000, false},
  };
  for (const DeviceCase& c : cases) {
    if (c.mode == 0000 && ::geteuid() == 0) continue;  // root opens any file
    TempFolder dri(std::string("paint-mode-") + c.name);
    // The mode is set after the file is written, since an ordinary user could not open a file of
    // mode 0000 for writing.
    for (const char* node : c.nodes) ::chmod(dri.put(node, "").c_str(), c.mode);
    EXPECT_EQ(shell::gpu_render_node_present(dri.dir()), c.present) << c.name;
  }
  EXPECT_FALSE(shell::gpu_render_node_present("/nonexistent/dri")) << "no device folder";
}

struct PaintCase {
  const char* name;
  bool gpu;
  std::optional<std::string> before;
  std::optional<std::string> after;
};

TEST(PaintMode, WithoutAGpuThePageIsPaintedOnTheCpuUnlessTheUserChoseOtherwise) {
  const PaintCase cases[] = {
      {"no GPU", false, std::nullopt, "1"},
      {"GPU", true, std::nullopt, std::nullopt},
      {"no GPU, the user's choice", false, "0", "0"},
  };
  for (const PaintCase& c : cases) {
    TempFolder dri(std::string("paint-choice-") + c.name);
    if (c.gpu) dri.put("renderD128", "");
    // The previous case's value would still be there, so the variable is either overwritten or
    // removed.
    if (c.before) ::setenv(kCpuPainting, c.before->c_str(), 1);
    else ::unsetenv(kCpuPainting);
    shell::paint_on_cpu_without_gpu(dri.dir());
    const char* value = std::getenv(kCpuPainting);
    EXPECT_EQ(value ? std::optional<std::string>(value) : std::nullopt, c.after) << c.name;
  }
  ::unsetenv(kCpuPainting);
}

}  // namespace
