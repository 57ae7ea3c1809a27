#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/core/file.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_dir.h"

namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(GameFile, ReadsARegularFileWholeUpToItsLimit) {
  TempDir dir;
  const std::string bytes("abc\0\r\ndef", 9);
  WriteBytes(dir.File("exact.bin"), bytes);
  std::string out = "old contents";
  std::string error;
  ASSERT_TRUE(ReadGameFile(dir.File("exact.bin"), bytes.size(), &out, &error)) << error;
  EXPECT_EQ(out, bytes);
  // One byte over the limit is refused before anything is read.
  EXPECT_FALSE(ReadGameFile(dir.File("exact.bin"), bytes.size() - 1, &out, &error));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(error, "9 bytes, more than the 8 this kind of file may have");
  EXPECT_TRUE(CheckGameFile(dir.File("exact.bin"), 9, nullptr));
  EXPECT_FALSE(CheckGameFile(dir.File("exact.bin"), 8, nullptr));
  // An empty file is a file.
  WriteBytes(dir.File("empty.bin"), "");
  EXPECT_TRUE(ReadGameFile(dir.File("empty.bin"), 0, &out, &error));
  EXPECT_TRUE(out.empty());
}

TEST(GameFile, AMissingFileSaysWhy) {
  TempDir dir;
  std::string out, error;
  EXPECT_FALSE(ReadGameFile(dir.File("absent.bin"), 100, &out, &error));
  EXPECT_EQ(error, "cannot open: No such file or directory");
  EXPECT_FALSE(CheckGameFile(dir.File("absent.bin"), 100, &error));
  EXPECT_EQ(error, "cannot open: No such file or directory");
}

TEST(GameFile, EverythingButARegularFileIsRefusedAtOnceWithWhatItIs) {
  for (const SpecialFileCase& c : SpecialFileCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("DATA/thing.data");
    ASSERT_TRUE(MakeSpecialFile(c.kind, path));
    WithinSeconds(10, c.name, [&] {
      std::string out = "old", error;
      EXPECT_FALSE(ReadGameFile(path, kMaxDataFileBytes, &out, &error));
      EXPECT_TRUE(out.empty());
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      error.clear();
      EXPECT_FALSE(CheckGameFile(path, kMaxDataFileBytes, &error));
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    });
  }
}

TEST(GameFile, AGamePathIsResolvedAsTheGameWritesIt) {
  TempDir dir;
  WriteBytes(dir.File("Skill.data"), "x");
  std::string out, error;
  // Either separator and another letter case find the same file.
  ASSERT_TRUE(ReadGameFile(dir.Path().string() + "\\SKILL.DATA", 10, &out, &error)) << error;
  EXPECT_EQ(out, "x");
}
