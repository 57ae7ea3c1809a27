// Game code's literals are Shift-JIS bytes under every compiler (gcc converts them itself, clang compiles
// sources whose literals were rewritten first): each ordinary literal here, and the ones a game library was
// built with, must hold exactly the CP932 bytes of its UTF-8 spelling (u8 literals are never converted).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "battle/data_files.h"
#include "platform/core/text.h"

namespace {

struct Literal {
  const char* compiled;
  const char8_t* utf8;
};

std::string Utf8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

std::string Hex(std::string_view s) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

// Names, messages and labels of the game, and the spellings a rewrite could get wrong: trail bytes equal
// to '\\' (0x5C) and '|', half-width katakana, digits and hex letters right after a converted character,
// escapes beside one, and a literal split in two.
const Literal kLiterals[] = {
    {"ガルデン", u8"ガルデン"},
    {"弱緑スライム", u8"弱緑スライム"},
    {"剣で目の前の敵一体を斬りつける。", u8"剣で目の前の敵一体を斬りつける。"},
    {"ソ表能十予", u8"ソ表能十予"},          // 83 5C, 95 5C, 94 5C, 8F 5C, 97 5C
    {"ポ", u8"ポ"},                          // 83 7C
    {"ｶﾞﾙﾃﾞﾝ", u8"ｶﾞﾙﾃﾞﾝ"},                  // single bytes A0..DF
    {"ソ1", u8"ソ1"},
    {"表7A", u8"表7A"},
    {"\x41ソ\101", u8"AソA"},
    {"ターン:%d\n", u8"ターン:%d\n"},
    {"\"ミオ\"\\", u8"\"ミオ\"\\"},
    {"全角　空白", u8"全角　空白"},
    {"①Ⅱ㈱", u8"①Ⅱ㈱"},                  // NEC and IBM extensions CP932 has and Shift-JIS lacks
    {"前半" "後半", u8"前半後半"},
    {"～－∥￢", u8"～－∥￢"},               // where CP932 and Shift-JIS map differently
};

TEST(Literals, HoldTheCp932BytesOfTheirText) {
  for (const Literal& l : kLiterals) {
    const std::string want = Utf8ToSjis(Utf8(l.utf8));
    ASSERT_EQ(want.find('?'), std::string::npos) << Utf8(l.utf8);
    EXPECT_EQ(Hex(l.compiled), Hex(want)) << Utf8(l.utf8);
  }
}

TEST(Literals, CharacterLiteralsAndArrayFieldsKeepTheirSize) {
  const char field[16] = "ノエラ";  // 6 bytes and the terminator, as a data field holds it
  EXPECT_EQ(std::string(field), Utf8ToSjis(Utf8(u8"ノエラ")));
  EXPECT_EQ(sizeof "ノエラ", 7u);
}

TEST(Literals, AGameLibraryWasBuiltWithTheSameBytes) {
  const char8_t* names[] = {u8"緑スライム", u8"桃スライム", u8"青スライム", u8"黄スライム", u8"赤スライム"};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(Hex(EnemyColourName(k)), Hex(Utf8ToSjis(Utf8(names[k])))) << k;
  EXPECT_EQ(EnemyColourName(5), nullptr);
}

}  // namespace
