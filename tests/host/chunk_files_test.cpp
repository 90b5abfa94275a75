/*
 * Runs the chunk functions on real files: reads that return Base64, writes at an offset, and
 * removal. Tests lay out their files through the fixture, call the function, then compare the text
 * made by answer and often what lies on disk afterwards. A write at offset 0 starts the file anew
 * while a later offset keeps what is there, so a sender has to begin with offset 0 to drop old
 * content. The full-disk test stands outside the fixture because its folder belongs to a
 * SmallDisk.
 */
#include "files/chunk_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "small_disk.h"
#include "temp_folder.h"
#include "util/base64.h"

namespace {

namespace fs = std::filesystem;

class ChunkFiles : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_.path(name); }
  void put(const std::string& name, const std::string& content) const { folder_.put(name, content); }
  std::string get(const std::string& name) const { return folder_.get(name); }
  static std::string b64(const std::string& bytes) {
    return util::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
  // A value is shown as JSON, so a string arrives in quotes, a position as bare digits and a
  // success without a value as null. The "!" keeps an error from reading like a value.
  static std::string answer(const shell::CommandResult& r) { return r.ok ? r.value.dump() : "!" + r.error; }

  TempFolder folder_{"chunk-files"};
};

struct ReadCase {
  std::uint64_t offset;
  std::uint64_t len;
  std::string expected_bytes;
};

TEST_F(ChunkFiles, ReadsOnePieceOfAtMostTheCap) {
  put("ten", "0123456789");
  // An offset at or past the end, here 10 and 50 for ten bytes, is an empty success and not an
  // error. A length of 1000 is cut to what the file holds.
  const ReadCase cases[] = {
      {0, 1000, "0123456789"}, {3, 4, "3456"}, {10, 5, ""}, {50, 5, ""}, {0, 0, ""}, {9, 1, "9"},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(answer(files::read_file_chunk_b64(path("ten"), c.offset, c.len)), "\"" + b64(c.expected_bytes) + "\"")
        << c.offset << "+" << c.len;
  }
  // 1398104 characters are 349526 groups of four, which is what 1048576 bytes (1 MiB) encode to,
  // padding included. A caller must therefore go on from the bytes it received, not from the
  // length it asked for.
  put("big", std::string(3000000, 'x'));
  const auto big = files::read_file_chunk_b64(path("big"), 0, 3000000);
  EXPECT_EQ(big.value.get<std::string>().size(), 1398104u);
}

TEST_F(ChunkFiles, WritesPiecesAtTheirOffsets) {
  // The answer is the position after the chunk, 100 + 3 = 103, not the number of bytes written.
  // The gap before the chunk reads as zero bytes.
  EXPECT_EQ(answer(files::write_chunk_b64(path("new"), 100, b64("abc"))), "103");
  EXPECT_EQ(get("new"), std::string(100, '\0') + "abc");

  put("hundred", std::string(100, '.'));
  EXPECT_EQ(answer(files::write_chunk_b64(path("hundred"), 50, b64("0123456789"))), "60");
  EXPECT_EQ(get("hundred"), std::string(50, '.') + "0123456789" + std::string(40, '.'));
  // Offset 0 drops all 100 old bytes and leaves the ten new ones, whereas the write at 50 kept the
  // 40 bytes behind its chunk.
  EXPECT_EQ(answer(files::write_chunk_b64(path("hundred"), 0, b64("0123456789"))), "10");
  EXPECT_EQ(get("hundred"), "0123456789");

  put("mega", std::string(1000000, 'm'));
  EXPECT_EQ(answer(files::write_chunk_b64(path("mega"), 0, b64(std::string(262144, 'n')))), "262144");
  EXPECT_EQ(fs::file_size(path("mega")), 262144u);
}

struct FailureCase {
  const char* name;
  shell::CommandResult result;
  std::string expected;
};

