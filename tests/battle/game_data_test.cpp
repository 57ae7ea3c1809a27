// The shipped battle data: every unit and skill the battle asks for is there and reads whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "battle/data_files.h"
#include "platform/core/text.h"

namespace {

const char* const kHeroes[] = {"ガルデン", "ミオ", "エルミナ", "ノエラ"};
const std::vector<std::vector<std::string>> kEnemiesByMode = {
    {"弱緑スライム", "弱桃スライム", "弱青スライム", "弱黄スライム"},
    {"緑スライム", "桃スライム", "青スライム", "黄スライム", "赤スライム"},
    {"強緑スライム", "強桃スライム", "強青スライム", "強黄スライム", "強赤スライム"},
};

struct Unit {
  CHARDATA_2 data;
  char model[kModelPathSize] = {};
};

Unit LoadUnit(const std::string& key) {
  DataReader r;
  EXPECT_TRUE(r.Open(kCharDataPath));
  Unit u;
  EXPECT_TRUE(ReadCharRecord(r, key, &u.data, u.model)) << SjisToUtf8(key);
  return u;
}

std::vector<std::string> Tokens(const char* path) {
  DataReader r;
  EXPECT_TRUE(r.Open(path));
  std::vector<std::string> out;
  std::string t;
  while (r.Token(&t)) out.push_back(t);
  return out;
}

bool DoubleByteOnly(const char* s) {
  for (size_t i = 0; s[i];) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) || !s[i + 1]) return false;
    i += 2;
  }
  return true;
}

}  // namespace

TEST(GameData, EveryRosterKeyReadsAWholeRecord) {
  std::vector<std::string> keys(std::begin(kHeroes), std::end(kHeroes));
  for (const auto& mode : kEnemiesByMode) keys.insert(keys.end(), mode.begin(), mode.end());
  const std::vector<std::string> tokens = Tokens(kCharDataPath);
  for (const std::string& key : keys) {
    SCOPED_TRACE(SjisToUtf8(key));
    // The search takes the first equal token anywhere: each key must stand only at its own section.
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), key), 1);
    Unit u = LoadUnit(key);
    const bool hero = std::find(std::begin(kHeroes), std::end(kHeroes), key) != std::end(kHeroes);
    EXPECT_EQ(u.data.EnemyFlg, hero ? 0 : 1);
    EXPECT_STRNE(u.data.Title, "");
    EXPECT_GT(u.data.MaxHP, 0);
    EXPECT_GE(u.data.MaxSP, 0);
    EXPECT_GT(u.data.MOVE, 0.0f);
    // The radius is the last number: when it has read, every number before it has.
    EXPECT_GT(u.data.Radius, 0.0f);
    EXPECT_GE(u.data.SkillNum, 0);
    if (hero) {
      EXPECT_LE(u.data.SkillNum, 4);  // the skill list has room for four
    }
    EXPECT_TRUE(std::strncmp(u.model, "XFILE/", 6) == 0 && std::strlen(u.model) > 8) << u.model;
  }
}

TEST(GameData, StartPositionsLieInsideTheFieldAndApart) {
  for (const auto& enemies : kEnemiesByMode) {
    std::vector<std::string> roster(std::begin(kHeroes), std::end(kHeroes));
    roster.insert(roster.end(), enemies.begin(), enemies.end());
    std::vector<D3DXVECTOR3> pos;
    for (const auto& key : roster) pos.push_back(LoadUnit(key).data.Pos);
    for (size_t i = 0; i < pos.size(); ++i) {
      EXPECT_GT(pos[i].x, 5.0f);
      EXPECT_LT(pos[i].x, 195.0f);
      EXPECT_GT(pos[i].z, 5.0f);
      EXPECT_LT(pos[i].z, 195.0f);
      for (size_t j = i + 1; j < pos.size(); ++j) {
        D3DXVECTOR3 d = pos[i] - pos[j];
        d.y = 0.0f;
        EXPECT_GT(D3DXVec3Length(&d), 5.0f) << SjisToUtf8(roster[i]) << " / " << SjisToUtf8(roster[j]);
      }
    }
  }
}

// The sides meet soon: every slime sees a hero from its start (80); the nearest slime is within a hero's
// two walks, one slime walk and a reach (7) of a hero, so they fight by the heroes' second turn, and every
// other slime joins within two walks of each side; nobody starts within any action's reach (24).
TEST(GameData, EverySlimeStartsWithinSightAndTheSidesMeetByTheSecondTurn) {
  constexpr float kReach = 7.0f;
  std::vector<Unit> heroes;
  for (const char* h : kHeroes) heroes.push_back(LoadUnit(h));
  for (const auto& enemies : kEnemiesByMode) {
    float first = 1e9f;
    for (const auto& key : enemies) {
      const Unit slime = LoadUnit(key);
      float nearest = 1e9f, heroMove = 0.0f;
      for (const Unit& h : heroes) {
        D3DXVECTOR3 d = h.data.Pos - slime.data.Pos;
        d.y = 0.0f;
        if (D3DXVec3Length(&d) < nearest) {
          nearest = D3DXVec3Length(&d);
          heroMove = h.data.MOVE;
        }
      }
      SCOPED_TRACE(SjisToUtf8(key));
      EXPECT_LT(nearest, 80.0f);
      EXPECT_LT(nearest, 2.0f * (heroMove + slime.data.MOVE) + kReach);
      EXPECT_GT(nearest, 24.0f);
      first = std::min(first, nearest - (2.0f * heroMove + slime.data.MOVE + kReach));
    }
    EXPECT_LT(first, 0.0f);
  }
}

