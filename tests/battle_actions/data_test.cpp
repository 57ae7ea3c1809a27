// The game's own action data: every skill of every unit has its area and its cues, every cue fires on a
// frame its animation reaches, names a cell inside the effect atlas and a sound that exists.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/battle_actions/action_fixture.h"

namespace {

struct UnitSkills {
  std::string name;
  CHARDATA_2 unit;
  std::vector<SKILL> skills;
};

// The nine units whose parts the files hold, with the skills the battle can ask for.
std::vector<UnitSkills> AllSkills() {
  const char* names[] = {"ガルデン", "ミオ", "エルミナ", "ノエラ", "緑スライム", "桃スライム",
                         "青スライム", "黄スライム", "赤スライム"};
  std::vector<UnitSkills> out;
  for (const char* name : names) {
    UnitSkills u;
    u.name = name;
    DataReader chars;
    EXPECT_TRUE(chars.Open(kCharDataPath));
    char model[kModelPathSize] = {};
    EXPECT_TRUE(ReadCharRecord(chars, name, &u.unit, model)) << name;
    u.skills.resize(static_cast<size_t>(u.unit.SkillNum) + 1);
    DataReader skills;
    EXPECT_TRUE(skills.Open(kSkillDataPath));
    EXPECT_TRUE(ReadSkillTable(skills, name, u.skills.data(), static_cast<int>(u.skills.size()))) << name;
    out.push_back(u);
  }
  return out;
}

bool KnownKind(int k) {
  for (int known : {0, 1, 2, 10, 11, 12, 13, 14, 20, 21, 30, 40, 50, 51})
    if (k == known) return true;
  return false;
}

constexpr int kLastAttackCueFrame = 48;  // the attack set lasts 50 updates
constexpr int kLastSkillCueFrame = 68;   // the skill sets 70

}  // namespace

TEST(ActionData, EverySkillHasItsCuesInItsOwnUnitsPart) {
  for (const UnitSkills& u : AllSkills()) {
    for (size_t k = 0; k < u.skills.size(); ++k) {
      const SKILL& s = u.skills[k];
      SCOPED_TRACE(u.name + " " + s.Name);
      ATK atk;
      DataReader r;
      ASSERT_TRUE(r.Open(kEffectDataPath));
      ASSERT_TRUE(ReadEffectCues(r, u.name, s.Name, &atk));
      ASSERT_GT(atk.EffectPointNum, 0);
      // The skill key was found before the next unit's part began.
      DataReader keys;
      keys.Open(kEffectDataPath);
      keys.FindKey(u.name);
      const size_t unitAt = keys.Position();
      keys.FindKey(s.Name);
      const size_t skillAt = keys.Position();
      for (const UnitSkills& other : AllSkills()) {
        if (other.name == u.name) continue;
        DataReader o;
        o.Open(kEffectDataPath);
        ASSERT_TRUE(o.FindKey(other.name)) << other.name;
        EXPECT_FALSE(o.Position() > unitAt && o.Position() < skillAt) << other.name;
      }
      const int lastFrame = k == 0 ? kLastAttackCueFrame : kLastSkillCueFrame;
      int flinches = 0;
      for (int i = 0; i < atk.EffectPointNum; ++i) {
        const EfectPoint& c = atk.lpEffectPoint[i];
        SCOPED_TRACE(i);
        // Frame 0 would fire twice (again on the last update).
        EXPECT_GE(c.FrameNo, 1);
        EXPECT_LE(c.FrameNo, lastFrame);
        EXPECT_TRUE(KnownKind(c.EffectNo));
        for (int p : c.PosType) {
          EXPECT_GE(p, POS_ACTOR);
          EXPECT_LE(p, POS_ACTOR_TRACK);
        }
        EXPECT_GE(c.UsePos.x, 0.0f);
        EXPECT_GE(c.UsePos.y, 0.0f);
        EXPECT_GT(c.UseSize.x, 0.0f);
        EXPECT_GT(c.UseSize.y, 0.0f);
        EXPECT_LE(c.UsePos.x + c.UseSize.x, 1024.0f);
        EXPECT_LE(c.UsePos.y + c.UseSize.y, 1024.0f);
        const std::string sound = c.SoundName;
        if (sound[0] != '0') {
          EXPECT_LE(sound.size(), 22u);
          EXPECT_TRUE(std::filesystem::is_regular_file(sound)) << sound;
        }
        flinches += c.Animeflg;
      }
      // A heal may reach its own actor, whose flinch would cut its action short.
      if (s.AtkType == ATK_HEAL) {
        EXPECT_EQ(flinches, 0);
      } else {
        EXPECT_GE(flinches, 1);
      }
      FreeEffectPoints(&atk);
    }
  }
}

