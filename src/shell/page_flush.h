#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace shell {

// How long a page may take for the step it runs before its window goes: a page that hangs does not hold the
// window's close or the program's end for longer.
inline constexpr std::chrono::seconds kPageFlushLimit{10};

// Runs the hooks' before-close step in the page of each window labelled in labels and calls done once every page
// has answered, or once kPageFlushLimit has passed. done always runs later from the main loop, never before this
// returns. Main thread only.
void flush_pages(const std::vector<std::string>& labels, std::function<void()> done);

}  // namespace shell
