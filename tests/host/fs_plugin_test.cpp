#include "shell/fs_plugin.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "fake_app.h"
#include "small_disk.h"
#include "util/fd_io.h"

namespace {

namespace fs = std::filesystem;

// The page's file commands with every path admitted.
class FsCommands : public ::testing::Test {
 protected:
  void SetUp() override { plugin_.setup(app_, nullptr); }

  // The JSON text of the answer, "bytes:" and the bytes answered, or "!" and the error text; data is what the
  // call carries beside its arguments.
  std::string call(const std::string& command, const nlohmann::json& args, shell::Bytes data = nullptr) {
    const auto settled = std::make_shared<Settled>();
    shell::Invocation call = invocation(app_, command, args, settled);
    call.scopes = {bundle::Scope{{{{"path", "**"}}}, {}}};
    call.data = std::move(data);
    plugin_.commands.at(command)(std::move(call));
    const auto [ok, text] = settled->wait();
    if (!ok) return "!" + text;
    return settled->bytes ? "bytes:" + *settled->bytes : text;
  }
  std::string write(const std::string& path, const std::string& bytes, const nlohmann::json& options = {}) {
    return call("write_file", {{"path", path}, {"options", options}}, std::make_shared<const std::string>(bytes));
  }

  std::shared_ptr<FakeWindows> windows_ = std::make_shared<FakeWindows>();
  shell::AppHandle app_ = fake_app(windows_);
  shell::Plugin plugin_ = shell::fs_plugin();
  TempFolder folder_{"fs-commands"};
};

// The save of a large document over a small file on a nearly full disk: the original stays byte for byte and
// nothing else is left in the folder.
TEST_F(FsCommands, ASaveThatDoesNotFitLeavesTheOriginalUntouched) {
  SmallDisk disk("fs-full-disk", "64k");
  if (auto why = disk.unavailable()) GTEST_SKIP() << *why;
  const std::string original(16179, 'o');
  const std::string target = disk.folder().put("teil.nudo", original);
  ::chmod(target.c_str(), 0640);

  const std::string answer = write(target, std::string(83000, 'n'));
  EXPECT_EQ(answer.rfind("!write failed for " + target + ": No space left on device", 0), 0u) << answer;
  EXPECT_EQ(disk.folder().get("teil.nudo"), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.folder().dir()), fs::directory_iterator()), 1);

  EXPECT_EQ(write(target, "{\"objects\":[]}"), "null");
  EXPECT_EQ(disk.folder().get("teil.nudo"), "{\"objects\":[]}");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640)) << "a replaced file keeps its permission bits";
}

TEST_F(FsCommands, WholeFileWritesReplaceThroughLinksAndHonourTheirOptions) {
  const std::string real = folder_.put("real.nudo", "alt");
  const std::string link = folder_.path("link.nudo");
  fs::create_symlink(real, link);
  EXPECT_EQ(write(link, "neu"), "null");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(folder_.get("real.nudo"), "neu");

  EXPECT_EQ(write(real, "+", {{"append", true}}), "null");
  EXPECT_EQ(folder_.get("real.nudo"), "neu+");
  const std::string device = folder_.path("device.nudo");
  fs::create_symlink("/dev/null", device);
  EXPECT_EQ(write(device, "x"), "!open failed for " + device + ": keine reguläre Datei");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  const std::string missing = folder_.path("missing.nudo");
  EXPECT_EQ(write(missing, "x", {{"create", false}}),
            "!open failed for " + missing + ": No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(missing));
}

// A save killed while it wrote left its temporary file beside the target: the next save of that target
// removes it, but not one another save is still writing, nor files that are not ours.
TEST_F(FsCommands, ASaveRemovesTheTemporaryFilesKilledSavesLeftBesideItsTarget) {
  const std::string target = folder_.put("teil.nudo", "alt");
  const std::string killed = folder_.put(".teil.nudo.417262.tmp", std::string(20000, 'k'));
  const std::string writing = folder_.put(".teil.nudo.88.tmp", "w");
  const util::UniqueFd writer(::open(writing.c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(writer.get(), LOCK_EX), 0);
  const std::vector<std::string> others = {
      folder_.put(".teil.nudo.tmp", "o"), folder_.put(".teil.nudo.12a.tmp", "o"),
      folder_.put(".anders.nudo.417262.tmp", "o"), folder_.put("teil.nudo.417262.tmp", "o")};

  EXPECT_EQ(write(target, "neu"), "null");
  EXPECT_EQ(folder_.get("teil.nudo"), "neu");
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(writing)) << "a temporary file being written stays";
  for (const std::string& other : others) EXPECT_TRUE(fs::exists(other)) << other;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.dir()), fs::directory_iterator()), 6);
}