TEST_F(ChunkFiles, EveryFailureHasItsText) {
  put("file", "content");
  fs::create_directories(folder_.dir() / "folder");
  const std::string enoent = "No such file or directory (os error 2)";
  // The calls run in order while the array is built, so the loop compares finished results and the
  // checks after it see the disk as the calls left it. 2^63 is one more than a signed 64-bit file
  // offset can hold, hence the system's "Invalid argument".
  const FailureCase cases[] = {
      {"read missing", files::read_file_chunk_b64(path("missing"), 0, 10),
       "!Datei nicht lesbar (" + path("missing") + "): " + enoent},
      {"read missing, len 0", files::read_file_chunk_b64(path("missing"), 0, 0),
       "!Datei nicht lesbar (" + path("missing") + "): " + enoent},
      {"read folder", files::read_file_chunk_b64(path("folder"), 0, 10),
       "!Datei nicht lesbar (" + path("folder") + "): Is a directory (os error 21)"},
      {"read offset 2^63", files::read_file_chunk_b64(path("file"), 9223372036854775808ull, 10),
       "!seek auf Offset 9223372036854775808 fehlgeschlagen: Invalid argument (os error 22)"},
      {"write empty", files::write_chunk_b64(path("empty"), 0, ""), "!leerer Chunk"},
      {"write unpadded", files::write_chunk_b64(path("unpadded"), 0, "aGk"),
       "!Base64-Decoding fehlgeschlagen: Invalid padding"},
      {"write line feed", files::write_chunk_b64(path("lf"), 0, "aG\nk="),
       "!Base64-Decoding fehlgeschlagen: Invalid symbol 10, offset 2."},
      {"write into missing folder", files::write_chunk_b64(path("no/such"), 0, b64("x")),
       "!Temp-Datei nicht anlegbar (" + path("no/such") + "): " + enoent},
      {"write offset 2^63", files::write_chunk_b64(path("file"), 9223372036854775808ull, b64("x")),
       "!seek auf Offset 9223372036854775808 fehlgeschlagen: Invalid argument (os error 22)"},
      {"remove folder", files::remove_temp_file(path("folder")),
       "!Temp-Datei nicht löschbar (" + path("folder") + "): Is a directory (os error 21)"},
  };
  for (const FailureCase& c : cases) EXPECT_EQ(answer(c.result), c.expected) << c.name;
  for (const char* never_created : {"empty", "unpadded", "lf"}) EXPECT_FALSE(fs::exists(path(never_created)));
  EXPECT_EQ(get("file"), "content");
}

// A chunk that cannot be put where it belongs leaves nothing behind, and one that would reach its file through
// a path cut at a NUL is refused by the command before it runs (see the dispatcher's tests).
TEST_F(ChunkFiles, AChunkAtAnUnreachableOffsetLeavesNoFile) {
  EXPECT_EQ(answer(files::write_chunk_b64(path("unreachable"), 9223372036854775808ull, b64("x"))),
            "!seek auf Offset 9223372036854775808 fehlgeschlagen: Invalid argument (os error 22)");
  EXPECT_FALSE(fs::exists(path("unreachable")));
  EXPECT_TRUE(fs::is_empty(folder_.dir()));
}

// The first chunk of an export over a file on a nearly full disk: the file it would replace stays byte for
// byte, and no temporary file is left.
TEST(ChunkFilesOnAFullDisk, AFirstChunkThatDoesNotFitKeepsTheFileItWouldReplace) {
  SmallDisk disk("chunk-full-disk", "64k");
  if (auto why = disk.unavailable()) GTEST_SKIP() << *why;
  const std::string original(16179, 'o');
  const std::string target = disk.folder().put("export.stl", original);
  // 83000 bytes exceed the 64k disk by themselves, so the write fails however little room the
  // original takes.
  const std::string chunk(83000, 'n');
  const auto result = files::write_chunk_b64(
      target, 0, util::base64_encode(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size()));
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(result.error.rfind("write_all fehlgeschlagen (Offset 0): No space left on device", 0), 0u) << result.error;
  EXPECT_EQ(disk.folder().get("export.stl"), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.folder().dir()), fs::directory_iterator()), 1);
}

TEST_F(ChunkFiles, RemovingWhatIsNotThereSucceeds) {
  put("file", "x");
  EXPECT_EQ(answer(files::remove_temp_file(path("file"))), "null");
  EXPECT_FALSE(fs::exists(path("file")));
  EXPECT_EQ(answer(files::remove_temp_file(path("file"))), "null");
  // A missing parent, and below a parent that is a plain file, count as already removed. A folder
  // at the path itself is an error, as the failure table shows.
  EXPECT_EQ(answer(files::remove_temp_file(path("no/such/file"))), "null");
  put("plain", "x");
  EXPECT_EQ(answer(files::remove_temp_file(path("plain/below"))), "null");
}

}  // namespace
