// The reading rules every data file of the game relies on.
#include "battle/data_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/hostile_files.h"
#include "tests/support/temp_dir.h"

TEST(DataReader, TokensRunToWhiteSpaceWithCommasAndDoubleByteText) {
  std::string longToken(300, 'a');
  DataReader r = DataReader::FromBytes("  強緑スライム,x\t\v\f" + longToken + "\n");
  std::string t;
  ASSERT_TRUE(r.Token(&t));
  EXPECT_EQ(t, "強緑スライム,x");
  ASSERT_TRUE(r.Token(&t));
  EXPECT_EQ(t, longToken);
  EXPECT_FALSE(r.Token(&t));
  EXPECT_EQ(t, longToken);  // nothing stored at the end
}

// An editor may save a data file with a UTF-8 byte-order mark before the first token: from memory and from
// a file alike, the file reads as if it were not there. The same bytes anywhere else are data.
TEST(DataReader, LeadingByteOrderMarkIsSkipped) {
  const std::string bom = "\xEF\xBB\xBF";
  TempDir dir;
  std::ofstream(dir.File("marked.data"), std::ios::binary) << bom << "森\r\nEasy\r\n14,\r\n";
  DataReader fromFile;
  ASSERT_TRUE(fromFile.Open(dir.File("marked.data")));
  ASSERT_TRUE(fromFile.FindKey("森"));
  std::string t;
  ASSERT_TRUE(fromFile.Token(&t));
  EXPECT_EQ(t, "Easy");
  int32_t n = 0;
  EXPECT_TRUE(fromFile.Int(&n, true));
  EXPECT_EQ(n, 14);
  DataReader number = DataReader::FromBytes(bom + "7,-2,");
  int32_t a = 0, b = 0;
  EXPECT_TRUE(number.Int(&a, true) && number.Int(&b, true));
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, -2);
  DataReader inside = DataReader::FromBytes("a " + bom + "b");
  ASSERT_TRUE(inside.Token(&t));
  ASSERT_TRUE(inside.Token(&t));
  EXPECT_EQ(t, bom + "b");
}

TEST(DataReader, CommaIsTakenOnlyRightAfterTheNumber) {
  DataReader r = DataReader::FromBytes("12,\n -3,7 ,8,");
  int32_t a = 0, b = 0, c = 0, d = 99;
  EXPECT_TRUE(r.Int(&a, true));
  EXPECT_TRUE(r.Int(&b, true));
  EXPECT_FALSE(r.Int(&c, true));  // the number is stored, the blank stops the comma
  EXPECT_EQ(c, 7);
  // Every later number now fails at the unread comma and keeps its value.
  EXPECT_FALSE(r.Int(&d, true));
  EXPECT_FALSE(r.Int(&d, true));
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, -3);
  EXPECT_EQ(d, 99);
  // A token still reads past it.
  std::string t;
  ASSERT_TRUE(r.Token(&t));
  EXPECT_EQ(t, ",8,");
}

TEST(DataReader, MultiNumberFormatStopsAtTheFirstMismatch) {
  DataReader r = DataReader::FromBytes("1.5,2.5 ,3.5,");
  float x = 0, y = 0, z = -1;
  bool all = r.Float(&x, true) && r.Float(&y, true) && r.Float(&z, true);
  EXPECT_FALSE(all);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, 2.5f);
  EXPECT_EQ(z, -1.0f);
}

