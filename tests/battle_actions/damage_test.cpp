// The cost, the damage and healing rules, the rising numbers, and the end of an action that may decide the
// battle.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/win/window.h"
#include "skinmesh/skinmesh.h"
#include "tests/battle_actions/action_fixture.h"

namespace {

struct AmountCase {
  const char* label;
  int16_t type;
  int16_t at, mat;  // actor
  float power;
  int16_t df, mdf;  // target
  int amount;
};
void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.label; }

class Amount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(Amount, FixedFormula) {
  const AmountCase& c = GetParam();
  CHARDATA_2 actor, target;
  actor.AT = c.at;
  actor.MAT = c.mat;
  target.DF = c.df;
  target.MDF = c.mdf;
  ATK atk;
  atk.AtkType = c.type;
  atk.Power = c.power;
  EXPECT_EQ(ActionAmount(actor, target, atk), c.amount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Amount,
    ::testing::Values(AmountCase{"Physical", ATK_PHYSICAL, 30, 99, 1.5f, 20, 99, 25},
                      AmountCase{"PhysicalAtLeastOne", ATK_PHYSICAL, 10, 99, 1.0f, 50, 0, 1},
                      AmountCase{"PhysicalSinglePrecisionPower", ATK_PHYSICAL, 10, 0, 0.7f, 0, 0, 6},
                      AmountCase{"Magic", ATK_MAGIC, 99, 30, 1.5f, 99, 20, 25},
                      AmountCase{"MagicAtLeastOne", ATK_MAGIC, 99, 10, 1.0f, 0, 50, 1},
                      AmountCase{"Heal", ATK_HEAL, 0, 20, 1.5f, 99, 99, 30},
                      AmountCase{"HealAtLeastOne", ATK_HEAL, 0, 0, 1.5f, 0, 0, 1},
                      AmountCase{"UnknownKindDealsOne", 5, 300, 300, 3.0f, 0, 0, 1},
                      AmountCase{"HugePowerHeldAtTheLargestInt", ATK_PHYSICAL, 30000, 0, 1e30f, 0, 0, INT_MAX}),
    [](const ::testing::TestParamInfo<AmountCase>& info) { return std::string(info.param.label); });

class Resolve : public ActionTest {
 protected:
  void Models(TestBattle& b) {
    for (int i = 0; i < b.CharNum; ++i) {
      b.lpCharData[i].lpSkinMesh = new SkinMesh;
      ASSERT_EQ(b.lpCharData[i].lpSkinMesh->LoadSkinMesh("XFILE/slime_green.x"), S_OK);
      b.lpCharData[i].lpSkinMesh->SelectAnimetion(ANIM_STAND, PLAY_LOOP);
    }
  }
};

}  // namespace

TEST_F(Resolve, BlowsCountForTheHeroesAndFellHeroesAndEnemiesAlike) {
  TestBattle b;
  // An enemy strikes: two heroes and an enemy in its area, one hero left out.
  b.SetUnits({Fighter(0, 0, true, 50), Fighter(0, 0, false, 5), Fighter(0, 0, false, 100), Fighter(0, 0, true, 8),
              Fighter(0, 0, false, 100)});
  Models(b);
  b.lpCharData[0].AT = 12;
  b.lpCharData[0].SP = 3;
  for (int i : {1, 2, 3}) b.lpCharData[i].State = ST_TARGET;
  b.Atk.AtkType = ATK_PHYSICAL;
  b.Atk.Power = 1.0f;
  b.Atk.Cost = 5;
  b.Damage = 7;
  b.Loss = 1;
  b.UpdateDamege(b.lpCharData, &b.Atk, 0);
  EXPECT_EQ(b.lpCharData[0].SP, 0);  // could not quite pay
  EXPECT_EQ(b.lpCharData[1].HP, 0);
  EXPECT_EQ(b.lpCharData[2].HP, 88);
  EXPECT_EQ(b.lpCharData[3].HP, 0);
  EXPECT_EQ(b.lpCharData[4].HP, 100);
  EXPECT_EQ(b.Damage, 7 + 12 + 12);  // the whole blow, also past the last HP
  EXPECT_EQ(b.Loss, 2);              // the fallen enemy does not count
  // The fallen lie down and stay down; the others are untouched by the rules.
  for (int i : {1, 3}) {
    EXPECT_EQ(b.lpCharData[i].lpSkinMesh->AnimeType, static_cast<DWORD>(PLAY_ONCE_HOLD)) << i;
    EXPECT_EQ(b.lpCharData[i].LiveFlg, 1) << i;  // still on the field until the numbers are gone
  }
  EXPECT_EQ(b.lpCharData[2].lpSkinMesh->AnimeType, static_cast<DWORD>(PLAY_LOOP));
}

