/*
 * Follows opened .nudo files from their source (a direct call, the command line or a second start)
 * to the window that shows them, with FakeWindows logging what the host asks of the window system.
 * The first file goes to main and later ones to new windows doc-0, doc-1 and so on. A file waits
 * in the state's pending entry until its window is ready, then leaves it once: by event when the
 * page has loaded, or as the answer to take_opened_file.
 */
#include "files/opened_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "fake_app.h"
#include "files/second_start.h"
#include "lib/page_load_hook.h"
#include "lib/setup.h"
#include "temp_folder.h"
#include "util/fd_io.h"

namespace {

// A fresh application with an empty opened-file state, and a folder of documents.
class OpenedFiles : public ::testing::Test {
 protected:
  // The state has to be registered before a test runs, since the functions under test look it up
  // through the app.
  void SetUp() override { app_->states.manage(files::OpenFileState{}); }

  std::string document(const std::string& name, const std::string& text = R"({"objects":[]})") const {
    return folder_.put(name, text);
  }
  // Builds the log line expected from the fake windows when a file is delivered by event.
  static std::string event(const std::string& label, const std::string& name, const std::string& text) {
    return "emit " + label + " ramu:open-file " + shell::Json{{"name", name}, {"text", text}}.dump();
  }
  // Returns a copy, so a test sees the state at that moment and has to call again after the next
  // step.
  files::OpenFileState state() { return *files::lock_open_file_state(app_); }

