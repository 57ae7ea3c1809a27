// The literal rewrite clang builds go through: which text becomes CP932 escapes, which files need a copy at
// all, and the text it must refuse rather than let through as UTF-8 bytes.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "tests/support/text_mutation.h"
#include "tools/charset/cp932_literals.h"

namespace {

// Sources are UTF-8 text; u8 literals keep them so under every compiler's execution charset.
std::string U(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

// One source run through the rewrite. needsCopy is checked against hasNonAsciiLiteral, and
// expectInText may appear anywhere in the output.
struct RewriteCase {
  const char* what;
  const char8_t* src;
  bool needsCopy;
  const char8_t* expectInText;  // a piece of the rewritten text
};

// The first four cases turn their literal into octal escapes: "ソ" becomes \203\134, that is 0x83
// 0x5C, and the trail byte becomes an escape instead of a bare backslash. The last three keep
// their text exactly as written and need no copy.
const RewriteCase kRewrites[] = {
    {"Japanese text in a literal", u8"const char* n = \"ガルデン\";\n", true, u8"\"\\203\\113\\203\\213"},
    {"a trail byte equal to a backslash", u8"const char* s = \"ソ\";\n", true, u8"\"\\203\\134\""},
    {"a character literal", u8"char c = 'ｶ';\n", true, u8"'\\266'"},
    {"after a digit separator and an escaped quote", u8"int k = 1'000; char q = '\\''; auto s = \"表\";\n", true,
     u8"\"\\225\\134\""},
    {"ASCII only, Japanese in comments", u8"// 剣で\n/* 斬りつける */\nint x = 1;\n", false, u8"// 剣で"},
    {"a u8 literal stays UTF-8", u8"auto s = u8\"ガ\";\n", false, u8"u8\"ガ\""},
    {"a raw literal of ASCII text", u8"auto s = R\"x(a\"b)x\";\n", false, u8"R\"x(a\"b)x\""},
};

TEST(LiteralRewrite, ConvertsOrdinaryLiteralsAndTellsWhetherACopyIsNeeded) {
  for (const RewriteCase& c : kRewrites) {
    const cp932lit::Rewritten r = cp932lit::RewriteLiterals("game.cpp", U(c.src));
    ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
    EXPECT_EQ(r.hasNonAsciiLiteral, c.needsCopy) << c.what;
    // rfind with position 0 is a prefix test. Every rewrite, copied or not, starts with a #line
    // directive naming the source, so diagnostics point at the original file.
    EXPECT_EQ(r.text.rfind("#line 1 \"game.cpp\"\n", 0), 0u) << c.what;
    EXPECT_NE(r.text.find(U(c.expectInText)), std::string::npos)
        << c.what << "\n" << r.text;
  }
}

// where must begin the error message; why only has to occur somewhere in it.
struct RefusalCase {
  const char* what;
  const char8_t* src;
  const char* where;  // the error's file:line
  const char* why;    // a piece of the message
};

// Non-ASCII text outside an ordinary literal, or with no CP932 bytes, is refused. A stringised
// macro argument counts as outside, since the rewrite cannot turn it into escapes.
const RefusalCase kRefusals[] = {
    {"a stringised argument", u8"#define NAME(x) #x\nconst char* n = NAME(ガルデン);\n", "game.cpp:2: ",
     "outside a literal"},
    {"an identifier", u8"int x;\n\nint 体力 = 3;\n", "game.cpp:3: ", "outside a literal"},
    {"a raw literal", u8"auto s =\n R\"(ガ)\";\n", "game.cpp:2: ", "raw string literal"},
    {"text CP932 lacks", u8"auto s = \"😀\";\n", "game.cpp:1: ", "no CP932 form"},
};

TEST(LiteralRewrite, RefusesTextItCannotConvertNamingFileAndLine) {
  for (const RefusalCase& c : kRefusals) {
    const cp932lit::Rewritten r = cp932lit::RewriteLiterals("game.cpp", U(c.src));
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.error.rfind(c.where, 0), 0u) << c.what << ": " << r.error;
    EXPECT_NE(r.error.find(c.why), std::string::npos) << c.what << ": " << r.error;
    // A refusal leaves the text empty, so no half-converted file can be written.
    EXPECT_TRUE(r.text.empty()) << c.what;
  }
}

// files maps each path to its contents for ChooseCopies; copied is the exact set of paths expected
// back.
struct ChoiceCase {
  const char* what;
  std::map<std::string, std::string> files;
  std::set<std::string> copied;
};

TEST(LiteralRewrite, CopiesFilesWithLiteralsAndTheFilesBesideThemThatIncludeThemOrThatTheyInclude) {
  const std::string literal = U(u8"const char* kName = \"ミオ\";\n");
  // Per these cases, a quoted include of the literal file from its own folder pulls the includer
  // in, with any spacing and even by a relative path, while one from another folder does not.
  // Headers a copied file includes by quotes are copied too, transitively, but angle-bracket
  // includes are not.
  const ChoiceCase cases[] = {
      {"only the file with a literal",
       {{"/r/battle/a.cpp", literal}, {"/r/battle/b.cpp", "int b;\n"}},
       {"/r/battle/a.cpp"}},
      {"a tree source would find the unrewritten header beside it",
       {{"/r/tests/x/fixture.h", literal},
        {"/r/tests/x/t.cpp", "#include \"fixture.h\"\n"},
        {"/r/tests/x/u.cpp", "#  include   \"../x/fixture.h\"\n"},
        {"/r/tests/y/v.cpp", "#include \"fixture.h\"\n"}},
       {"/r/tests/x/fixture.h", "/r/tests/x/t.cpp", "/r/tests/x/u.cpp"}},
      {"a copied source would miss a header left beside the original, and that header's own",
       {{"/r/tests/x/t.cpp", "#include \"util.h\"\n" + literal},
        {"/r/tests/x/util.h", "#include \"more.h\"\n"},
        {"/r/tests/x/more.h", "int m;\n"},
        {"/r/tests/x/other.cpp", "#include <util.h>\n"}},
       {"/r/tests/x/t.cpp", "/r/tests/x/util.h", "/r/tests/x/more.h"}},
      {"an include from the root finds the copies' root first",
       {{"/r/battle/battle.h", literal}, {"/r/tests/b/t.cpp", "#include \"battle/battle.h\"\n"}},
       {"/r/battle/battle.h"}},
  };
  for (const ChoiceCase& c : cases) {
    const cp932lit::Classified got = cp932lit::ChooseCopies(c.files);
    ASSERT_TRUE(got.ok) << c.what << ": " << got.error;
    EXPECT_EQ(got.copied, c.copied) << c.what;
  }
}

// Both files would be examined, but the refusal in b.cpp ends the choice, and its error begins
// with that file and line.
TEST(LiteralRewrite, ChoosingStopsAtTheFirstRefusal) {
  const cp932lit::Classified got = cp932lit::ChooseCopies(
      {{"/r/a.cpp", U(u8"const char* n = \"ガ\";\n")}, {"/r/b.cpp", U(u8"#define S(x) #x\nauto s = S(ガ);\n")}});
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.error.rfind("/r/b.cpp:2: ", 0), 0u) << got.error;
}

