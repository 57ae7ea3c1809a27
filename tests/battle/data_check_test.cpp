// The check of the battle's numbers: its edges, and random damage to the shipped files, after which a
// file either fails with a line that names what is wrong, or every value its reader then gives is sound.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "battle/action_data.h"
#include "battle/data_check.h"
#include "platform/core/text.h"
#include "tests/support/text_mutation.h"

namespace {

constexpr int kRounds = 2000;

bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }

// The shipped record of Mio, as the reader gives it.
CHARDATA_2 Mio() {
  CHARDATA_2 u;
  CopyDataField(u.Name, sizeof u.Name, "ミオ");
  u.Pos = D3DXVECTOR3(82.0f, 0.0f, 58.0f);
  u.Level = 11;
  u.MaxHP = 300;
  u.MaxSP = 50;
  u.AT = 48;
  u.MOVE = 18.0f;
  u.SkillNum = 2;
  u.FaceNo = 1;
  u.Radius = 0.8f;
  return u;
}

}  // namespace

TEST(DataCheck, UnitNumbersPassOnTheirEdgesAndFailJustPastThem) {
  struct Case {
    const char* name;
    std::function<void(CHARDATA_2&)> change;
    const char* said;  // part of the problem; null when the unit passes
  };
  const std::vector<Case> cases = {
      {"as shipped", [](CHARDATA_2&) {}, nullptr},
      {"on the far edges of the field", [](CHARDATA_2& u) { u.Pos.x = u.Pos.z = 200.0f; }, nullptr},
      {"on the near edges of the field", [](CHARDATA_2& u) { u.Pos.x = u.Pos.z = 0.0f; }, nullptr},
      {"just past the far edge", [](CHARDATA_2& u) { u.Pos.z = 200.01f; }, "z 200.01 is outside 0..200"},
      {"just before the near edge", [](CHARDATA_2& u) { u.Pos.x = -0.01f; }, "x -0.01 is outside 0..200"},
      {"not a number", [](CHARDATA_2& u) { u.Pos.x = std::nanf(""); }, "x nan is outside"},
      {"headings of a whole turn", [](CHARDATA_2& u) { u.Rot = -360; }, nullptr},
      {"a heading near 2^31", [](CHARDATA_2& u) { u.Rot = 2147483647; }, "Rot 2147483647 is outside -360..360"},
      {"no hit points", [](CHARDATA_2& u) { u.MaxHP = 0; }, "MaxHP 0 is outside 1..9999"},
      {"a negative attack", [](CHARDATA_2& u) { u.AT = -1; }, "AT -1 is outside"},
      {"an endless walk", [](CHARDATA_2& u) { u.MOVE = std::numeric_limits<float>::infinity(); },
       "MOVE inf is outside"},
      {"a portrait past the atlas", [](CHARDATA_2& u) { u.FaceNo = 13; }, "FaceNo 13 is outside 0..12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHARDATA_2 u = Mio();
    c.change(u);
    std::string problem;
    EXPECT_EQ(CheckUnitNumbers(u, &problem), c.said == nullptr) << problem;
    if (!c.said) {
      EXPECT_EQ(problem, "");
      continue;
    }
    EXPECT_EQ(problem.rfind("the unit \"" + SjisToUtf8("ミオ") + "\": ", 0), 0u) << problem;
    EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
  }
}

// The last icon row of the atlas and the last entry of the tree table pass; one more is refused, since it
// would be drawn from below the icons or stored past the table.
TEST(DataCheck, IconNumberAndTreeCountPassOnTheirUpperEdgeAndFailJustPastIt) {
  const auto skillWithIcon = [](int16_t icon) {
    return [icon](std::string* problem) {
      SKILL s;
      CopyDataField(s.Name, sizeof s.Name, "攻撃");
      s.Power = 1.0f;
      s.AreaScale = 1.0f;
      s.IconNo = icon;
      return CheckSkillNumbers(s, "ミオ", problem);
    };
  };
  const auto mapWithTrees = [](int trees) {
    return [trees](std::string* problem) {
      std::string text = "0 0\n1.0,\n" + std::to_string(trees) + "\n";
      for (int k = 0; k < trees; ++k) text += std::to_string(10 * k) + ".0,1.0,20.0,0.0,\n";
      return CheckMapNumbers(DataReader::FromBytes(text), problem);
    };
  };
  const struct {
    const char* name;
    std::function<bool(std::string*)> check;
    const char* said;  // the problem; null when the record passes
  } cases[] = {
      {"icon of the atlas's last row", skillWithIcon(7), nullptr},
      {"icon a row past it", skillWithIcon(8), "IconNo 8 is outside 0..7"},
      {"a full tree table", mapWithTrees(18), nullptr},
      {"a 19th tree", mapWithTrees(19), "the map: tree count 19 is outside 0..18"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    EXPECT_EQ(c.check(&problem), c.said == nullptr) << problem;
    if (c.said) EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
    else EXPECT_EQ(problem, "");
  }
}

// Damage to the shipped map: when the check passes, the field the reader builds is one the battle can
// walk on (finite heights, trees on the field); when it fails, it says so.
TEST(DataCheckFuzz, AMapThatPassesGivesASoundField) {
  const std::string seed = ReadWholeFile(kMapDataPath);
  ASSERT_FALSE(seed.empty());
  std::mt19937 rng(31);
  ParserReach reach;
  int passed = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::string text = seed;
    MutateText(text, rng);
    std::string problem;
    if (!CheckMapNumbers(DataReader::FromBytes(text), &problem)) {
      ASSERT_EQ(problem.rfind("the map: ", 0), 0u) << problem;
      reach.Count(problem.find("cell count") == std::string::npos);
      continue;
    }
    reach.Count(true);
    ++passed;
    ASSERT_EQ(problem, "");
    DataReader r = DataReader::FromBytes(text);
    auto height = std::make_unique<float[][kFieldCells + 1]>(kFieldCells + 1);
    auto trees = std::make_unique<D3DXVECTOR3[]>(kMaxTrees);
    int treeNum = -1;
    ReadMapData(r, *reinterpret_cast<float(*)[kFieldCells + 1][kFieldCells + 1]>(height.get()), &treeNum,
                *reinterpret_cast<D3DXVECTOR3(*)[kMaxTrees]>(trees.get()));
    for (int i = 0; i <= kFieldCells; ++i)
      for (int j = 0; j <= kFieldCells; ++j) ASSERT_TRUE(Within(height[i][j], -100.0f, 100.0f));
    for (int k = 0; k < treeNum; ++k) {
      ASSERT_TRUE(Within(trees[k].x, 0.0f, 200.0f) && Within(trees[k].z, 0.0f, 200.0f)) << k;
      ASSERT_TRUE(Within(trees[k].y, -100.0f, 100.0f)) << k;
    }
  }
  EXPECT_TRUE(reach.Most());
  EXPECT_GT(passed, 0);
}

// Damage to the shipped areas: an area that passes has quads in use, all on finite corners within reach
// of the field; one that fails names itself.
TEST(DataCheckFuzz, AnAreaThatPassesHasFiniteQuadsInUse) {
  const std::string seed = ReadWholeFile(kAtkDataPath);
  ASSERT_FALSE(seed.empty());
  const char* const names[] = {"slash", "around", "arrow", "rain", "breath"};
  std::mt19937 rng(57);
  ParserReach reach;
  for (int round = 0; round < kRounds; ++round) {
    std::string text = seed;
    MutateText(text, rng);
    for (const char* name : names) {
      std::string problem;
      const bool passes = CheckAttackArea(DataReader::FromBytes(text), name, &problem);
      reach.Count(passes || problem.find("occurs nowhere") == std::string::npos);
      if (!passes) {
        ASSERT_EQ(problem.rfind(std::string("the area \"") + name + "\": ", 0), 0u) << problem;
        continue;
      }
      DataReader r = DataReader::FromBytes(text);
      auto atk = std::make_unique<ATK>();
      ASSERT_TRUE(ReadAttackArea(r, name, 1.0f, atk.get()));
      ASSERT_GE(atk->AreaQuadNum, 1);
      ASSERT_LE(atk->AreaQuadNum, kMaxAreaQuads);
      ASSERT_TRUE(Within(atk->AreaOffset.z, -200.0f, 200.0f));
      ASSERT_TRUE(atk->AreaRange >= 0 && atk->AreaRange <= 200);
      for (int v = 0; v < atk->AreaQuadNum * 4; ++v) {
        const D3DXVECTOR3& p = atk->AreaVtx[v].Pos;
        ASSERT_TRUE(Within(p.x, -200.0f, 200.0f) && Within(p.y, -200.0f, 200.0f) && Within(p.z, -200.0f, 200.0f));
      }
    }
  }
  EXPECT_TRUE(reach.Most());
}

// Damage to the shipped cues: the cues of a skill that passes are all there, on known anchors and inside
// the effect atlas; a skill that fails names its cues.
TEST(DataCheckFuzz, CuesThatPassAreAllThereOnKnownAnchors) {
  const std::string seed = ReadWholeFile(kEffectDataPath);
  ASSERT_FALSE(seed.empty());
  const struct {
    const char* unit;
    const char* skill;
  } keys[] = {{"ガルデン", "攻撃"}, {"ミオ", "矢の雨"}, {"ノエラ", "メテオ"}, {"赤スライム", "爆炎"}};
  std::mt19937 rng(83);
  ParserReach reach;
  for (int round = 0; round < kRounds; ++round) {
    std::string text = seed;
    MutateText(text, rng);
    for (const auto& k : keys) {
      std::string problem;
      const bool passes = CheckEffectCues(DataReader::FromBytes(text), k.unit, k.skill, &problem);
      if (!passes) {
        ASSERT_EQ(problem.rfind("the cues of \"" + SjisToUtf8(k.skill) + "\" of \"" + SjisToUtf8(k.unit) + "\": ", 0),
                  0u)
            << problem;
        reach.Count(true);
        continue;
      }
      DataReader r = DataReader::FromBytes(text);
      auto atk = std::make_unique<ATK>();
      reach.Count(ReadEffectCues(r, k.unit, k.skill, atk.get()));
      for (int i = 0; i < atk->EffectPointNum; ++i) {
        const EfectPoint& e = atk->lpEffectPoint[i];
        ASSERT_TRUE(e.PosType[0] >= POS_ACTOR && e.PosType[0] <= POS_ACTOR_TRACK) << i;
        ASSERT_TRUE(e.PosType[1] >= POS_ACTOR && e.PosType[1] <= POS_ACTOR_TRACK) << i;
        ASSERT_TRUE(Within(e.UsePos.x, 0.0f, 1024.0f) && Within(e.UseSize.y, 0.0f, 1024.0f)) << i;
      }
      FreeEffectPoints(atk.get());
    }
  }
  EXPECT_TRUE(reach.Most());
}
