/*
 * Sends commands by name and JSON arguments through host::command_dispatch and compares the
 * settled answers with exact texts. The fixture puts the states the commands look up into a fake
 * application; call builds an invocation, dispatches it and waits for the reply, which may come
 * from another thread. Window commands are judged by the log that FakeWindows keeps, file commands
 * by what is on disk. Two tests at the end work without the fixture: one sets up the Android
 * plugin twice, the other drives the run events that stop the endpoint.
 */
#include "lib/command_dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_app.h"
#include "files/opened_file.h"
#include "lib/exit.h"
#include "lib/mcp_commands.h"
#include "ramu_android/ramu_android.h"

namespace {

struct Answer {
  // False when the dispatcher did not know the name; the text is then empty and says nothing about
  // an error.
  bool handled;
  std::string text;  // the JSON text of a resolved call, or "!" and the error text
};

class Dispatcher : public ::testing::Test {
 protected:
  // Runs before each test, so pending files, plugin state and endpoint never carry over from one
  // test to the next. A command added to the table that needs a further state needs it managed
  // here too.
  void SetUp() override {
    app_->states.manage(files::OpenFileState{});
    ASSERT_FALSE(ramu_android::ramu_android_init().setup(app_, nullptr));
    app_->states.manage(std::make_shared<mcp_http::McpRuntime>());
  }

  // data: the bytes the call carries; an answer of bytes reads "bytes:" and them.
  Answer call(const std::string& name, const char* args, const std::string& window = "main", shell::Bytes data = nullptr) {
    // Shared with the reply, which may still hold it after this function has returned.
    const auto settled = std::make_shared<Settled>();
    shell::Invocation invocation_ = invocation(app_, name, nlohmann::json::parse(args), settled, window);
    invocation_.data = std::move(data);
    // An unhandled call must return before the wait: nobody would settle it, and wait has no time
    // limit.
    if (!host::command_dispatch(invocation_)) return {false, ""};
    const auto [ok, text] = settled->wait();
    // Can be read without the lock, because the reply stores the bytes under the same lock as the
    // answer that wait has just seen. Bytes come first here since their answer text is empty.
    if (settled->bytes) return {true, "bytes:" + *settled->bytes};
    return {true, ok ? text : "!" + text};
  }

