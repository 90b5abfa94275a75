/*
 * Connects command names sent by a page to the functions that serve them. command_dispatch looks
 * the name up in one constant table; the entry found decodes its arguments from the Invocation and
 * calls into the window, file, Android, tool or MCP code, whose answer comes back as a
 * CommandResult. The entry's kind decides whether the call is settled at once or moved into a
 * task. Autosave, history and refused states share the same writer and differ in the path built
 * for them.
 */
#include "lib/command_dispatch.h"

#include <cstring>
#include <utility>

#include "files/attachment_files.h"
#include "files/autosave_file.h"
#include "files/chunk_files.h"
#include "lib/mcp_commands.h"
#include "lib/window_commands.h"
#include "occt/occt.h"
#include "torvane/torvane.h"
#include "ramu_android/ramu_android.h"
#include "shell/args.h"
#include "shell/base_dirs.h"

namespace host {
namespace {

using shell::arg_bool;
using shell::arg_path;
using shell::arg_state;
using shell::arg_text;
using shell::arg_u16;
using shell::arg_u64;
using shell::arg_u64_set;
using shell::Invocation;
using ramu_android::RamuAndroid;

// A tool's standard output goes to the page as one JSON string; to a call that sent its payload as bytes, as
// the bytes themselves, so that a large payload and answer are neither escaped into JSON nor parsed here.
shell::CommandResult tool_result(tools::ToolRun run, bool as_bytes = false) {
  // A run without output is a failure and passes on its error text, whichever form of answer was
  // asked for.
  if (!run.output) return shell::failure(std::move(run.error));
  return as_bytes ? shell::success_bytes(std::move(*run.output)) : shell::success(std::move(*run.output));
}

// The program's own data folder, beside the page's stored data.
std::string data_folder(const Invocation& call) { return *shell::base_directory(*call.app->config, "AppData"); }

// Synchronous commands only touch memory, a window or a state's lock; every file command runs as a task.
enum class Kind { Sync, Async };

// run is a plain function pointer, so an entry's lambda cannot capture anything: whatever it needs
// has to come from the Invocation or from a function it calls.
struct Command {
  const char* name;
  Kind kind;
  shell::CommandResult (*run)(const Invocation&);  // decodes its arguments in declared order, then runs the body
};

// Names are searched from the top and the first match wins, so each name may stand here only once.
// A new command that touches the disk belongs under Async.
const Command kCommands[] = {
    {"set_app_fullscreen", Kind::Sync,
     [](const Invocation& c) {
       // Arguments are read into locals first because C++ leaves the order in which function
       // arguments are evaluated open. With two bad arguments, the one declared first is then the
       // one reported.
       const bool enable = arg_bool(c, "enable");
       return set_app_fullscreen(c.app, c.window, enable);
     }},
    {"android_app_to_background", Kind::Sync,
     [](const Invocation& c) { return android_app_to_background(*arg_state<RamuAndroid>(c, "state")); }},
    {"android_toggle_split_screen", Kind::Sync,
     [](const Invocation& c) { return android_toggle_split_screen(*arg_state<RamuAndroid>(c, "state")); }},
    {"ramu_set_close_guard", Kind::Sync,
     [](const Invocation& c) { return ramu_set_close_guard(c.app, c.window, arg_bool(c, "guard")); }},
    {"ramu_take_opened_file", Kind::Sync, [](const Invocation& c) { return ramu_take_opened_file(c.app, c.window); }},
    {"ramu_read_file_chunk", Kind::Async,
     [](const Invocation& c) {
       const std::string path = arg_path(c, "path");
       // Offset and length are unsigned 64-bit values here; the cap on one read is applied in
       // read_file_chunk_b64.
       const std::uint64_t offset = arg_u64(c, "offset");
       const std::uint64_t len = arg_u64(c, "len");
       return files::read_file_chunk_b64(path, offset, len);
     }},
    {"ramu_export_write_chunk", Kind::Async,
     [](const Invocation& c) {
       const std::string path = arg_path(c, "path");
       const std::uint64_t offset = arg_u64(c, "offset");
       // The payload is Base64 text under the key "dataB64" and is decoded in write_chunk_b64, so
       // a malformed one comes back as that function's failure and not as an argument error.
       const std::string data = arg_text(c, "dataB64");
       return files::write_chunk_b64(path, offset, data);
     }},
    {"ramu_export_remove", Kind::Async, [](const Invocation& c) { return files::remove_temp_file(arg_path(c, "path")); }},
    {"ramu_autosave_write", Kind::Async,
     [](const Invocation& c) {
       const std::string text = arg_text(c, "text");
       // first and last frame one write: a text sent in three pieces comes as true/false,
       // false/false and false/true, and a text that fits in one piece as true/true. Until the
       // piece with last, the previous autosave stays in place.
       const bool first = arg_bool(c, "first");
       const bool last = arg_bool(c, "last");
       return files::autosave_write(files::autosave_path(data_folder(c)), text, first, last);
     }},
    {"ramu_autosave_read", Kind::Async,
     [](const Invocation& c) {
       // The page starts at offset 0 and passes each answer's "next" back in, until "text" is
       // empty.
       return files::autosave_read(files::autosave_path(data_folder(c)), arg_u64(c, "offset"));
     }},
    {"ramu_autosave_remove", Kind::Async,
     [](const Invocation& c) { return files::autosave_remove(files::autosave_path(data_folder(c))); }},
    // The autosave's large attachments: bytes as they are, each file named by its number alone.
    {"ramu_attachment_write", Kind::Async,
     [](const Invocation& c) {
       const std::uint64_t number = arg_u64(c, "number");
       // The bytes come beside the JSON arguments, so no arg_ function reports their absence. This
       // test does, with the same kind of error, and must stand before c.data is dereferenced.
       if (!c.data) throw shell::ArgumentError(util::format(shell::kMissingKey, c.command, "data"));
       return files::attachment_write(data_folder(c), number, *c.data);
     }},
    {"ramu_attachment_read", Kind::Async,
     [](const Invocation& c) { return files::attachment_read(data_folder(c), arg_u64(c, "number")); }},
    {"ramu_attachments_keep", Kind::Async,
     [](const Invocation& c) { return files::attachments_keep(data_folder(c), arg_u64_set(c, "numbers")); }},
    {"ramu_history_write", Kind::Async,
     [](const Invocation& c) {
       // The slot alone names the file: slot 7 is "history/7.json" in the data folder. Pieces of
       // one entry must therefore all carry the same slot.
       const std::uint64_t slot = arg_u64(c, "slot");
       const std::string text = arg_text(c, "text");
       const bool first = arg_bool(c, "first");
       const bool last = arg_bool(c, "last");
       return files::autosave_write(files::history_path(data_folder(c), slot), text, first, last);
     }},
    {"ramu_history_read", Kind::Async,
     [](const Invocation& c) {
       const std::uint64_t slot = arg_u64(c, "slot");
       const std::uint64_t offset = arg_u64(c, "offset");
       return files::autosave_read(files::history_path(data_folder(c), slot), offset);
     }},
    {"ramu_history_remove", Kind::Async,
     [](const Invocation& c) { return files::autosave_remove(files::history_path(data_folder(c), arg_u64(c, "slot"))); }},
    // Answers the kept file's path with its last piece, for the message to the user.
    {"ramu_refused_write", Kind::Async,
     [](const Invocation& c) {
       // The path is worked out anew for each piece, so the page has to send the same stamp with
       // all of them; another millisecond would name another side file.
       const std::uint64_t stamp = arg_u64(c, "stamp");
       const std::string text = arg_text(c, "text");
       const bool first = arg_bool(c, "first");
       const bool last = arg_bool(c, "last");
       const std::string path = files::refused_path(data_folder(c), stamp);
       shell::CommandResult written = files::autosave_write(path, text, first, last);
       // Earlier pieces and failures pass through unchanged. The path is answered only after the
       // rename, when the file really stands under that name.
       return written.ok && last ? shell::success(path) : written;
     }},
    {"android_copy_file_to_uri", Kind::Async,
     [](const Invocation& c) {
       const std::string src = arg_text(c, "src");
       const std::string dest = arg_text(c, "dest");
       return ramu_android::android_copy_file_to_uri(c.app, src, dest);
     }},
    {"ramu_android_take_opened_file", Kind::Async,
     [](const Invocation& c) { return ramu_android::ramu_android_take_opened_file(c.app); }},
    {"occt_probe", Kind::Async,
     [](const Invocation&) { return tool_result(occt::occt_probe(tools::app_tool_location())); }},
    {"occt_run", Kind::Async,
     [](const Invocation& c) {
       const std::string op = arg_text(c, "op");
       const std::string payload = arg_text(c, "payloadJson");
       return tool_result(occt::occt_run(tools::app_tool_location(), op, payload));
     }},
    {"torvane_probe", Kind::Async,
     [](const Invocation&) { return tool_result(torvane::torvane_probe(tools::app_tool_location())); }},
    {"torvane_run", Kind::Async,
     [](const Invocation& c) {
       // op is read before the two forms part, so a missing one is reported the same way for both.
       const std::string op = arg_text(c, "op");
       // A call with bytes needs no "payloadJson" and gets bytes back; without them the payload is
       // JSON text and the answer a string.
       if (c.data) return tool_result(torvane::torvane_run(tools::app_tool_location(), op, *c.data), true);
       const std::string payload = arg_text(c, "payloadJson");
       return tool_result(torvane::torvane_run(tools::app_tool_location(), op, payload));
     }},
    {"mcp_start", Kind::Sync,
     [](const Invocation& c) {
       const std::uint16_t port = arg_u16(c, "port");
       const std::string token = arg_text(c, "token");
       // Besides the runtime, the endpoint is given a runner for scripts in the main window.
       return to_command_result(mcp_http::mcp_start(mcp_runtime(c.app), main_window_script_runner(c.app), port, token));
     }},
    {"mcp_stop", Kind::Sync, [](const Invocation& c) { return to_command_result(mcp_http::mcp_stop(*mcp_runtime(c.app))); }},
    {"mcp_status", Kind::Sync,
     [](const Invocation& c) { return to_command_result(mcp_http::mcp_status(*mcp_runtime(c.app))); }},
    {"mcp_rpc_reply", Kind::Sync,
     [](const Invocation& c) {
       // The id tells mcp_rpc_reply which request this payload answers.
       const std::uint64_t id = arg_u64(c, "id");
       const std::string payload = arg_text(c, "payload");
       return to_command_result(mcp_http::mcp_rpc_reply(*mcp_runtime(c.app), id, payload));
     }},
};

}  // namespace

// The return value says whether the name was found, not whether the command succeeded: a failing
// command still gives true.
bool command_dispatch(Invocation& call) {
  for (const Command& command : kCommands) {
    if (call.command != command.name) continue;
    if (command.kind == Kind::Sync) {
      shell::settle_now(call, command.run);
    } else {
      // The call is moved away, so nothing after this line may use it. command.run stays valid in
      // the task because it points to a function, not into the call.
      shell::settle_in_task(std::move(call), command.run);
    }
    return true;
  }
  // An unknown name leaves the call unmoved, so the caller can still pass it on.
  return false;
}

}  // namespace host