TEST_F(Resolve, HealingIsCappedAtMaximumAndCostsItsSP) {
  TestBattle b;
  b.SetUnits({Fighter(0, 0, false, 100), Fighter(0, 0, false, 100), Fighter(0, 0, true, 100)});
  b.lpCharData[0].MAT = 20;
  b.lpCharData[0].SP = 40;
  b.lpCharData[1].HP = 90;
  b.lpCharData[2].HP = 30;
  b.lpCharData[1].State = b.lpCharData[2].State = ST_TARGET;
  b.Atk.AtkType = ATK_HEAL;
  b.Atk.Power = 1.5f;
  b.Atk.Cost = 18;
  b.UpdateDamege(b.lpCharData, &b.Atk, 0);
  EXPECT_EQ(b.lpCharData[0].SP, 22);
  EXPECT_EQ(b.lpCharData[1].HP, 100);
  EXPECT_EQ(b.lpCharData[2].HP, 60);  // an enemy in the area is healed too
  EXPECT_EQ(b.Damage, 0);
}

TEST_F(Resolve, AHugeBlowLeavesZeroNotAWrappedFigure) {
  TestBattle b;
  b.SetUnits({Fighter(0, 0, false, 100), Fighter(0, 0, true, 30000)});
  b.lpCharData[0].AT = 30000;
  b.lpCharData[1].State = ST_TARGET;
  b.Atk.AtkType = ATK_PHYSICAL;
  b.Atk.Power = 3.0f;  // 90000: more than 16 bits hold
  b.UpdateDamege(b.lpCharData, &b.Atk, 0);
  EXPECT_EQ(b.lpCharData[1].HP, 0);
}

struct DigitsCase {
  int n;
  std::vector<int> digits;
  float firstX;  // left edge of the first digit, the point being at x 400
};

TEST(DamageNumber, CentredTenPixelsADigitRisingFromSeventyAboveTheFeet) {
  const DigitsCase cases[] = {{7, {7}, 395.0f},
                              {30, {3, 0}, 390.0f},
                              {250, {2, 5, 0}, 385.0f},
                              {1234, {1, 2, 3, 4}, 380.0f},
                              {123456, {9, 9, 9, 9}, 380.0f}};
  for (const DigitsCase& c : cases) {
    DamageDigit out[4];
    const int count = LayoutDamageNumber(c.n, 400.0f, 300.0f, 12.5f, out);
    ASSERT_EQ(count, static_cast<int>(c.digits.size())) << c.n;
    for (int i = 0; i < count; ++i) {
      const int d = c.digits[i];
      EXPECT_EQ(out[i].cell.left, 10 * d);
      EXPECT_EQ(out[i].cell.top, 450);
      EXPECT_EQ(out[i].cell.right, 10 * d + 10);
      EXPECT_EQ(out[i].cell.bottom, 465);
      EXPECT_EQ(out[i].pos.x, c.firstX + 10.0f * i) << c.n;
      EXPECT_EQ(out[i].pos.y, 300.0f - 82.5f);
    }
  }
}

namespace {

class Display : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    ASSERT_EQ(D3DXCreateSprite(lpD3DDevice, &b_.lpSprite), S_OK);
    ASSERT_EQ(lpD3DDevice->CreateTexture(512, 512, 1, true, &b_.lpMenuTex), S_OK);
    const D3DXVECTOR3 eye(100.0f, 20.0f, 60.0f), at(100.0f, 0.0f, 100.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view_, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj_, 60.0f * kDegToRad, 1.3333334f, 1.0f, 1000.0f);
    WinX = 440;
    WinY = 320;
  }
  void TearDown() override {
    SafeRelease(b_.lpSprite);
    SafeRelease(b_.lpMenuTex);
    ActionTest::TearDown();
  }
  // Frames until the display ends (at most 200), counting the digit quads drawn on the way.
  int Run(int action, int* quads) {
    AsRecorder(lpD3DDevice).onDraw = [&](const DrawEvent& e) {
      if (e.texture == b_.lpMenuTex) *quads += static_cast<int>(e.primitives) / 2;
    };
    for (int frame = 1; frame <= 200; ++frame) {
      b_.RenderDamege(b_.lpCharData, &b_.Atk, action, &view_, &proj_);
      if (b_.Phase != PHASE_DAMAGE) {
        AsRecorder(lpD3DDevice).onDraw = nullptr;
        return frame;
      }
    }
    AsRecorder(lpD3DDevice).onDraw = nullptr;
    return -1;
  }
  TestBattle b_;
  D3DXMATRIX view_, proj_;
};

