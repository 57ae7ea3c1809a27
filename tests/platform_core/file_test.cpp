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

// Copies never write over earlier ones; a copy the disk could not hold is not left, half made, under a
// copy's name; a file an earlier copy already holds is not copied again.
TEST(GameFile, ACopyAsideTakesTheFirstFreeNameAndIsWhole) {
  TempDir dir;
  const std::string path = dir.File("Score.data");
  WriteBytes(path, "damaged grades");
  WriteBytes(path + ".unread", "first");
  std::string error;
  bool made = false;
  EXPECT_EQ(CopyGameFileAside(path, ".unread", 100, &made, &error), ".unread-2") << error;
  EXPECT_TRUE(made);
  EXPECT_EQ(CopyGameFileAside(path, ".unread", 100, &made, &error), ".unread-2") << error;
  EXPECT_FALSE(made);
  EXPECT_FALSE(std::filesystem::exists(path + ".unread-3"));
  WriteBytes(path, "new damage");
  EXPECT_EQ(CopyGameFileAside(path, ".unread", 100, &made, &error), ".unread-3") << error;
  EXPECT_TRUE(made);
  EXPECT_EQ(ReadBytes(path + ".unread"), "first");
  EXPECT_EQ(ReadBytes(path + ".unread-2"), "damaged grades");
  EXPECT_EQ(ReadBytes(path + ".unread-3"), "new damage");

  WriteBytes(path, "more damage");
  g_budget = 4;
  SetFileWriteForTesting(FailingWrite);
  EXPECT_EQ(CopyGameFileAside(path, ".unread", 100, &made, &error), "");
  SetFileWriteForTesting(nullptr);
  EXPECT_FALSE(made);
  EXPECT_EQ(error, "cannot write " + path + ".unread.tmp");
  EXPECT_FALSE(std::filesystem::exists(path + ".unread-4"));
  EXPECT_FALSE(std::filesystem::exists(path + ".unread.tmp"));

  // A copy killed before it was named left its temporary file: it is made anew, and named once whole.
  WriteBytes(path + ".unread.tmp", "more");
  EXPECT_EQ(CopyGameFileAside(path, ".unread", 100, &made, &error), ".unread-4") << error;
  EXPECT_EQ(ReadBytes(path + ".unread-4"), "more damage");
  EXPECT_FALSE(std::filesystem::exists(path + ".unread.tmp"));

  EXPECT_EQ(CopyGameFileAside(dir.File("absent.data"), ".unread", 100, &made, &error), "");
  EXPECT_EQ(error, "cannot open: No such file or directory");
}

namespace {

// What a temporary file's creation says of each thing that may stand at its name.
const char* InItsPlace(SpecialFile kind) {
  switch (kind) {
    case SpecialFile::Pipe: return ": a named pipe is in its place";
    case SpecialFile::DevZero: return ": a symbolic link is in its place";
    case SpecialFile::Folder: return ": a folder is in its place";
    case SpecialFile::Huge: return "";  // a file a stopped run left: removed, and the temporary made anew
  }
  return "";
}

bool IsSymlink(const std::string& path) { return std::filesystem::is_symlink(std::filesystem::symlink_status(path)); }

}  // namespace