// Bytes go to the file and come back as they are, every byte value and NULs too; a write without bytes is
// refused before the file is touched.
TEST_F(FsCommands, BytesRoundTripAsTheyAre) {
  std::string every;
  for (int round = 0; round < 3; ++round) {
    for (int value = 0; value < 256; ++value) every.push_back(static_cast<char>(value));
  }
  const std::string path = folder_.path("bytes.bin");
  EXPECT_EQ(write(path, every), "null");
  EXPECT_EQ(folder_.get("bytes.bin"), every);
  EXPECT_EQ(call("read_file", {{"path", path}}), "bytes:" + every);
  EXPECT_EQ(call("write_file", {{"path", path}}), "!command write_file missing required key data");
  EXPECT_EQ(folder_.get("bytes.bin"), every);
}

// A path is cut at a NUL by the system; such a path is refused before any file is touched.
TEST_F(FsCommands, APathHoldingNulIsRefused) {
  const std::string cut = folder_.path("a.nudo");
  const std::string with_nul = cut + std::string(1, '\0') + ".txt";
  for (const char* command : {"write_file", "read_file", "remove"}) {
    EXPECT_EQ(call(command, {{"path", with_nul}}, std::make_shared<const std::string>("x")),
              std::string("!invalid value for key path of command ") + command + ": a path must not contain NUL");
  }
  EXPECT_FALSE(fs::exists(cut));
}

// A FIFO would block the read for ever and a device such as /dev/zero never ends: both are refused at once.
TEST_F(FsCommands, ReadsOnlyRegularFiles) {
  const std::string fifo = folder_.path("fifo.stl");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = folder_.path("zero.stl");
  fs::create_symlink("/dev/zero", zero);
  for (const std::string& path : {fifo, zero}) {
    auto answer = std::async(std::launch::async, [&] { return call("read_file", {{"path", path}}); });
    const bool prompt = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!prompt) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets a read blocked on the FIFO end
    EXPECT_TRUE(prompt) << path;
    EXPECT_EQ(answer.get(), "!read failed for " + path + ": keine reguläre Datei");
  }
  EXPECT_EQ(call("read_file", {{"path", folder_.put("plain.stl", "solid")}}), "bytes:solid");
}

}  // namespace

namespace {

// A large file read in pieces from one open: the pieces put together are the file byte for byte, also after the
// file was replaced by another meanwhile, and a piece past the file's end is empty.
TEST_F(FsCommands, AFileReadInPiecesFromOneOpenIsTheFileAsItWasOpened) {
  std::string pattern((64u << 20) + 3, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>((i * 7919u) >> 3);
  const std::string path = folder_.put("gross.nudo", pattern);
  const auto opened = nlohmann::json::parse(call("open_read", {{"path", path}}));
  ASSERT_EQ(opened.at("size"), pattern.size());
  const std::uint64_t rid = opened.at("rid");
  folder_.put("gross.nudo.neu", "ersetzt");
  fs::rename(folder_.path("gross.nudo.neu"), path);
  const std::uint64_t piece = (16u << 20) + 1;
  std::string whole;
  for (std::uint64_t offset = 0; offset < pattern.size(); offset += piece) {
    const std::string answer = call("read", {{"rid", rid}, {"offset", offset}, {"length", piece}});
    ASSERT_EQ(answer.rfind("bytes:", 0), 0u) << answer.substr(0, 200);
    whole += answer.substr(6);
  }
  EXPECT_TRUE(whole == pattern) << "read " << whole.size() << " of " << pattern.size() << " bytes";
  EXPECT_EQ(call("read", {{"rid", rid}, {"offset", pattern.size() + 10}, {"length", 5u}}), "bytes:");
}

// What cannot be read is refused: no such file, a FIFO (at once), a piece longer than a whole file may be and a
// handle that is not open.
TEST_F(FsCommands, APieceThatCannotBeReadIsRefused) {
  const std::string fifo = folder_.path("fifo.nudo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = folder_.path("fehlt.nudo");
  const auto rid = nlohmann::json::parse(call("open_read", {{"path", folder_.put("klein.nudo", "{}")}})).at("rid");
  const std::string longest = std::to_string(util::kMaxWholeFileBytes);
  const struct {
    std::string command;
    nlohmann::json args;
    std::string answer;
  } rows[] = {
      {"open_read", {{"path", missing}}, "!read failed for " + missing + ": No such file or directory (os error 2)"},
      {"open_read", {{"path", fifo}}, "!read failed for " + fifo + ": keine reguläre Datei"},
      {"read", {{"rid", rid}, {"offset", 0u}, {"length", util::kMaxWholeFileBytes + 1}},
       "!invalid value for key length of command read: " + std::to_string(util::kMaxWholeFileBytes + 1) +
           " is out of range for 0.." + longest},
      {"read", {{"rid", 999u}, {"offset", 0u}, {"length", 1u}}, "!resource 999 not found"},
  };
  for (const auto& row : rows) EXPECT_EQ(call(row.command, row.args), row.answer) << row.args.dump();
  EXPECT_EQ(call("read", {{"rid", rid}, {"offset", 0u}, {"length", 10u}}), "bytes:{}");
}

}  // namespace
