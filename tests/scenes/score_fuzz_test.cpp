// Random damage to a score file: the reader stays inside its nine records and what it reads survives
// being written and read again unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "scenes/score_file.h"
#include "tests/support/temp_data.h"

namespace {

std::string Mutate(std::string s, std::mt19937& rng) {
  static const char kBytes[] = "0123456789,,-+ \r\n\t x\x90\x58\xff";
  const int edits = 1 + static_cast<int>(rng() % 6);
  for (int e = 0; e < edits; ++e) {
    const size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
    const char b = rng() % 4 == 0 ? static_cast<char>(rng() & 0xFF) : kBytes[rng() % (sizeof kBytes - 1)];
    switch (rng() % 4) {
      case 0:
        if (pos < s.size()) s[pos] = b;
        break;
      case 1:
        s.insert(s.begin() + static_cast<long>(pos), b);
        break;
      case 2:
        if (pos < s.size()) s.erase(pos, 1 + rng() % 4);
        break;
      default:
        s.resize(pos);  // cut short
        break;
    }
  }
  return s;
}

bool Same(const SCORE* a, const SCORE* b) {
  for (int k = 0; k < kScoreRecords; ++k) {
    if (a[k].Clear != b[k].Clear || a[k].Rank != b[k].Rank) return false;
  }
  return true;
}

TEST(ScoreFuzz, ReadsNineRecordsThatRoundTrip) {
  std::mt19937 rng(20261214);
  SCORE seedTable[kScoreRecords] = {{1, 4}, {1, 2}, {0, 0}, {1, 0}, {0, 0}, {2, 3}, {0, 0}, {1, 1}, {1, 3}};
  const std::string seed = FormatScoreTable(seedTable);
  for (int i = 0; i < 4000; ++i) {
    const std::string bytes = Mutate(seed, rng);
    // Guard cells on both sides catch a write outside the nine records.
    SCORE cells[kScoreRecords + 2];
    std::memset(cells, 0, sizeof cells);
    cells[0] = cells[kScoreRecords + 1] = SCORE{0x5A5A, 0x5A5A};
    ParseScoreTable(bytes, cells + 1);
    ASSERT_EQ(cells[0].Clear, 0x5A5A) << "case " << i;
    ASSERT_EQ(cells[kScoreRecords + 1].Rank, 0x5A5A) << "case " << i;

    SCORE again[kScoreRecords];
    std::memset(again, 0, sizeof again);
    ParseScoreTable(FormatScoreTable(cells + 1), again);
    ASSERT_TRUE(Same(cells + 1, again)) << "case " << i;
  }
}

TEST(ScoreFuzz, FileAndMemoryReadAlike) {
  TempDataDir dir;
  std::mt19937 rng(7);
  SCORE seedTable[kScoreRecords] = {{1, 4}, {1, 2}, {0, 0}, {1, 0}, {0, 0}, {2, 3}, {0, 0}, {1, 1}, {1, 3}};
  const std::string seed = FormatScoreTable(seedTable);
  for (int i = 0; i < 300; ++i) {
    const std::string bytes = Mutate(seed, rng);
    TempDataDir::Write("DATA/Score.data", bytes);
    SCORE fromFile[kScoreRecords], fromBytes[kScoreRecords];
    std::memset(fromFile, 0, sizeof fromFile);
    std::memset(fromBytes, 0, sizeof fromBytes);
    ASSERT_TRUE(ReadScoreTable(kScorePath, fromFile));
    ParseScoreTable(bytes, fromBytes);
    ASSERT_TRUE(Same(fromFile, fromBytes)) << "case " << i;
  }
}

// A victory over a damaged file: whatever the damage, either the file read whole (every record a real
// grade, so writing the table loses nothing) or its bytes are kept, byte for byte, beside the new file.
TEST(ScoreFuzz, AVictoryKeepsEveryFileThatDidNotReadWhole) {
  TempDataDir dir;
  std::mt19937 rng(1214);
  SCORE seedTable[kScoreRecords] = {{1, 4}, {1, 2}, {0, 0}, {1, 0}, {0, 0}, {1, 3}, {0, 0}, {1, 1}, {1, 3}};
  const std::string seed = FormatScoreTable(seedTable);
  int whole = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string bytes = i % 7 == 0 ? "\xEF\xBB\xBF" + Mutate(seed, rng) : Mutate(seed, rng);
    TempDataDir::Write("DATA/Score.data", bytes);
    std::remove("DATA/Score.data.unread");
    SCORE table[kScoreRecords];
    std::memset(table, 0, sizeof table);
    ScoreReadStatus status;
    ASSERT_TRUE(ReadScoreTable(kScorePath, table, &status));
    table[2] = SCORE{1, 4};
    std::string keptAs;
    ASSERT_TRUE(WriteScoreTable(kScorePath, table, !status.whole, &keptAs)) << "case " << i;
    if (status.whole) {
      ++whole;
      for (int k = 0; k < kScoreRecords; ++k) ASSERT_EQ(ScoreGlyph(table[k]) == 5, table[k].Clear == 0) << "case " << i;
      EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data.unread")) << "case " << i;
    } else {
      ASSERT_EQ(keptAs, "DATA/Score.data.unread") << "case " << i;
      ASSERT_EQ(TempDataDir::Read("DATA/Score.data.unread"), bytes) << "case " << i << ": " << status.reason;
    }
  }
  // Both kinds occur: the damage is not all fatal.
  EXPECT_GT(whole, 0);
  EXPECT_LT(whole, 300);
}

}  // namespace