  std::shared_ptr<FakeWindows> windows_ = std::make_shared<FakeWindows>();
  shell::AppHandle app_ = fake_app(windows_);
};

struct DispatchCase {
  const char* name;
  const char* args;
  std::string expected;
};

TEST_F(Dispatcher, DecodesArgumentsBeforeRunningAndAnswersEveryCommand) {
  // Keys are checked in the command's own order and the first bad one is reported: with path 5,
  // offset "a" and no len, the answer names path alone. Unknown keys are ignored, so a "window"
  // among the arguments does not choose the window; that comes from the invocation. Null counts as
  // a wrong type, not as a missing key, and a negative or too large integer as a wrong value:
  // 70000 lies above the u16 limit of 65535. Inside a list, though, -2 makes the whole list a type
  // error.
  const DispatchCase cases[] = {
      {"set_app_fullscreen", R"({"enable":true})", "null"},
      {"set_app_fullscreen", R"({})", "!command set_app_fullscreen missing required key enable"},
      {"set_app_fullscreen", R"({"enable":null})",
       "!invalid type for key enable of command set_app_fullscreen: expected a boolean, found null"},
      {"set_app_fullscreen", R"({"enable":"true"})",
       "!invalid type for key enable of command set_app_fullscreen: expected a boolean, found string \"true\""},
      {"android_app_to_background", R"({})", "null"},
      {"android_app_to_background", R"({"state":1,"extra":true})", "null"},
      {"android_toggle_split_screen", R"({})", "false"},
      {"ramu_take_opened_file", R"({"app":"x","window":"doc-9"})", "null"},
      {"ramu_android_take_opened_file", R"({"x":1})", "null"},
      {"android_copy_file_to_uri", R"({"src":"/nonexistent","dest":"content://x"})",
       "!RamuAndroidPlugin nicht registriert"},
      {"android_copy_file_to_uri", R"({"src":"/nonexistent"})",
       "!command android_copy_file_to_uri missing required key dest"},
      {"ramu_export_remove", R"({})", "!command ramu_export_remove missing required key path"},
      {"ramu_read_file_chunk", R"({"path":"/x","offset":1.5,"len":1})",
       "!invalid type for key offset of command ramu_read_file_chunk: expected u64, found number 1.5"},
      {"ramu_read_file_chunk", R"({"path":"/x","offset":-1,"len":1})",
       "!invalid value for key offset of command ramu_read_file_chunk: -1 is out of range for u64"},
      {"ramu_read_file_chunk", R"({"path":5,"offset":"a"})",
       "!invalid type for key path of command ramu_read_file_chunk: expected a string, found number 5"},
      {"ramu_export_write_chunk", R"({"path":"/nonexistent-folder/f","offset":0,"dataB64":""})", "!leerer Chunk"},
      {"ramu_export_write_chunk", R"({"path":"/tmp/x","offset":0,"data":"aGk="})",
       "!command ramu_export_write_chunk missing required key dataB64"},
      // A path with a NUL would be cut there by the system.
      {"ramu_export_write_chunk", R"({"path":"/tmp/nul\u0000.txt","offset":0,"dataB64":"aGk="})",
       "!invalid value for key path of command ramu_export_write_chunk: a path must not contain NUL"},
      {"ramu_read_file_chunk", R"({"path":"/etc/hostname\u0000x","offset":0,"len":1})",
       "!invalid value for key path of command ramu_read_file_chunk: a path must not contain NUL"},
      {"ramu_export_remove", R"({"path":"/tmp/nul\u0000"})",
       "!invalid value for key path of command ramu_export_remove: a path must not contain NUL"},
      // A history file is named by its slot number alone: no text the page sends becomes part of its path.
      {"ramu_history_read", R"({"slot":"../../x","offset":0})",
       "!invalid type for key slot of command ramu_history_read: expected u64, found string \"../../x\""},
      {"ramu_history_write", R"({"slot":-1,"text":"{}","first":true,"last":true})",
       "!invalid value for key slot of command ramu_history_write: -1 is out of range for u64"},
      {"ramu_history_remove", R"({})", "!command ramu_history_remove missing required key slot"},
      // So is an attachment file by its number: a write carries its bytes beside the number.
      {"ramu_attachment_read", R"({"number":"../x"})",
       "!invalid type for key number of command ramu_attachment_read: expected u64, found string \"../x\""},
      {"ramu_attachment_write", R"({"number":1})", "!command ramu_attachment_write missing required key data"},
      {"ramu_attachments_keep", R"({"numbers":[1,-2]})",
       "!invalid type for key numbers of command ramu_attachments_keep: expected a list of u64, found array [1,-2]"},
      {"ramu_attachments_keep", R"({"numbers":3})",
       "!invalid type for key numbers of command ramu_attachments_keep: expected a list of u64, found number 3"},
      // A refused state's file is named by its time stamp alone.
      {"ramu_refused_write", R"({"stamp":"../x","text":"{}","first":true,"last":true})",
       "!invalid type for key stamp of command ramu_refused_write: expected u64, found string \"../x\""},
      {"torvane_run", R"({"op":"probe"})", "!command torvane_run missing required key payloadJson"},
      {"occt_run", R"({"op":1,"payloadJson":"{}"})",
       "!invalid type for key op of command occt_run: expected a string, found number 1"},
      {"mcp_status", R"({})", R"({"running":false,"port":0,"token":""})"},
      {"mcp_start", R"({"port":0,"token":""})", "!mcp_start: token fehlt"},
      {"mcp_start", R"({"port":70000,"token":"t"})",
       "!invalid value for key port of command mcp_start: 70000 is out of range for u16"},
      {"mcp_start", R"({"port":0})", "!command mcp_start missing required key token"},
      {"mcp_stop", R"({})", "null"},
      {"mcp_rpc_reply", R"({"id":5,"payload":""})", "!mcp: unbekannte id"},
      {"mcp_rpc_reply", R"({"id":"5","payload":""})",
       "!invalid type for key id of command mcp_rpc_reply: expected u64, found string \"5\""},
  };
  // The rows share one application and run in order, so a row that changed its state would show in
  // later ones.
  for (const DispatchCase& c : cases) {
    const Answer answer = call(c.name, c.args);
    EXPECT_TRUE(answer.handled) << c.name;
    EXPECT_EQ(answer.text, c.expected) << c.name << " " << c.args;
  }
  // Four rows name set_app_fullscreen, yet a single request was logged: the three with bad
  // arguments were refused before they reached the window.
  EXPECT_EQ(windows_->log, std::vector<std::string>({"set_fullscreen main true"}));
}

TEST_F(Dispatcher, LeavesNamesOutsideItsTableToTheShell) {
  // Near misses of real names: another case, a last letter changed or cut off, a plugin prefix,
  // and no name. Matching is exact, and false tells the caller that the invocation is still
  // unanswered.
  for (const char* name : {"Set_app_fullscreen", "set_app_fullscreeN", "set_app_fullscree", "mcp_Start",
                           "torvane_Probe", "plugin:fs|read_file", ""}) {
    EXPECT_FALSE(call(name, "{}").handled) << name;
  }
}

struct FullscreenCase {
  // What the fake window reports when asked, set before the call.
  bool in_fullscreen;
  bool enable;
  std::vector<std::string> requests;
};

TEST_F(Dispatcher, LeavingFullscreenAsksTwiceOnlyWhenTheWindowIsInIt) {
  // Leaving takes two equal requests when the window is in fullscreen. The fake turns its record
  // to false at the first one, so the expected second request can only come about if the state is
  // read before any request is made. Entering takes one request in either state.
  const FullscreenCase cases[] = {
      {false, true, {"set_fullscreen main true"}},
      {true, true, {"set_fullscreen main true"}},
      {true, false, {"set_fullscreen main false", "set_fullscreen main false"}},
      {false, false, {"set_fullscreen main false"}},
  };
  for (const FullscreenCase& c : cases) {
    // The log and the record outlive a row, so both are set afresh; otherwise the requests of one
    // row would count for the next.
    windows_->log.clear();
    windows_->fullscreen["main"] = c.in_fullscreen;
    EXPECT_EQ(call("set_app_fullscreen", c.enable ? R"({"enable":true})" : R"({"enable":false})").text, "null");
    EXPECT_EQ(windows_->log, c.requests) << c.in_fullscreen << c.enable;
  }
}

TEST_F(Dispatcher, AFailedFullscreenRequestIsTheAnswerAndEndsTheSwitch) {
  // The window is in fullscreen, which would normally bring two requests; the single log entry
  // shows that the first error stops the sequence.
  windows_->fullscreen["main"] = true;
  windows_->failures["set_fullscreen"] = "window main not found";
  EXPECT_EQ(call("set_app_fullscreen", R"({"enable":false})").text, "!window main not found");
  EXPECT_EQ(windows_->log, std::vector<std::string>({"set_fullscreen main false"}));

  windows_->log.clear();
  // Assigning the whole map also clears the set_fullscreen failure. The record is still true,
  // since the failed request left it alone, yet one request follows: a state that cannot be read
  // is treated as not being in fullscreen, and the query's error does not reach the answer.
  windows_->failures = {{"is_fullscreen", "query failed"}};
  EXPECT_EQ(call("set_app_fullscreen", R"({"enable":false})").text, "null");
  EXPECT_EQ(windows_->log, std::vector<std::string>({"set_fullscreen main false"}));
}

TEST_F(Dispatcher, EachWindowTakesOnlyItsOwnFile) {
  {
    // The inner block gives the state back before the calls below, which take their files from the
    // same state.
    auto state = files::lock_open_file_state(app_);
    state->pending["main"] = {"m.nudo", "M"};
    state->pending["doc-0"] = {"d.nudo", "D"};
  }
  // Taking removes the entry: the second call for doc-0 finds null, while the file for main stays
  // until main asks.
  EXPECT_EQ(call("ramu_take_opened_file", "{}", "doc-0").text, R"({"name":"d.nudo","text":"D"})");
  EXPECT_EQ(call("ramu_take_opened_file", "{}", "doc-0").text, "null");
  EXPECT_EQ(call("ramu_take_opened_file", "{}", "main").text, R"({"name":"m.nudo","text":"M"})");
}

// A tool run whose payload comes as bytes takes them as the tool's input: no payload text is asked for (the
// test's program has no tool beside it, which is the answer).
TEST_F(Dispatcher, AToolRunCarryingItsPayloadAsBytesNeedsNoPayloadText) {
  const Answer answer = call("torvane_run", R"({"op":"probe"})", "main", std::make_shared<const std::string>("{}"));
  EXPECT_EQ(answer.text, "!CLI nicht gefunden (App-Ressource fehlt)");
}

TEST_F(Dispatcher, ChunkedWritingReadingAndRemovingRoundTrip) {
  // The name is fixed, so an earlier run may have left the file behind; the first write at offset
  // 0 replaces it.
  const std::string path = (std::filesystem::temp_directory_path() / "dispatch-chunks.bin").string();
  // Held as JSON so that dump adds the quotes and escapes any special character of the path before
  // it is pasted into the arguments.
  const nlohmann::json p = path;
  // AAEC is the three bytes 0, 1, 2 and /w== the byte 255, written at 3. As the first chunk fills
  // whole groups, the read gives both texts joined, AAEC/w==, and its length of 10 is cut to the
  // four bytes present.
  EXPECT_EQ(call("ramu_export_write_chunk", (R"({"path":)" + p.dump() + R"(,"offset":0,"dataB64":"AAEC"})").c_str()).text,
            "3");
  EXPECT_EQ(call("ramu_export_write_chunk", (R"({"path":)" + p.dump() + R"(,"offset":3,"dataB64":"/w=="})").c_str()).text,
            "4");
  EXPECT_EQ(call("ramu_read_file_chunk", (R"({"path":)" + p.dump() + R"(,"offset":0,"len":10})").c_str()).text,
            "\"AAEC/w==\"");
  EXPECT_EQ(call("ramu_export_remove", (R"({"path":)" + p.dump() + "}").c_str()).text, "null");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(RamuAndroid, ASecondSetupKeepsTheFirstState) {
  const auto app = fake_app(std::make_shared<FakeWindows>());
  const shell::Plugin plugin = ramu_android::ramu_android_init();
  EXPECT_EQ(plugin.name, "ramuandroid");
  EXPECT_TRUE(plugin.commands.empty());
  ASSERT_FALSE(plugin.setup(app, nullptr));
  // Compared with the result of a second lookup below: the same object must be found, because a
  // replaced state would lose what the first had collected.
  const auto first = app->states.find<ramu_android::RamuAndroid>();
  ASSERT_FALSE(plugin.setup(app, nullptr));
  EXPECT_EQ(app->states.find<ramu_android::RamuAndroid>(), first);
  // Setup succeeds even where no plugin handle comes about, so code that wants the handle must be
  // ready to find none. The copy command in the dispatch table answers this with an error.
  EXPECT_FALSE(ramu_android::ramu_android_handle(app));
}

TEST(ExitHandling, AnExitRequestStopsARunningEndpoint) {
  const auto app = fake_app(std::make_shared<FakeWindows>());
  app->states.manage(std::make_shared<mcp_http::McpRuntime>());
  const auto runtime = host::mcp_runtime(app);
  // The runtime is reached through the application, as the event handler reaches it, so stopping
  // it there shows in the status read here.
  const auto started = mcp_http::mcp_start(runtime, [](const std::string&) { return false; }, 0, "secret");
  ASSERT_FALSE(started.error) << *started.error;
  // Ready must leave the endpoint alone; the exit request is what ends it.
  host::on_run_event(app, shell::RunEvent::Ready);
  EXPECT_EQ(mcp_http::mcp_status(*runtime).value["running"], true);
  // The second pass sends the exit request to an endpoint already stopped, which must change
  // nothing: the port stays 0.
  for (int i = 0; i < 2; ++i) {
    host::on_run_event(app, shell::RunEvent::ExitRequested);
    const auto status = mcp_http::mcp_status(*runtime).value;
    EXPECT_EQ(status["running"], false);
    EXPECT_EQ(status["port"], 0);
  }
}

}  // namespace