TEST(GameData, EverySkillTableReadsWholeUnderItsLoadedName) {
  // The largest skill count of each loaded name over all difficulties.
  std::map<std::string, int> counts;
  for (const char* h : kHeroes) counts[h] = LoadUnit(h).data.SkillNum;
  for (const auto& enemies : kEnemiesByMode)
    for (size_t k = 0; k < enemies.size(); ++k) {
      int& c = counts[EnemyColourName(static_cast<int>(k))];
      c = std::max(c, static_cast<int>(LoadUnit(enemies[k]).data.SkillNum));
    }
  ASSERT_EQ(counts.size(), 9u);
  const std::vector<std::string> tokens = Tokens(kSkillDataPath);
  for (const auto& [name, skillNum] : counts) {
    SCOPED_TRACE(SjisToUtf8(name));
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), name), 1);
    DataReader r;
    ASSERT_TRUE(r.Open(kSkillDataPath));
    std::vector<SKILL> table(skillNum + 1);
    ASSERT_TRUE(ReadSkillTable(r, name, table.data(), skillNum + 1));
    for (const SKILL& s : table) {
      SCOPED_TRACE(SjisToUtf8(s.Name));
      EXPECT_STRNE(s.Name, "");
      EXPECT_STRNE(s.AreaName, "");
      EXPECT_LE(std::strlen(s.AreaName), 15u);
      EXPECT_GT(s.Power, 0.0f);
      EXPECT_GE(s.Cost, 0);
      EXPECT_GT(s.AreaScale, 0.0f);
      EXPECT_TRUE(s.AtkType == ATK_PHYSICAL || s.AtkType == ATK_MAGIC || s.AtkType == ATK_HEAL);
      EXPECT_GE(s.IconNo, 0);
      EXPECT_LE(s.IconNo, 7);
      EXPECT_STRNE(s.Explain, "");
      EXPECT_TRUE(DoubleByteOnly(s.Explain));  // drawn two bytes at a time
      if (name.find("スライム") != std::string::npos) {
        EXPECT_NE(s.AtkType, ATK_HEAL);  // it would heal the heroes in its area
      }
    }
    EXPECT_EQ(table[0].Cost, 0);  // the normal attack is always affordable
  }
}

TEST(GameData, GroundIsAtOrAboveZeroAndTreesStandOnItAwayFromUnits) {
  float height[kFieldCells + 1][kFieldCells + 1] = {};
  int treeNum = -1;
  D3DXVECTOR3 trees[kMaxTrees];
  DataReader r;
  ASSERT_TRUE(r.Open(kMapDataPath));
  ReadMapData(r, height, &treeNum, trees);
  // Every value of the grid and every tree reads: nothing is left behind.
  EXPECT_TRUE(r.AtEnd() || [&] { std::string t; return !r.Token(&t); }());
  for (auto& col : height)
    for (float h : col) EXPECT_GE(h, 0.0f);
  ASSERT_GT(treeNum, 0);
  ASSERT_LE(treeNum, kMaxTrees);
  std::vector<D3DXVECTOR3> starts;
  for (const char* h : kHeroes) starts.push_back(LoadUnit(h).data.Pos);
  for (const auto& enemies : kEnemiesByMode)
    for (const auto& e : enemies) starts.push_back(LoadUnit(e).data.Pos);
  for (int k = 0; k < treeNum; ++k) {
    const D3DXVECTOR3& t = trees[k];
    EXPECT_GT(t.x, 10.0f);
    EXPECT_LT(t.x, 190.0f);
    EXPECT_GT(t.z, 10.0f);
    EXPECT_LT(t.z, 195.0f);
    EXPECT_NEAR(t.y, GroundHeight(height, t.x, t.z), 0.01f) << "tree " << k;
    for (int j = k + 1; j < treeNum; ++j) {
      D3DXVECTOR3 d = t - trees[j];
      d.y = 0.0f;
      EXPECT_GT(D3DXVec3Length(&d), 12.0f) << k << " " << j;
    }
    for (const D3DXVECTOR3& s : starts) {
      D3DXVECTOR3 d = t - s;
      d.y = 0.0f;
      EXPECT_GT(D3DXVec3Length(&d), 10.0f) << "tree " << k;
    }
  }
}