TEST(DataReader, FloatForms) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  } cases[] = {
      {"0.1,", true, 0.1f},   {"-2.5e1,", true, -25.0f}, {"+.5,", true, 0.5f}, {"7.,", true, 7.0f},
      {"1e,", true, 1.0f},    {"3,", true, 3.0f},         {".,", false, -9.0f}, {"-,", false, -9.0f},
      {"x1,", false, -9.0f},  {"", false, -9.0f},
  };
  for (const Case& c : cases) {
    DataReader r = DataReader::FromBytes(c.text);
    float v = -9.0f;
    EXPECT_EQ(r.Float(&v, true), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(DataReader, SixteenBitFieldsKeepTheLowBitsAndFlagsAreZeroOrOne) {
  DataReader r = DataReader::FromBytes("70000,-1,65535,32768,5000000000,0,2,-7,");
  int16_t s[5] = {};
  for (int16_t& v : s) ASSERT_TRUE(r.Short(&v, true));
  EXPECT_EQ(s[0], 4464);
  EXPECT_EQ(s[1], -1);
  EXPECT_EQ(s[2], -1);
  EXPECT_EQ(s[3], -32768);
  EXPECT_EQ(s[4], Low16(705032704));  // the 32-bit value keeps its low bits first
  uint8_t f[3] = {9, 9, 9};
  for (uint8_t& v : f) ASSERT_TRUE(r.Flag(&v, true));
  EXPECT_EQ(f[0], 0);
  EXPECT_EQ(f[1], 1);
  EXPECT_EQ(f[2], 1);
}

// Whether a number as written fits in 32 bits is told before it is narrowed: the value stored is its low
// 32 bits all the same, as the runtime keeps them.
TEST(DataReader, ANumberSaysWhetherItFitsIn32BitsAsWritten) {
  const struct {
    const char* text;
    int32_t value;
    bool fits;
  } cases[] = {
      {"2147483647,", 2147483647, true},     {"2147483648,", INT32_MIN, false},
      {"-2147483648,", INT32_MIN, true},     {"-2147483649,", INT32_MAX, false},
      {"4294967297,", 1, false},             {"+0000000000004294967295,", -1, false},
      {"00000000000000000000007,", 7, true}, {"99999999999999999999999,", -159383553, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DataReader r = DataReader::FromBytes(c.text);
    int32_t v = 0;
    bool fits = !c.fits;
    ASSERT_TRUE(r.Int(&v, true, &fits));
    EXPECT_EQ(fits, c.fits);
    EXPECT_EQ(v, c.value);
  }
}

TEST(DataReader, LineSkipTakesAtMostNMinusOneBytes) {
  // 40 bytes then a line feed: a skip of 32 leaves the last 9 bytes to be read as data.
  DataReader r = DataReader::FromBytes(std::string(31, 'x') + "tail,5678\nnext");
  r.SkipLine(32);
  std::string t;
  ASSERT_TRUE(r.Token(&t));
  EXPECT_EQ(t, "tail,5678");
  DataReader s = DataReader::FromBytes("short\r\nnext");
  s.SkipLine(32);
  ASSERT_TRUE(s.Token(&t));
  EXPECT_EQ(t, "next");
  // CR LF counts as one byte, as in text mode: 30 bytes + CR LF is skipped whole with n = 32.
  DataReader u = DataReader::FromBytes(std::string(30, 'y') + "\r\n7,");
  u.SkipLine(32);
  int32_t v = 0;
  EXPECT_TRUE(u.Int(&v, true));
  EXPECT_EQ(v, 7);
}

TEST(DataReader, KeyIsTheFirstWholeEqualTokenAhead) {
  DataReader r = DataReader::FromBytes("弱緑スライム x 強緑スライム\n緑スライム 1,\n緑スライム 2,");
  ASSERT_TRUE(r.FindKey("緑スライム"));
  int32_t v = 0;
  ASSERT_TRUE(r.Int(&v, true));
  EXPECT_EQ(v, 1);
  // A second key is searched from where the first ended.
  ASSERT_TRUE(r.FindKey("緑スライム"));
  ASSERT_TRUE(r.Int(&v, true));
  EXPECT_EQ(v, 2);
  EXPECT_FALSE(r.FindKey("緑スライム"));
  EXPECT_TRUE(r.AtEnd());
}

TEST(DataReader, FieldCopiesAreCutToTheFieldWithoutSplittingACharacter) {
  char field[16];
  std::memset(field, 'Z', sizeof field);
  CopyDataField(field, sizeof field, "abcdefghijklmnopqrstuvwxyz");
  EXPECT_STREQ(field, "abcdefghijklmno");
  // Fourteen ASCII bytes and a double-byte character: the character does not fit and is left out whole.
  CopyDataField(field, sizeof field, "abcdefghijklmn緑");
  EXPECT_STREQ(field, "abcdefghijklmn");
  CopyDataField(field, sizeof field, "緑スライム");
  EXPECT_STREQ(field, "緑スライム");
  char tiny[1] = {'Q'};
  CopyDataField(tiny, sizeof tiny, "abc");
  EXPECT_EQ(tiny[0], '\0');
}

TEST(DataReader, OpensTextFilesAsTextAndRefusesWhatIsNotOneWithTheReason) {
  TempDir dir;
  {
    std::ofstream(dir.File("skill.data"), std::ios::binary) << "a\r\nb\r\r\n";
  }
  DataReader r;
  std::string error;
  ASSERT_TRUE(r.Open(dir.File("skill.data"), &error)) << error;
  // Read as "a\nb\r\n": CR LF is one byte, a lone CR is kept.
  std::string token;
  ASSERT_TRUE(r.Token(&token));
  EXPECT_EQ(token, "a");
  r.SkipLine(100);
  EXPECT_EQ(r.Position(), 2u);
  ASSERT_TRUE(r.Token(&token));
  r.SkipLine(100);
  EXPECT_EQ(r.Position(), 5u);
  EXPECT_TRUE(r.AtEnd());

  for (const SpecialFileCase& c : SpecialFileCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".data");
    ASSERT_TRUE(MakeSpecialFile(c.kind, path));
    WithinSeconds(10, c.name, [&] {
      DataReader special;
      std::string why;
      EXPECT_FALSE(special.Open(path, &why));
      EXPECT_TRUE(special.AtEnd());
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    });
  }
}
