#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "platform/core/file.h"
#include "tests/support/hostile_files.h"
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

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A disk that fills after `g_budget` bytes.
long g_budget = 0;
long FailingWrite(int fd, const void* data, unsigned long size) {
  if (g_budget <= 0) {
    errno = ENOSPC;
    return -1;
  }
  const unsigned long n = size < static_cast<unsigned long>(g_budget) ? size : static_cast<unsigned long>(g_budget);
  g_budget -= static_cast<long>(n);
  return ::write(fd, data, n);
}

}  // namespace

// Whatever goes wrong, the file is either the old one or the new one, and nothing is left beside it.
TEST(GameFile, AReplacementLeavesTheOldFileOrTheNewOneAndNothingBeside) {
  struct Case {
    const char* name;
    long budget;           // bytes the disk takes; -1 = no limit
    bool refuse;           // beforeReplace says no
    bool targetIsFolder;   // a folder where the file should be: the rename fails
    FileReplace outcome;
  };
  const Case cases[] = {
      {"replaced", -1, false, false, FileReplace::Replaced},
      {"disk full at once", 0, false, false, FileReplace::NotSaved},
      {"disk full midway", 5, false, false, FileReplace::NotSaved},
      {"refused before the rename", -1, true, false, FileReplace::Abandoned},
      {"a folder in the way", -1, false, true, FileReplace::NotSaved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("Score.data");
    if (c.targetIsFolder) {
      std::filesystem::create_directory(path);
    } else {
      WriteBytes(path, "old grades\r\n");
    }
    g_budget = c.budget;
    if (c.budget >= 0) SetFileWriteForTesting(FailingWrite);
    int hookRuns = 0;
    std::string error;
    const FileReplace outcome = ReplaceGameFile(path, "new grades\r\n", [&] {
      ++hookRuns;
      // The new bytes are on disk beside the file, which is still the old one.
      EXPECT_EQ(ReadBytes(path + ".tmp"), "new grades\r\n");
      return !c.refuse;
    }, &error);
    SetFileWriteForTesting(nullptr);
    EXPECT_EQ(outcome, c.outcome) << error;
    EXPECT_EQ(hookRuns, c.budget < 0 ? 1 : 0);
    EXPECT_EQ(error.empty(), outcome == FileReplace::Replaced) << error;
    if (!c.targetIsFolder) {
      EXPECT_EQ(ReadBytes(path), outcome == FileReplace::Replaced ? "new grades\r\n" : "old grades\r\n");
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  }
}

TEST(GameFile, AReplacementInAMissingFolderSaysWhichFileItCouldNotCreate) {
  TempDir dir;
  const std::string path = dir.File("absent/Score.data");
  std::string error;
  EXPECT_EQ(ReplaceGameFile(path, "x", nullptr, &error), FileReplace::NotCreated);
  EXPECT_EQ(error, "cannot create " + path + ".tmp: No such file or directory");
}

// Copies never write over earlier ones; a copy the disk could not hold is not left half made.
TEST(GameFile, ACopyAsideTakesTheFirstFreeNameAndIsWhole) {
  TempDir dir;
  const std::string path = dir.File("Score.data");
  WriteBytes(path, "damaged grades");
  WriteBytes(path + ".unread", "first");
  std::string error;
  EXPECT_EQ(CopyGameFileAside(path, ".unread", &error), ".unread-2") << error;
  EXPECT_EQ(CopyGameFileAside(path, ".unread", &error), ".unread-3") << error;
  EXPECT_EQ(ReadBytes(path + ".unread"), "first");
  EXPECT_EQ(ReadBytes(path + ".unread-2"), "damaged grades");
  EXPECT_EQ(ReadBytes(path + ".unread-3"), "damaged grades");

  g_budget = 4;
  SetFileWriteForTesting(FailingWrite);
  EXPECT_EQ(CopyGameFileAside(path, ".unread", &error), "");
  SetFileWriteForTesting(nullptr);
  EXPECT_EQ(error, "cannot write " + path + ".unread-4");
  EXPECT_FALSE(std::filesystem::exists(path + ".unread-4"));

  EXPECT_EQ(CopyGameFileAside(dir.File("absent.data"), ".unread", &error), "");
  EXPECT_EQ(error, "No such file or directory");
}
