#pragma once

#include <cstddef>

// Texts and pixels compiled into the program (tools/gen-host-embeds.js).
namespace bundle {

// core, dialog, fs, updater: the order in which every page runs them.
constexpr std::size_t kHostBridgeScriptCount = 4;
extern const char* const kHostBridgeScripts[kHostBridgeScriptCount];

// Evaluated in every page at every load (src/lib/page_script.js).
extern const char* const kInjectedPageScript;

constexpr int kWindowIconSize = 32;
constexpr std::size_t kWindowIconBytes = kWindowIconSize * kWindowIconSize * 4;
extern const unsigned char kWindowIconRgba[kWindowIconBytes];  // red, green, blue, alpha

}  // namespace bundle