// Damaged sources (unclosed literals and comments, stray lead bytes, cut ends): either a rewrite that
// changes nothing but the literals it converts, or a refusal that names file and line.
TEST(LiteralRewrite, DamagedSourcesAreRewrittenOrRefusedCleanly) {
  const std::string original = ReadWholeFile(KALDO_SOURCE_DIR "/battle/data_files.cpp");
  ASSERT_FALSE(original.empty());
  // The fixed seed gives every run the same 1500 damaged sources, so a failing round can be
  // reproduced by its number.
  std::mt19937 rng(932);
  int refused = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string src = original;
    MutateText(src, rng);
    const cp932lit::Rewritten r = cp932lit::RewriteLiterals("m.cpp", src);
    if (!r.ok) {
      ++refused;
      // "m.cpp:" followed by a later ": " checks the file:line: message shape without fixing the
      // line.
      EXPECT_TRUE(r.error.rfind("m.cpp:", 0) == 0 && r.error.find(": ", 6) != std::string::npos) << r.error;
      EXPECT_TRUE(r.text.empty());
      continue;
    }
    EXPECT_TRUE(r.error.empty());
    if (!r.hasNonAsciiLiteral) {
      // With no non-ASCII literal, nothing is converted, so the output must be the damaged source
      // byte for byte after the #line directive.
      EXPECT_EQ(r.text, "#line 1 \"m.cpp\"\n" + src) << "round " << round;
    }
  }
  // Without at least one refusal, the checks on the refusal branch would never have run.
  EXPECT_GT(refused, 0);  // the damage does reach the refusals
}

}  // namespace