// Whatever stands at "<file>.tmp", a replacement neither waits on it nor writes through it: a file a
// stopped run left there is replaced; a pipe, a link or a folder is refused, named, and left as it is. (A
// pipe there held a victory for ever; a link had its target written, even when the replacement was
// abandoned.)
TEST(GameFile, AReplacementNeverOpensWhatStandsAtItsTemporaryName) {
  for (const SpecialFileCase& c : SpecialFileCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("Score.data"), temp = path + ".tmp";
    WriteBytes(path, "old grades\r\n");
    ASSERT_TRUE(MakeSpecialFile(c.kind, temp));
    std::string error;
    FileReplace outcome = FileReplace::Replaced;
    WithinSeconds(10, c.name, [&] { outcome = ReplaceGameFile(path, "new grades\r\n", nullptr, &error); });
    const std::string said = InItsPlace(c.kind);
    if (said.empty()) {
      EXPECT_EQ(outcome, FileReplace::Replaced) << error;
      EXPECT_EQ(ReadBytes(path), "new grades\r\n");
      EXPECT_FALSE(std::filesystem::exists(temp));
      continue;
    }
    EXPECT_EQ(outcome, FileReplace::NotCreated);
    EXPECT_EQ(error, "cannot create " + temp + said);
    EXPECT_EQ(ReadBytes(path), "old grades\r\n");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(temp)));  // left as it was
  }

  // A link to a file of the player's, and one to where no file is yet: neither target is written or made,
  // whether the replacement goes on or is abandoned.
  TempDir dir;
  const std::string path = dir.File("Score.data"), temp = path + ".tmp", other = dir.File("notes.txt");
  WriteBytes(path, "old grades\r\n");
  WriteBytes(other, "the player's notes");
  for (const std::string& target : {other, dir.File("absent.txt")}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(temp);
    std::filesystem::create_symlink(target, temp);
    for (bool abandon : {false, true}) {
      std::string error;
      EXPECT_EQ(ReplaceGameFile(path, "new grades\r\n", [&] { return !abandon; }, &error), FileReplace::NotCreated);
      EXPECT_EQ(error, "cannot create " + temp + ": a symbolic link is in its place");
    }
    EXPECT_TRUE(IsSymlink(temp));
  }
  EXPECT_EQ(ReadBytes(other), "the player's notes");
  EXPECT_FALSE(std::filesystem::exists(dir.File("absent.txt")));
  EXPECT_EQ(ReadBytes(path), "old grades\r\n");
}

// The copy reads its file as every reader does: a pipe, a link to /dev/zero, a folder or a huge file in
// the file's place is refused at once, naming what it is, and nothing is made (a link to /dev/zero was
// copied at 527 MB). Whatever stands at a copy's name is stepped over, and at the copy's temporary name
// it is treated as the replacement treats its own.
TEST(GameFile, ACopyAsideNeverOpensWhatIsNotAFileItMayRead) {
  for (const SpecialFileCase& c : SpecialFileCases()) {
    SCOPED_TRACE(c.name);
    {
      TempDir dir;
      const std::string path = dir.File("Score.data");
      ASSERT_TRUE(MakeSpecialFile(c.kind, path));
      std::string error;
      bool made = true;
      WithinSeconds(10, c.name, [&] { EXPECT_EQ(CopyGameFileAside(path, ".unread", kMaxDataFileBytes, &made, &error), ""); });
      EXPECT_FALSE(made);
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + ".unread")));
      EXPECT_FALSE(std::filesystem::exists(path + ".unread.tmp"));
    }
    {
      TempDir dir;
      const std::string path = dir.File("Score.data");
      WriteBytes(path, "damaged grades");
      ASSERT_TRUE(MakeSpecialFile(c.kind, path + ".unread"));
      std::string error;
      bool made = false;
      WithinSeconds(10, c.name, [&] { EXPECT_EQ(CopyGameFileAside(path, ".unread", kMaxDataFileBytes, &made, &error), ".unread-2") << error; });
      EXPECT_TRUE(made);
      EXPECT_EQ(ReadBytes(path + ".unread-2"), "damaged grades");
    }
    {
      TempDir dir;
      const std::string path = dir.File("Score.data"), temp = path + ".unread.tmp";
      WriteBytes(path, "damaged grades");
      ASSERT_TRUE(MakeSpecialFile(c.kind, temp));
      std::string error, chosen;
      bool made = false;
      WithinSeconds(10, c.name, [&] { chosen = CopyGameFileAside(path, ".unread", kMaxDataFileBytes, &made, &error); });
      const std::string said = InItsPlace(c.kind);
      if (said.empty()) {
        EXPECT_EQ(chosen, ".unread") << error;
        EXPECT_EQ(ReadBytes(path + ".unread"), "damaged grades");
        EXPECT_FALSE(std::filesystem::exists(temp));
      } else {
        EXPECT_EQ(chosen, "");
        EXPECT_EQ(error, "cannot create " + temp + said);
        EXPECT_FALSE(std::filesystem::exists(path + ".unread"));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
      }
    }
  }
}