  TempFolder folder_{"opened-files"};
  // Declared before app_, which is built from it; the test and the app share the object, so the
  // log is visible here.
  std::shared_ptr<FakeWindows> windows_ = std::make_shared<FakeWindows>();
  shell::AppHandle app_ = fake_app(windows_);
};

TEST_F(OpenedFiles, AFileWaitsForMainUntilItsPageHasLoaded) {
  // The upper-case ending counts as .nudo as well, and the two escaped bytes are one UTF-8 letter
  // that must arrive unchanged.
  const std::string path = document("Haus.NUDO", "{\"objects\":[],\"name\":\"\xC3\xA4\"}");
  files::handle_opened_file(app_, path);
  EXPECT_TRUE(windows_->log.empty());
  EXPECT_EQ(state().pending.count("main"), 1u);

  // The start of a page load neither delivers the file nor notes main as present; the page could
  // not receive an event yet.
  host::page_load_hook(app_, "main", shell::PageLoad::Started);
  EXPECT_TRUE(windows_->log.empty());
  EXPECT_FALSE(state().main_present);
  host::page_load_hook(app_, "main", shell::PageLoad::Finished);
  EXPECT_EQ(windows_->log, std::vector<std::string>({event("main", "Haus.NUDO", "{\"objects\":[],\"name\":\"\xC3\xA4\"}")}));
  EXPECT_EQ(windows_->scripts, std::vector<std::string>({"main", "main"}));
  EXPECT_TRUE(state().main_present);
  EXPECT_TRUE(state().pending.empty());

  // A second finished load, as after a reload, finds nothing pending and sends no second event.
  host::page_load_hook(app_, "main", shell::PageLoad::Finished);
  EXPECT_EQ(windows_->log.size(), 1u);
}

TEST_F(OpenedFiles, ThePageTakesItsFileOnceWhicheverWayComesFirst) {
  files::handle_opened_file(app_, document("a.nudo", "A"));
  EXPECT_EQ(files::take_opened_file(app_, "main"), shell::Json({{"name", "a.nudo"}, {"text", "A"}}));
  EXPECT_EQ(files::take_opened_file(app_, "main"), nullptr);
  // Readiness would deliver a pending file by event, but the page has already fetched it, so the
  // log stays empty.
  files::mark_window_ready(app_, "main");
  EXPECT_TRUE(windows_->log.empty());
}

TEST_F(OpenedFiles, AskingMarksTheWindowReadySoALaterFileArrivesByEvent) {
  // The answer is null, yet the question itself makes main count as ready.
  EXPECT_EQ(files::take_opened_file(app_, "main"), nullptr);
  files::handle_opened_file(app_, document("b.nudo", "B"));
  EXPECT_EQ(windows_->log, std::vector<std::string>({event("main", "b.nudo", "B")}));
}

TEST_F(OpenedFiles, LaterFilesOpenDocumentWindowsCountedFromZero) {
  // With main ready, the first file goes out at once by event, and the next two get windows that
  // take over main's title.
  files::mark_window_ready(app_, "main");
  files::handle_opened_file(app_, document("1.nudo", "1"));
  files::handle_opened_file(app_, document("2.nudo", "2"));
  files::handle_opened_file(app_, document("3.nudo", "3"));
  EXPECT_EQ(windows_->log, std::vector<std::string>({event("main", "1.nudo", "1"),
                                                     "create doc-0 index.html NUDO3D maker 1440x900 framed",
                                                     "create doc-1 index.html NUDO3D maker 1440x900 framed"}));
  // Main's file already went by event, so there is nothing left to fetch.
  EXPECT_EQ(files::take_opened_file(app_, "main"), nullptr);
  // The two new windows get their files in different ways, doc-1 by asking and doc-0 through its
  // finished page load; both end up in the ready set.
  EXPECT_EQ(files::take_opened_file(app_, "doc-1"), shell::Json({{"name", "3.nudo"}, {"text", "3"}}));
  host::page_load_hook(app_, "doc-0", shell::PageLoad::Finished);
  EXPECT_EQ(windows_->log.back(), event("doc-0", "2.nudo", "2"));
  const files::OpenFileState after = state();
  EXPECT_EQ(after.ready, std::set<std::string>({"main", "doc-0", "doc-1"}));
  EXPECT_EQ(after.doc_counter, 2u);
}

TEST_F(OpenedFiles, AFailedWindowUsesUpItsNumberAndDropsItsFile) {
  // Claims main, so that the following files need windows of their own.
  files::handle_opened_file(app_, document("first.nudo"));
  windows_->failures["create"] = "no display";
  // Without a known title the new window falls back to plain NUDO3D.
  windows_->titles.clear();
  files::handle_opened_file(app_, document("second.nudo"));
  EXPECT_EQ(windows_->log.back(), "create doc-0 index.html NUDO3D 1440x900 framed");
  EXPECT_EQ(state().pending.count("doc-0"), 0u);
  windows_->failures.clear();
  files::handle_opened_file(app_, document("third.nudo"));
  // The number 0 is not given out again after the failure: the next window is doc-1.
  EXPECT_EQ(windows_->log.back(), "create doc-1 index.html NUDO3D 1440x900 framed");
}

TEST_F(OpenedFiles, UnreadableFilesAreReportedAndLeaveTheStateAlone) {
  // Four files but two messages: invalid UTF-8 and a missing file are reported, while other.json
  // and the bare name .nudo are passed over in silence, as neither has the .nudo extension.
  files::handle_opened_file(app_, document("bad.nudo", "\xFF\xFE"));
  files::handle_opened_file(app_, folder_.path("missing.nudo"));
  files::handle_opened_file(app_, document("other.json"));
  files::handle_opened_file(app_, document(".nudo"));
  EXPECT_EQ(windows_->messages,
            std::vector<std::string>(
                {"NUDO3D maker: \"" + folder_.path("bad.nudo") +
                     "\" konnte nicht geoeffnet werden: stream did not contain valid UTF-8",
                 "NUDO3D maker: \"" + folder_.path("missing.nudo") +
                     "\" konnte nicht geoeffnet werden: No such file or directory (os error 2)"}));
  // A failed file must not use up main's turn; the good file below still goes there.
  EXPECT_FALSE(state().main_claimed);
  files::handle_opened_file(app_, document("good.nudo"));
  EXPECT_EQ(state().pending.count("main"), 1u);
}

// A FIFO would block the user-interface thread in its open, /dev/zero and an oversized file would fill the
// memory: each is refused at once with the message, before the window has to wait for anything.
TEST_F(OpenedFiles, OnlyRegularFilesOfBoundedSizeAreOpenedAndNoneIsWaitedFor) {
  const std::string fifo = folder_.path("fifo.nudo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = folder_.path("zero.nudo");
  // The link has a .nudo name but leads to a device, so the file type has to be judged after
  // following it.
  std::filesystem::create_symlink("/dev/zero", zero);
  const std::string huge = document("huge.nudo", "");
  // One byte above the limit: with the 268435456 named in the message below, the file is 268435457
  // bytes long. Setting the length avoids writing that much data.
  std::filesystem::resize_file(huge, util::kMaxWholeFileBytes + 1);
  for (const std::string& path : {fifo, zero, huge}) {
    // Runs on its own thread so that a blocking open shows up as a timeout. The future's
    // destructor waits for that thread, so a stuck open must be released before the pass ends, or
    // the test would hang.
    auto opened = std::async(std::launch::async, [&] { files::handle_opened_file(app_, path); });
    const bool prompt = opened.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!prompt) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets an open blocked on the FIFO end
    EXPECT_TRUE(prompt) << path;
  }
  const std::string refused = "\" konnte nicht geoeffnet werden: ";
  EXPECT_EQ(windows_->messages,
            std::vector<std::string>({"NUDO3D maker: \"" + fifo + refused + "keine reguläre Datei",
                                      "NUDO3D maker: \"" + zero + refused + "keine reguläre Datei",
                                      "NUDO3D maker: \"" + huge + refused + "Datei größer als 268435456 Bytes"}));
  EXPECT_FALSE(state().main_claimed);
}

TEST_F(OpenedFiles, AfterMainHasClosedEvenTheFirstFileGetsAWindowOfItsOwn) {
  // Main has to be noted as present before it disappears; a main that was never seen would still
  // be waited for.
  files::note_main_present(app_);
  windows_->open.erase("main");
  files::handle_opened_file(app_, document("late.nudo"));
  EXPECT_EQ(windows_->log, std::vector<std::string>({"create doc-0 index.html NUDO3D 1440x900 framed"}));
}

TEST_F(OpenedFiles, AFailedDeliveryLosesTheFile) {
  windows_->failures["emit"] = "window gone";
  // Makes main ready, so the file is sent by event at once and meets the prepared failure.
  files::mark_window_ready(app_, "main");
  files::handle_opened_file(app_, document("lost.nudo"));
  EXPECT_TRUE(state().pending.empty());
  // The file is not put back after the failed event, so asking for it later yields nothing.
  EXPECT_EQ(files::take_opened_file(app_, "main"), nullptr);
}

TEST_F(OpenedFiles, TheSetupHookOpensTheFirstCommandLineFileAndNotesMain) {
  // The program name and a.txt are passed over and the first .nudo argument wins. The empty log
  // below shows that c.nudo gets no window.
  app_->args = {"ramu3d", "a.txt", document("B.NUDO", "B"), document("c.nudo", "C")};
  EXPECT_FALSE(host::setup_app(app_));
  EXPECT_TRUE(state().main_present);
  EXPECT_TRUE(windows_->log.empty());
  EXPECT_EQ(files::take_opened_file(app_, "main"), shell::Json({{"name", "B.NUDO"}, {"text", "B"}}));
}

TEST_F(OpenedFiles, WithoutMainTheSetupHookStillRoutesToMain) {
  // No window exists yet, so main is not noted as present, but the file is still kept for it.
  windows_->open.clear();
  app_->args = {"ramu3d", document("a.nudo", "A")};
  EXPECT_FALSE(host::setup_app(app_));
  EXPECT_FALSE(state().main_present);
  EXPECT_EQ(state().pending.count("main"), 1u);
}

TEST_F(OpenedFiles, ASecondStartOpensItsFileRelativeToItsOwnFolder) {
  document("teil.nudo", "T");
  // The bare name is resolved against the folder handed over with the arguments. x.nudo, which
  // comes after the first match, is not tried, and main is not brought forward.
  files::on_second_instance(app_, {"/usr/bin/ramu3d", "notes.txt", "teil.nudo", "x.nudo"}, folder_.dir().string());
  EXPECT_EQ(files::take_opened_file(app_, "main"), shell::Json({{"name", "teil.nudo"}, {"text", "T"}}));
  EXPECT_TRUE(windows_->log.empty());
}

TEST_F(OpenedFiles, ASecondStartWithoutFileBringsMainToTheFront) {
  // Neither argument counts as a document: the first ends in .bak and the second is a name without
  // an extension.
  files::on_second_instance(app_, {"/usr/bin/ramu3d", "a.nudo.bak", ".nudo"}, folder_.dir().string());
  EXPECT_EQ(windows_->log, std::vector<std::string>({"unminimize main", "show main", "focus main"}));
  windows_->log.clear();
  // A failure to unminimize or to show must not keep the later steps from being tried, so the log
  // is the same as before.
  windows_->failures = {{"unminimize", "x"}, {"show", "y"}};
  files::on_second_instance(app_, {"/usr/bin/ramu3d"}, "");
  EXPECT_EQ(windows_->log, std::vector<std::string>({"unminimize main", "show main", "focus main"}));
}

}  // namespace
