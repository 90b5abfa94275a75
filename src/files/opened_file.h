#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "shell/application.h"

namespace files {

// A document handed to the program, as its window's page receives it.
struct OpenedFile {
  std::string name;  // the last component of the opened path
  std::string text;  // the whole file, UTF-8
};

// {"name", "text"} in that order.
shell::Json to_json(const OpenedFile& file);

// Which window gets which opened file; one per process, behind one mutex.
struct OpenFileState {
  std::map<std::string, OpenedFile> pending;  // by window label; a newer file replaces a waiting one
  std::set<std::string> ready;                // windows whose page can take a file; labels never leave
  std::uint64_t doc_counter = 0;              // number of the next "doc-" window
  bool main_claimed = false;                  // a file has been routed
  bool main_present = false;                  // window "main" has been seen
};

shell::Locked<OpenFileState> lock_open_file_state(const shell::AppHandle& app);

// Reads a ".nudo" file and routes it: the first of the process to "main", every later one to a new window.
// Failures are reported on standard error and in a message box, never to the caller.
void handle_opened_file(const shell::AppHandle& app, const std::string& path);

// Sends the file waiting for a ready window to that window alone.
void deliver_pending_file(const shell::AppHandle& app, const std::string& label);

// The page of a window has finished loading.
void mark_window_ready(const shell::AppHandle& app, const std::string& label);

// The setup hook found window "main".
void note_main_present(const shell::AppHandle& app);

// The calling window's page asks for its file: marks the window ready and hands over what waits, or null.
shell::Json take_opened_file(const shell::AppHandle& app, const std::string& label);

}  // namespace files
