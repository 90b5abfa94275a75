/*
 * Checks the storage of attachments in a temporary folder: attachment_write and attachment_read
 * use one file for each number, and attachments_keep removes the files whose numbers it is not
 * given.
 */
#include "files/attachment_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

class AttachmentFiles : public ::testing::Test {
 protected:
  std::string folder() const { return folder_.path("data"); }

  // The bytes read back, or "<none>" for a file that is not there, or "!" and the error.
  std::string read(std::uint64_t number) const {
    const shell::CommandResult answer = files::attachment_read(folder(), number);
    if (!answer.ok) return "!" + answer.error;
    return answer.bytes ? *answer.bytes : "<none>";
  }

  TempFolder folder_{"attachment-files"};
};

TEST_F(AttachmentFiles, BytesWrittenUnderANumberReadBackAsTheyAre) {
  std::string every;
  // Takes in each byte value once, so a zero byte or a line end that is treated as text on the way
  // would show.
  for (int value = 0; value < 256; ++value) every.push_back(static_cast<char>(value));
  const std::string large(3 << 20, 'Q');
  ASSERT_TRUE(files::attachment_write(folder(), 7, every).ok);
  // The number is 2^48 - 1, which 32 bits cannot hold, so narrowing it would lead to a different
  // file name.
  ASSERT_TRUE(files::attachment_write(folder(), 281474976710655u, large).ok);
  EXPECT_EQ(read(7), every);
  EXPECT_EQ(read(281474976710655u), large);
  EXPECT_EQ(read(8), "<none>");
  EXPECT_EQ(files::attachment_path(folder(), 7), folder() + "/attachments/7.content");
  EXPECT_FALSE(fs::exists(files::attachment_path(folder(), 7) + ".part")) << "the side file became the file";
}

// What the stored states no longer name goes, with side files a killed write left; what they name stays.
TEST_F(AttachmentFiles, KeepingSomeNumbersRemovesEveryOtherFile) {
  for (std::uint64_t number : {1u, 2u, 3u}) ASSERT_TRUE(files::attachment_write(folder(), number, "x").ok);
  folder_.put("data/attachments/4.content.part", "halb");
  folder_.put("data/attachments/notes.txt", "fremd");
  // Number 9 has no file, and naming it is no error. Number 2 goes because it is not listed,
  // notes.txt because its name is not that of a kept number.
  ASSERT_TRUE(files::attachments_keep(folder(), {1, 3, 9}).ok);
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder() + "/attachments")) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"1.content", "3.content"}));
  EXPECT_TRUE(files::attachments_keep(folder_.path("elsewhere"), {}).ok) << "no folder: nothing to remove";
}

}  // namespace
