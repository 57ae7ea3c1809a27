// Random damage to the three battle data files: every read ends cleanly and writes only inside its
// records (run under the address sanitizer to see a stray write).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "battle/data_files.h"
#include "tests/support/text_mutation.h"

namespace {

// Reports whether a NUL byte lies within the first size bytes of a fixed field. memchr never looks
// past size, so a field that ran to its end without a terminator fails here instead of being read
// past.
bool Terminated(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

// Each round starts from a fresh copy of the seed file, so the damage never piles up from one
// round to the next.
constexpr int kRounds = 3000;

}  // namespace

TEST(DataFuzz, UnitRecordsStayInsideTheirFields) {
  const std::string seed = ReadWholeFile(kCharDataPath);
  // An empty seed means the shipped file could not be read. Mutating nothing would prove nothing,
  // so the test stops.
  ASSERT_FALSE(seed.empty());
  const char* keys[] = {"ガルデン", "ミオ", "エルミナ", "ノエラ", "弱緑スライム", "緑スライム", "強赤スライム"};
  // A fixed seed makes the same damage recur on every run, so a failure can be repeated.
  std::mt19937 rng(1234);
  ParserReach reach;
  for (int round = 0; round < kRounds; ++round) {
    std::string text = seed;
    MutateText(text, rng);
    for (const char* key : keys) {
      // A new reader for each key, because a key search only goes forward from the current
      // position.
      DataReader r = DataReader::FromBytes(text);
      auto unit = std::make_unique<CHARDATA_2>();
      auto model = std::make_unique<char[]>(kModelPathSize);
      // The unit and the model path are on the heap with exactly their own sizes, so a write past
      // either lands outside its allocation, where the sanitizer catches it. The reference gives
      // ReadCharRecord the array type it takes.
      char(&path)[kModelPathSize] = *reinterpret_cast<char(*)[kModelPathSize]>(model.get());
      // The path starts empty because a missing key leaves it untouched, and the termination check
      // must still hold then.
      path[0] = '\0';
      reach.Count(ReadCharRecord(r, key, unit.get(), path));
      // These checks run whether or not the read succeeded: a failed read must leave the fields
      // well formed too.
      ASSERT_TRUE(Terminated(unit->Title, sizeof unit->Title));
      ASSERT_TRUE(Terminated(path, kModelPathSize));
      ASSERT_GE(unit->SkillNum, 0);
      ASSERT_LE(unit->EnemyFlg, 1);
    }
  }
  EXPECT_TRUE(reach.Most());
}

TEST(DataFuzz, SkillTablesStayInsideTheirRecords) {
  const std::string seed = ReadWholeFile(kSkillDataPath);
  ASSERT_FALSE(seed.empty());
  const char* keys[] = {"ガルデン", "ノエラ", "緑スライム", "赤スライム"};
  std::mt19937 rng(99);
  ParserReach reach;
  for (int round = 0; round < kRounds; ++round) {
    std::string text = seed;
    MutateText(text, rng);
    for (const char* key : keys) {
      DataReader r = DataReader::FromBytes(text);
      // The table size cycles from 1 to 5, so a section with more records than requested must stop
      // at the table's end.
      const int count = 1 + round % 5;
      auto table = std::make_unique<SKILL[]>(count);  // exactly the table's size
      reach.Count(ReadSkillTable(r, key, table.get(), count));
      for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(Terminated(table[i].Name, sizeof table[i].Name));
        // At most 15 bytes, because the area name is later copied into a 16-byte buffer.
        ASSERT_LE(std::strlen(table[i].AreaName), 15u);
        ASSERT_TRUE(Terminated(table[i].Explain, sizeof table[i].Explain));
        ASSERT_LE(table[i].MultiFlg, 1);
      }
    }
  }
  EXPECT_TRUE(reach.Most());
}

TEST(DataFuzz, MapStaysInsideTheGridAndTreeTable) {
  const std::string seed = ReadWholeFile(kMapDataPath);
  ASSERT_FALSE(seed.empty());
  std::mt19937 rng(7);
  ParserReach reach;  // read through at least half the text: past the grid's counts into its rows
  for (int round = 0; round < kRounds; ++round) {
    std::string text = seed;
    MutateText(text, rng);
    // Counts well past the tables now and then.
    if (round % 7 == 0) text.replace(0, 5, round % 2 ? "40 40" : "20 99");
    DataReader r = DataReader::FromBytes(text);
    auto height = std::make_unique<float[][kFieldCells + 1]>(kFieldCells + 1);
    auto trees = std::make_unique<D3DXVECTOR3[]>(kMaxTrees);
    // Starting at -1 means the range check fails if ReadMapData never sets the count.
    int treeNum = -1;
    ReadMapData(r, *reinterpret_cast<float(*)[kFieldCells + 1][kFieldCells + 1]>(height.get()), &treeNum,
                *reinterpret_cast<D3DXVECTOR3(*)[kMaxTrees]>(trees.get()));
    reach.Count(r.Position() > text.size() / 2);
    ASSERT_GE(treeNum, 0);
    ASSERT_LE(treeNum, kMaxTrees);
    // Written as not-less-than-zero, so a NaN height also passes. GroundHeight gives zero outside
    // the field and for negative ground.
    const float h = GroundHeight(*reinterpret_cast<float(*)[kFieldCells + 1][kFieldCells + 1]>(height.get()),
                                 trees[0].x, trees[0].z);
    ASSERT_FALSE(h < 0.0f);
  }
  EXPECT_TRUE(reach.Most());
}
