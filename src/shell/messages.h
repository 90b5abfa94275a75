#pragma once

#include <string>

#include "util/format.h"

// The shell's own texts; "{}" placeholders are filled in order by format.
namespace shell {

inline constexpr const char* kReplyDropped = "the command ended without an answer";
inline constexpr const char* kTaskFailure = "Task-Fehler: {}";

// Refusals of the access authority and of command look-up.
inline constexpr const char* kNotAllowed = "Command {} not allowed by ACL";
inline constexpr const char* kPluginNotFound = "plugin {} not found";
inline constexpr const char* kCommandNotFound = "Command {} not found";
inline constexpr const char* kForbiddenPath = "forbidden path: {}";
inline constexpr const char* kWrongInvokeKey = "ramu3d shell: dropped a call of {} without this run's key";
inline constexpr const char* kMalformedCall = "ramu3d shell: dropped a malformed call: {}";
inline constexpr const char* kMalformedByteCall = "a call with bytes names no window or no command";
inline constexpr const char* kBytesOverMessages = "the answer is bytes: call the command over the byte road";

// Argument decoding: command, key, and what was wrong.
inline constexpr const char* kMissingKey = "command {} missing required key {}";
inline constexpr const char* kWrongType = "invalid type for key {} of command {}: expected {}, found {}";
inline constexpr const char* kOutOfRange = "invalid value for key {} of command {}: {} is out of range for {}";
inline constexpr const char* kNulInPath = "invalid value for key {} of command {}: a path must not contain NUL";
inline constexpr const char* kStateNotManaged = "state not managed for key {} of command {}";

// Windows, dialogs and files of the built-in command groups.
inline constexpr const char* kWindowNotFound = "window {} not found";
inline constexpr const char* kWindowExists = "a window labelled {} exists already";
inline constexpr const char* kUnknownDirectory = "unknown base directory {}";
inline constexpr const char* kRelativePath = "path must be absolute or given with a base directory: {}";
inline constexpr const char* kFileError = "{} failed for {}: {}";
inline constexpr const char* kResourceNotFound = "resource {} not found";
inline constexpr const char* kDialogBusy = "another dialog of this window is open";
inline constexpr const char* kCloseCancel = "_Abbrechen";
inline constexpr const char* kCloseAnyway = "Trotzdem _schließen";

// The page's step before its window goes (standard error): the window, and what went wrong.
inline constexpr const char* kFlushFailed = "ramu3d shell: the page of window {} failed its step before closing: {}";
inline constexpr const char* kDisplayLost = "ramu3d shell: the display went away; the pages write what is pending";
inline constexpr const char* kFlushTimedOut = "ramu3d shell: the pages did not finish their step before closing within {} s";

// Start-up failures (standard error, status 101).
inline constexpr const char* kBuildFailed = "error while building the application: {}";
inline constexpr const char* kSetupFailed = "error while setting up the application: {}";

using util::format;

}  // namespace shell
