#include "files/autosave_file.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/messages.h"
#include "small_disk.h"
#include "temp_folder.h"

namespace {

using files::autosave_path;
using files::autosave_read;
using files::autosave_remove;
using files::autosave_write;
using files::history_path;
using files::remove_side_files;

namespace fs = std::filesystem;

// The names of the files below folder, with their folders ("history/0.json").
std::set<std::string> files_below(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).string());
  }
  return names;
}

class AutosaveFile : public ::testing::Test {
 protected:
  std::string folder() const { return folder_.path("data"); }
  std::string path() const { return autosave_path(folder()); }

  void write(const std::vector<std::string>& pieces) const {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const shell::CommandResult result = autosave_write(path(), pieces[i], i == 0, i + 1 == pieces.size());
      ASSERT_TRUE(result.ok) << result.error;
    }
  }

  // The whole text, read as the page reads it; the pieces' lengths in bytes go to sizes.
  std::string read_all(std::vector<std::size_t>* sizes = nullptr) const {
    std::string text;
    std::uint64_t offset = 0;
    for (;;) {
      const shell::CommandResult piece = autosave_read(path(), offset);
      EXPECT_TRUE(piece.ok) << piece.error;
      if (!piece.ok || piece.value.is_null()) return "<none>";
      const std::string part = piece.value["text"].get<std::string>();
      if (part.empty()) return text;
      if (sizes) sizes->push_back(part.size());
      text += part;
      offset = piece.value["next"].get<std::uint64_t>();
    }
  }

  TempFolder folder_{"autosave-file"};
};

TEST_F(AutosaveFile, PiecesWrittenInOrderReadBackWholeAndCutAtCharacters) {
  // "ä" is two bytes: placed across the read's piece size, it goes whole into the second piece.
  const std::string long_text = std::string(files::kAutosavePieceBytes - 1, 'a') + "\xC3\xA4" + "{\"b\":1}";
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::size_t> read_sizes;
  };
  const Case cases[] = {
      {"one piece", {"{\"objects\":[]}"}, {14}},
      {"three pieces", {"{\"obj", "ects\":[\"\xE2\x82\xAC\"", "]}"}, {19}},
      {"longer than a read", {long_text}, {files::kAutosavePieceBytes - 1, 2 + 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.pieces);
    std::string expected;
    for (const std::string& piece : c.pieces) expected += piece;
    std::vector<std::size_t> sizes;
    EXPECT_EQ(read_all(&sizes), expected);
    EXPECT_EQ(sizes, c.read_sizes);
  }
}

TEST_F(AutosaveFile, AnUnfinishedWriteLeavesTheEarlierAutosave) {
  write({"{\"objects\":[1]}"});
  ASSERT_TRUE(autosave_write(path(), "{\"objects\":", true, false).ok);
  ASSERT_TRUE(autosave_write(path(), "[1,2", false, false).ok);
  EXPECT_EQ(read_all(), "{\"objects\":[1]}");
  ASSERT_TRUE(autosave_write(path(), "]}", false, true).ok);
  EXPECT_EQ(read_all(), "{\"objects\":[1,2]}");
}

TEST_F(AutosaveFile, ContinuationWithoutStartFailsAndRemoveLeavesNone) {
  const shell::CommandResult orphan = autosave_write(autosave_path(folder() + "/missing"), "]}", false, true);
  EXPECT_FALSE(orphan.ok);
  EXPECT_EQ(orphan.error, files::kAutosaveNoStart);

  EXPECT_EQ(read_all(), "<none>");
  write({"{\"objects\":[]}"});
  ASSERT_TRUE(autosave_write(path(), "{", true, false).ok);
  ASSERT_TRUE(autosave_remove(path()).ok);
  EXPECT_EQ(read_all(), "<none>");
  EXPECT_TRUE(autosave_remove(path()).ok);
  EXPECT_FALSE(autosave_write(path(), "}", false, true).ok);
}