struct EndCase {
  const char* label;
  bool enemyActs;     // the actor is unit 2 (an enemy) rather than unit 0 (a hero)
  bool lastFalls;     // the target (of the other side) is the last one standing and falls
  int phase;
  bool decided;
  int16_t enemyNo;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.label; }

// The cursor's display counter, unchanged by the reading.
int CursorCount() {
  const int n = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  return n;
}

class DisplayEnd : public Display, public ::testing::WithParamInterface<EndCase> {};

}  // namespace

TEST_P(DisplayEnd, EightyOneFramesThenTheFallenGoAndTheOtherSideIsTested) {
  const EndCase& c = GetParam();
  // Heroes 0 and 1, enemies 2 and 3; the one target stands in view on the other side.
  b_.SetUnits({Fighter(100.0f, 100.0f, false, 50), Fighter(95.0f, 100.0f, false, 50),
               Fighter(104.0f, 100.0f, true, 50), Fighter(90.0f, 110.0f, true, 50)});
  b_.TarnFlg = c.enemyActs;
  const int actor = c.enemyActs ? 2 : 0;
  const int target = c.enemyActs ? 0 : 2;
  const int other = c.enemyActs ? 1 : 3;
  if (c.lastFalls) b_.lpCharData[other].LiveFlg = 0;
  b_.lpCharData[target].HP = 0;
  b_.lpCharData[target].State = ST_TARGET;
  b_.lpCharData[actor].AT = 25;
  b_.Atk.AtkType = ATK_PHYSICAL;
  b_.Atk.Power = 1.0f;
  b_.Phase = PHASE_DAMAGE;
  b_.EnemyNo = 2;
  int quads = 0;
  const int shownBefore = CursorCount();
  EXPECT_EQ(Run(actor, &quads), kDamageDisplayFrames);
  EXPECT_EQ(quads, 2 * kDamageDisplayFrames);  // "25" in every frame
  EXPECT_EQ(b_.lpCharData[target].LiveFlg, 0);
  EXPECT_EQ(b_.Phase, c.phase);
  EXPECT_EQ(b_.DecidedFlg, c.decided);
  EXPECT_EQ(b_.EnemyNo, c.enemyNo);
  // The cursor comes back to the window's centre, shown unless the next enemy moves on.
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 440);
  EXPECT_EQ(p.y, 320);
  const bool enemyGoesOn = c.enemyActs && !c.decided;
  EXPECT_EQ(CursorCount() - shownBefore, enemyGoesOn ? 0 : 1);
  if (enemyGoesOn) {
    EXPECT_EQ(b_.EnemyStep, ENEMY_STEP_MOVE);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayEnd,
    ::testing::Values(EndCase{"HeroFellsAnEnemy", false, false, PHASE_COMMAND, false, 2},
                      EndCase{"HeroFellsTheLastEnemy", false, true, PHASE_END, true, 2},
                      EndCase{"EnemyFellsAHero", true, false, PHASE_ENEMY, false, 3},
                      EndCase{"EnemyFellsTheLastHero", true, true, PHASE_END, true, 2}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.label); });

TEST_F(Display, ATargetBehindTheCameraShowsNoNumberButStillFalls) {
  b_.SetUnits({Fighter(100.0f, 100.0f, false, 50), Fighter(100.0f, 40.0f, true, 0), Fighter(100.0f, 100.0f, true, 9)});
  b_.lpCharData[1].State = ST_TARGET;  // behind the eye at z 60
  b_.lpCharData[0].AT = 9;
  b_.Atk.AtkType = ATK_HEAL;  // a heal's number is drawn too, green; this one is out of view
  b_.Atk.Power = 1.0f;
  b_.Phase = PHASE_DAMAGE;
  int quads = 0;
  EXPECT_EQ(Run(0, &quads), kDamageDisplayFrames);
  EXPECT_EQ(quads, 0);
  EXPECT_EQ(b_.lpCharData[1].LiveFlg, 0);
  EXPECT_EQ(b_.Phase, PHASE_COMMAND);
  // The next display starts from the beginning again.
  b_.Phase = PHASE_DAMAGE;
  EXPECT_EQ(Run(0, &quads), kDamageDisplayFrames);
}