TEST(ActionData, EverySkillsAreaIsAClosedFenceItsRangeCovers) {
  for (const UnitSkills& u : AllSkills()) {
    for (const SKILL& s : u.skills) {
      SCOPED_TRACE(u.name + " " + s.Name + " " + s.AreaName);
      const bool hero = u.unit.EnemyFlg == 0;
      const float scale = hero ? s.AreaScale : 1.0f;
      TestBattle b;
      DataReader r;
      ASSERT_TRUE(r.Open(kAtkDataPath));
      ASSERT_TRUE(ReadAttackArea(r, s.AreaName, scale, &b.Atk));
      ASSERT_GE(b.Atk.AreaQuadNum, 3);
      if (!hero) {
        EXPECT_GT(b.Atk.AreaOffset.z, 0.0f);  // an enemy's goal search needs a reach
      }
      // Every panel spans the test ray's height, and the range covers the farthest corner and a body.
      float farthest = 0.0f;
      for (int v = 0; v < b.Atk.AreaQuadNum * 4; ++v) {
        const D3DXVECTOR3& p = b.Atk.AreaVtx[v].Pos;
        farthest = std::fmax(farthest, std::sqrt(p.x * p.x + p.z * p.z));
      }
      for (int q = 0; q < b.Atk.AreaQuadNum; ++q) {
        EXPECT_GT(b.Atk.AreaVtx[q * 4].Pos.y, 1.0f);
        EXPECT_LT(b.Atk.AreaVtx[q * 4 + 2].Pos.y, 1.0f);
      }
      EXPECT_GE(static_cast<float>(b.Atk.AreaRange), farthest + 1.3f);
      // Points all around, half-way to the fence, are inside; points beyond it are not.
      b.SetUnits({Fighter(100.0f, 100.0f, false), Fighter(0.0f, 0.0f, true)});
      b.Atk.AtkType = ATK_MAGIC;
      b.Atk.ReAimFlg = true;
      b.UpdateTargetSelect(&b.Atk, &b.lpCharData[0]);
      for (int a = 0; a < 16; ++a) {
        const float angle = (static_cast<float>(a) + 0.37f) * 0.3926991f;
        const D3DXVECTOR3 dir(std::sin(angle), 0.0f, std::cos(angle));
        // The fence's distance along this direction: the nearest crossing of a quad's bottom edge.
        float edge = 1e9f;
        for (int q = 0; q < b.Atk.AreaQuadNum; ++q) {
          const D3DXVECTOR3 p0 = b.Atk.AreaVtx[q * 4 + 3].Pos, p1 = b.Atk.AreaVtx[q * 4 + 2].Pos;
          const float ex = p1.x - p0.x, ez = p1.z - p0.z;
          const float den = dir.x * ez - dir.z * ex;
          if (std::fabs(den) < 1e-6f) continue;
          const float t = (p0.x * ez - p0.z * ex) / den;
          const float u2 = (p0.x * dir.z - p0.z * dir.x) / den;
          if (t > 0.0f && u2 >= 0.0f && u2 <= 1.0f) edge = std::fmin(edge, t);
        }
        ASSERT_LT(edge, 1e8f) << a;
        CHARDATA_2& probe = b.lpCharData[1];
        for (const auto& [fraction, inside] : {std::pair{0.5f, true}, std::pair{1.5f, false}}) {
          probe.Pos = b.Atk.ActionPos + dir * (edge * fraction);
          probe.State = 0;
          b.UpdateTargetChack(&b.Atk, &b.lpCharData[0], &probe, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
          EXPECT_EQ((probe.State & ST_TARGET) != 0, inside) << a << " " << fraction;
        }
      }
    }
  }
}

namespace {

// The nearest and farthest distances straight ahead, on level ground, at which a hero's action takes a
// slime (radius 1.3) standing alone: the table of reaches in docs/content.md.
struct Reach {
  const char* hero;
  int record;  // 0 the attack, k the k-th special
  float nearest, farthest;
};

std::pair<float, float> MeasuredReach(const UnitSkills& u, int record) {
  const SKILL& s = u.skills[static_cast<size_t>(record)];
  TestBattle b;
  DataReader r;
  EXPECT_TRUE(r.Open(kAtkDataPath));
  EXPECT_TRUE(ReadAttackArea(r, s.AreaName, s.AreaScale, &b.Atk));
  b.Atk.AtkType = s.AtkType;
  b.Atk.MultiFlg = true;
  b.SetUnits({Fighter(100.0f, 20.0f, false), Fighter(100.0f, 20.0f, true, 100, 1.3f)});
  b.ActionChar = 0;
  b.Atk.ReAimFlg = true;
  b.UpdateTargetSelect(&b.Atk, &b.lpCharData[0]);
  float nearest = -1.0f, farthest = -1.0f;
  for (int step = 1; step <= 300; ++step) {  // 0.1 apart, from 0.1 to 30
    const float d = 0.1f * static_cast<float>(step);
    // A hair off the line: a unit exactly in line with the area's centre always counts as inside it.
    b.lpCharData[1].Pos = D3DXVECTOR3(100.05f, 0.0f, 20.0f + d);
    b.lpCharData[1].State = 0;
    b.CollectTargets();
    if (b.lpCharData[1].State & ST_TARGET) {
      if (nearest < 0.0f) nearest = d;
      farthest = d;
    }
  }
  return {nearest, farthest};
}

}  // namespace

TEST(ActionData, EveryHeroesActionReachesAsTheTableSays) {
  const Reach table[] = {
      {"ガルデン", 0, 0.1f, 8.3f}, {"ガルデン", 1, 0.1f, 8.3f}, {"ガルデン", 2, 0.1f, 7.6f},
      {"ガルデン", 3, 0.1f, 14.3f}, {"ミオ", 0, 0.7f, 17.3f},    {"ミオ", 1, 1.5f, 23.7f},
      {"ミオ", 2, 5.7f, 18.3f},     {"エルミナ", 0, 0.1f, 7.3f}, {"エルミナ", 3, 4.7f, 13.3f},
      {"ノエラ", 0, 0.1f, 7.3f},    {"ノエラ", 1, 4.7f, 13.3f},  {"ノエラ", 2, 4.7f, 15.3f},
      {"ノエラ", 3, 0.7f, 11.3f},   {"ノエラ", 4, 7.7f, 22.3f},
  };
  const std::vector<UnitSkills> all = AllSkills();
  for (const Reach& r : table) {
    const UnitSkills* u = nullptr;
    for (const UnitSkills& c : all)
      if (c.name == r.hero) u = &c;
    ASSERT_NE(u, nullptr);
    SCOPED_TRACE(std::string(r.hero) + " " + u->skills[static_cast<size_t>(r.record)].Name);
    const auto [nearest, farthest] = MeasuredReach(*u, r.record);
    EXPECT_NEAR(nearest, r.nearest, 0.15f);
    EXPECT_NEAR(farthest, r.farthest, 0.15f);
  }
}

// Slimes walk up to a hero until they stand at their own action's reach from it (5 to 7): every hero's
// attack takes a slime that has come to strike, and the sword reaches farther than the staffs.
TEST(ActionData, EveryHeroesAttackTakesASlimeThatHasComeToStrike) {
  float sword = 0.0f, staff = 0.0f;
  for (const UnitSkills& u : AllSkills()) {
    if (u.unit.EnemyFlg != 0) continue;
    SCOPED_TRACE(u.name);
    const auto [nearest, farthest] = MeasuredReach(u, 0);
    EXPECT_LE(nearest, 2.0f);
    EXPECT_GE(farthest, 7.0f + 0.2f);
    if (u.name == "ガルデン") sword = farthest;
    if (u.name == "エルミナ") staff = farthest;
  }
  EXPECT_GT(sword, staff + 0.5f);
}