// A history entry's file lies in the history folder under its slot number, apart from the autosave and from the
// other slots; it is written whole before it is there, and goes with its removal only.
TEST_F(AutosaveFile, HistoryFilesAreKeptApartBySlot) {
  EXPECT_EQ(history_path(folder(), 7), folder() + "/history/7.json");
  write({"{\"vid\":\"autosave\"}"});
  for (const std::uint64_t slot : {0u, 1u}) {
    const std::string text = "{\"vid\":\"" + std::to_string(slot) + "\"}";
    ASSERT_TRUE(autosave_write(history_path(folder(), slot), text.substr(0, 4), true, false).ok);
    EXPECT_TRUE(autosave_read(history_path(folder(), slot), 0).value.is_null());
    ASSERT_TRUE(autosave_write(history_path(folder(), slot), text.substr(4), false, true).ok);
  }
  ASSERT_TRUE(autosave_remove(history_path(folder(), 0)).ok);
  EXPECT_TRUE(autosave_read(history_path(folder(), 0), 0).value.is_null());
  EXPECT_EQ(autosave_read(history_path(folder(), 1), 0).value["text"], "{\"vid\":\"1\"}");
  EXPECT_EQ(read_all(), "{\"vid\":\"autosave\"}");
}

// On a full disk a write that cannot be finished removes its side file, so the space it took is free again for
// the next try, and the autosave written before stays.
TEST(AutosaveFileOnAFullDisk, AWriteThatDoesNotFitLeavesNoSideFile) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // the last one does not fit
  };
  const Case cases[] = {
      {"one piece", {std::string(100000, 'a')}},
      {"the second piece", {std::string(30000, 'a'), std::string(70000, 'b')}},
      {"the last of three pieces", {std::string(20000, 'a'), std::string(20000, 'b'), std::string(60000, 'c')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallDisk disk("autosave-full-disk", "64k");
    if (auto why = disk.unavailable()) GTEST_SKIP() << *why;
    const std::string path = autosave_path(disk.folder().path("data"));
    ASSERT_TRUE(autosave_write(path, "{\"objects\":[]}", true, true).ok);
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      const shell::CommandResult result = autosave_write(path, c.pieces[i], i == 0, i + 1 == c.pieces.size());
      ASSERT_EQ(result.ok, i + 1 < c.pieces.size()) << result.error;
      if (!result.ok) {
        EXPECT_NE(result.error.find("No space left on device"), std::string::npos) << result.error;
      }
    }
    EXPECT_EQ(files_below(disk.folder().dir()), std::set<std::string>{"data/autosave.json"});
    EXPECT_EQ(disk.folder().get("data/autosave.json"), "{\"objects\":[]}");
    // The next piece finds no start to continue.
    EXPECT_EQ(autosave_write(path, "]}", false, true).error, files::kAutosaveNoStart);
  }
}

// A refused state's file is named by its time (local), to the millisecond, in a folder of its own.
TEST_F(AutosaveFile, ARefusedStateIsNamedByItsTime) {
  for (const std::uint64_t stamp : {1735123456789ull, 1735123456007ull, 18446744073709551615ull}) {
    const auto seconds = static_cast<std::time_t>(stamp / 1000);
    std::tm local{};
    ASSERT_TRUE(::localtime_r(&seconds, &local));
    char when[48];
    std::strftime(when, sizeof when, "%Y-%m-%d_%H-%M-%S", &local);
    const std::string millis = std::to_string(1000 + stamp % 1000).substr(1);
    EXPECT_EQ(files::refused_path(folder(), stamp), folder() + "/refused/" + when + "-" + millis + ".json");
  }
}

// The side files a run ended during a write left are gone at the next start; the files themselves stay.
TEST_F(AutosaveFile, SideFilesLeftByAnEndedRunAreRemoved) {
  write({"{\"objects\":[1]}"});
  ASSERT_TRUE(autosave_write(path(), "{\"objects\":", true, false).ok);
  for (const std::uint64_t slot : {0u, 3u}) {
    ASSERT_TRUE(autosave_write(history_path(folder(), slot), "{}", true, slot == 0).ok);
  }
  ASSERT_TRUE(autosave_write(history_path(folder(), 0), "{\"vid\"", true, false).ok);
  ASSERT_TRUE(autosave_write(files::refused_path(folder(), 5), "{", true, false).ok);
  // What is no file was not left by a write and stays.
  fs::create_directories(folder() + "/history/9.json.part/inside");
  const std::string refused_side = fs::relative(files::refused_path(folder(), 5), folder()).string() + ".part";
  EXPECT_EQ(files_below(folder()), (std::set<std::string>{"autosave.json", "autosave.json.part", "history/0.json",
                                                          "history/0.json.part", "history/3.json.part", refused_side}));
  remove_side_files(folder());
  EXPECT_EQ(files_below(folder()), (std::set<std::string>{"autosave.json", "history/0.json"}));
  EXPECT_TRUE(fs::is_directory(folder() + "/history/9.json.part/inside"));
  EXPECT_EQ(read_all(), "{\"objects\":[1]}");
  remove_side_files(folder_.path("nothing-here"));
}

}  // namespace
