// Random damage to the cue and area files: every read ends cleanly, keeps its counts within the records
// and writes only inside them (run under the address sanitizer to see a stray write).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "battle/action_data.h"
#include "tests/support/text_mutation.h"

namespace {

// The three lists are walked by index: unit k is read with skill k, and each round reads every
// area name in kAreas.
const char* const kUnits[] = {"ガルデン", "ノエラ", "赤スライム", "黄スライム"};
const char* const kSkills[] = {"攻撃", "メテオ", "体当たり", "放電"};
const char* const kAreas[] = {"slash", "around", "breath", "circle", "song"};

}  // namespace

TEST(ActionDataFuzz, CueReaderStaysInsideItsRecords) {
  const std::string original = ReadWholeFile(kEffectDataPath);
  ASSERT_FALSE(original.empty());
  // A fixed seed makes each round's mutations the same on every run, so a failing round can be
  // replayed.
  std::mt19937 rng(20261214);
  ParserReach reach;
  for (int round = 0; round < 1500; ++round) {
    std::string bytes = original;
    MutateText(bytes, rng);
    ATK atk;
    for (int k = 0; k < 4; ++k) {
      DataReader r = DataReader::FromBytes(bytes);
      reach.Count(ReadEffectCues(r, kUnits[k], kSkills[k], &atk));
      ASSERT_GE(atk.EffectPointNum, 0);
      // A read that keeps no cues must leave the pointer null; a read that keeps some must leave
      // it set, so the count and the pointer never disagree.
      ASSERT_EQ(atk.lpEffectPoint == nullptr, atk.EffectPointNum == 0);
      for (int i = 0; i < atk.EffectPointNum; ++i) {
        const EfectPoint& c = atk.lpEffectPoint[i];
        // Each kept sound name has to end inside its own field, however the bytes around it were
        // damaged.
        ASSERT_NE(std::memchr(c.SoundName, '\0', sizeof c.SoundName), nullptr);
      }
    }
    FreeEffectPoints(&atk);
  }
  EXPECT_TRUE(reach.Most());
}

TEST(ActionDataFuzz, AreaReaderStaysInsideItsRecords) {
  const std::string original = ReadWholeFile(kAtkDataPath);
  ASSERT_FALSE(original.empty());
  std::mt19937 rng(1214);
  ParserReach reach;
  for (int round = 0; round < 1500; ++round) {
    std::string bytes = original;
    MutateText(bytes, rng);
    for (const char* area : kAreas) {
      ATK atk;
      DataReader r = DataReader::FromBytes(bytes);
      // Every third round the area is read at an extreme scale, so scaled vertices, offset and
      // range become huge while the quad count must still stay within bounds.
      const float scale = (round % 3 == 0) ? 1e30f : 1.4f;
      reach.Count(ReadAttackArea(r, area, scale, &atk));
      ASSERT_GE(atk.AreaQuadNum, 0);
      // ColourArea writes four vertex colours per counted quad, so a count past kMaxAreaQuads
      // would write outside the vertex storage.
      ASSERT_LE(atk.AreaQuadNum, kMaxAreaQuads);
      ColourArea(&atk);
    }
  }
  EXPECT_TRUE(reach.Most());
}
