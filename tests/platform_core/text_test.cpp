/*
 * Checks Shift-JIS conversion and game path resolution. Conversion keeps 0x5C as a backslash,
 * including as the second byte of a two-byte character, and replaces broken input rather than
 * failing. ResolveGamePath turns backslashes into slashes, drops a trailing dot and finds an
 * existing name whatever its letter case. The path tests work in a temporary folder that is made
 * current for each test and left in TearDown.
 */
#include "platform/core/text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/core/file.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Text, ShiftJisToUtf8KeepsBackslashAndTilde) {
  // CP932 keeps 0x5C as a backslash (SHIFT_JIS would make it a yen sign).
  EXPECT_EQ(SjisToUtf8("a\\b~"), "a\\b~");
  EXPECT_EQ(SjisToUtf8("\x83\x5C"), "\xE3\x82\xBD");  // ソ, whose trail byte is 0x5C
  EXPECT_EQ(Utf8ToSjis("\xE3\x82\xBD"), "\x83\x5C");
  EXPECT_EQ(SjisToUtf32("\x83\x5C" "A"), std::u32string(U"\u30BD" U"A"));
}

TEST(Text, BrokenShiftJisIsReplacedNotFatal) {
  // In Shift-JIS, 0x81 begins a two-byte character, and here nothing follows it.
  std::string out = SjisToUtf8(std::string("A\x81", 2));
  EXPECT_EQ(out.substr(0, 1), "A");
  // Some replacement must follow the A, though which bytes it uses is not checked.
  EXPECT_GT(out.size(), 1u);
}

class GamePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // temp_ is optional so that TearDown can remove the folder after changing back to old_, and
    // not while it is still current.
    temp_.emplace("kaldo_paths");
    dir_ = temp_->Path().string();
    // getcwd returns its buffer on success; a current path longer than the 4096 bytes of old_
    // fails here.
    ASSERT_EQ(getcwd(old_, sizeof old_), old_);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    mkdir("WAV", 0755);
    mkdir("BMP", 0755);
    // The names on disk use mixed case, so the lookups below must find them whatever case they ask
    // for.
    std::ofstream("WAV/CLEAR2.WAV") << "x";
    std::ofstream("WAV/decide2.wav") << "x";
    std::ofstream("BMP/Effect.png") << "x";
  }
  void TearDown() override {
    ASSERT_EQ(chdir(old_), 0);
    temp_.reset();
  }
  std::optional<TempDir> temp_;
  std::string dir_;
  char old_[4096];
};

TEST_F(GamePaths, BackslashTrailingDotAndCase) {
  EXPECT_EQ(ResolveGamePath("WAV\\decide2.wav"), "WAV/decide2.wav");
  EXPECT_EQ(ResolveGamePath("BMP/Effect.png."), "BMP/Effect.png");
  // The case returned is the one on disk, not the one asked for.
  EXPECT_EQ(ResolveGamePath("wav/clear2.wav"), "WAV/CLEAR2.WAV");
  std::string bytes;
  EXPECT_TRUE(ReadGameFile("WAV\\CLEAR2.WAV", 100, &bytes, nullptr));
  // No variant of missing.wav exists in any case, so the read fails.
  EXPECT_FALSE(ReadGameFile("WAV/missing.wav", 100, &bytes, nullptr));
}

TEST_F(GamePaths, BackslashInsideTwoByteCharacterStays) {
  // "ソ" is 0x83 0x5C: the 0x5C must not become a separator.
  EXPECT_EQ(ResolveGamePath("BMP\\\x83\x5C.bmp"), "BMP/\xE3\x82\xBD.bmp");
}

}  // namespace
