// Starting, stepping and ending effects: the lifetimes and courses come out of single-precision stepping.
#include <cmath>
#include <vector>

#include "effect/crt_random.h"
#include "effect_test_util.h"

namespace {

// One parameter row: the kind started, the particle count it must get, and the update in which its
// slot must come back to null.
struct KindLife {
  UINT kind;
  UINT particles;
  int freedInUpdate;
};
// Test names and failure output show only the kind.
void PrintTo(const KindLife& c, std::ostream* os) { *os << "kind " << c.kind; }

class KindLifeTest : public EffectTest, public ::testing::WithParamInterface<KindLife> {};

TEST_P(KindLifeTest, FreesItsSlotInTheExpectedUpdate) {
  const KindLife& c = GetParam();
  // Two distinct positions are passed so that kinds using either the first or the second vector
  // get non-zero input.
  Start(c.kind, {1, 2, 3}, {10, 2, 3});
  ASSERT_NE(fx_.lpEffect[0], nullptr);
  EXPECT_EQ(fx_.lpEffect[0]->DataNum, c.particles);
  EXPECT_EQ(fx_.TotalDataNum, c.particles);

  int update = 0;
  // The 2000 cap stops a kind that never frees its slot from hanging the run; such a kind reaches
  // 2000 and fails the check below.
  while (fx_.lpEffect[0] != nullptr && update < 2000) {
    fx_.UpdateEffect();
    ++update;
  }
  EXPECT_EQ(update, c.freedInUpdate);
  // Freeing a slot must also subtract its particles from the manager's total.
  EXPECT_EQ(fx_.TotalDataNum, 0u);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, KindLifeTest,
                         ::testing::Values(KindLife{EK_SCALE_0, 1, 52}, KindLife{EK_SCALE_1, 1, 52},
                                           KindLife{EK_SCALE_2, 1, 52}, KindLife{EK_SPREAD_0, 30, 41},
                                           KindLife{EK_SPREAD_0_STREAK, 30, 41}, KindLife{EK_SPREAD_2, 30, 101},
                                           KindLife{EK_SPREAD_2_STREAK, 30, 101}, KindLife{EK_SPREAD_4, 30, 61},
                                           KindLife{EK_UP_0, 30, 101}, KindLife{EK_UP_1, 20, 101},
                                           KindLife{EK_FLASH_0, 1, 26}, KindLife{EK_MOVE_0, 1, 20},
                                           KindLife{EK_S_FLASH_0, 1, 16}, KindLife{EK_S_FADEOUT_0, 1, 36}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

// Slot 0 is taken first so that a kind that wrongly took a slot would show up as a second occupied
// slot.
TEST_F(EffectTest, UnknownKindsTakeNoSlot) {
  Start(EK_FLASH_0);
  for (UINT kind : {3u, 5u, 9u, 15u, 29u, 39u, 49u, 52u, 1000u}) {
    Start(kind);
    EXPECT_EQ(Occupied(), 1) << "kind " << kind;
    EXPECT_EQ(fx_.TotalDataNum, 1u) << "kind " << kind;
  }
  // The free slot is still the next one taken.
  Start(EK_MOVE_0);
  // Slot 1 is filled next, so none of the unknown kinds left a hole or moved the next free index.
  EXPECT_NE(fx_.lpEffect[1], nullptr);
}

TEST_F(EffectTest, ThirtyFirstStartIsDroppedAndTheLowestFreedSlotIsReused) {
  // Scale kinds live 52 updates, so only slot 7, with the moving kind, frees within the 20 updates
  // below.
  for (UINT i = 0; i < 30; ++i) Start(i == 7 ? EK_MOVE_0 : EK_SCALE_0);
  ASSERT_EQ(Occupied(), 30);
  ASSERT_EQ(fx_.TotalDataNum, 30u);

  EFFECT* before[30];
  // A snapshot of all 30 pointers proves the dropped start neither replaced nor moved any slot.
  std::copy(std::begin(fx_.lpEffect), std::end(fx_.lpEffect), before);
  // A dropped start does not reseed the generator either.
  CrtSrand(77);
  // If the dropped start had reseeded or drawn from the generator, the value after it would differ
  // from this one.
  int expected = CrtRand();
  CrtSrand(77);
  Start(EK_SPREAD_0);
  EXPECT_EQ(CrtRand(), expected);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(fx_.lpEffect[i], before[i]);
  EXPECT_EQ(fx_.TotalDataNum, 30u);

  for (int n = 0; n < 20; ++n) fx_.UpdateEffect();  // the moving kind ends in its 20th update
  EXPECT_EQ(fx_.lpEffect[7], nullptr);
  EXPECT_EQ(Occupied(), 29);
  EXPECT_EQ(fx_.TotalDataNum, 29u);

  Start(EK_SPREAD_0);
  ASSERT_NE(fx_.lpEffect[7], nullptr);
  EXPECT_EQ(fx_.lpEffect[7]->EffectNo, EK_SPREAD_0);
  // The 29 remaining single-particle effects plus the 30 particles of the new burst.
  EXPECT_EQ(fx_.TotalDataNum, 59u);
}

// The exact float values come from single-precision stepping, so they are compared with EXPECT_EQ,
// not a tolerance.
TEST_F(EffectTest, ScaleEndsInItsFiftySecondUpdate) {
  Start(EK_SCALE_2);
  EFFECT_DATA* p = fx_.lpEffect[0]->lpData;
  for (int n = 1; n <= 51; ++n) {
    fx_.UpdateEffect();
    ASSERT_TRUE(p->Aliveflg) << n;
    if (n == 10) {
      EXPECT_EQ(p->Scale.x, 1.0000001f);
      EXPECT_EQ(p->Alpha, 255);
    }
    if (n == 46) { EXPECT_EQ(p->Alpha, 3); }
    // Opacity reaches 0 in update 47, yet the particle stays alive and its slot stays held until
    // update 52.
    if (n == 47) { EXPECT_EQ(p->Alpha, 0); }
    if (n == 50) { EXPECT_EQ(p->Scale.x, 1.3999997f); }
  }
  EXPECT_EQ(p->Scale.x, 1.4099997f);
  EXPECT_EQ(p->Roll, 255.0f);
  fx_.UpdateEffect();
  EXPECT_EQ(fx_.lpEffect[0], nullptr);
}

// The opacity after each update of the single-particle kinds, until the update that frees them.
struct AlphaCourse {
  UINT kind;
  // The expected opacity after update n, for n from 1 to lastUpdate - 1.
  int (*alphaAfter)(int update);
  int lastUpdate;
};
void PrintTo(const AlphaCourse& c, std::ostream* os) { *os << "kind " << c.kind; }

// 255 - 10 * 25 = 5 after update 25; the slot frees in update 26.
int FlashAlpha(int n) { return 255 - 10 * n; }
// The cap takes effect from update 19, where 70 + 190 = 260 becomes 255.
int MoveAlpha(int n) { return std::min(70 + 10 * n, 255); }
// Holds 255 for five updates, then falls by 25: 255 - 25 * 10 = 5 after update 15, and the slot
// frees in update 16.
int ScreenFlashAlpha(int n) { return n <= 5 ? 255 : 255 - 25 * (n - 5); }
// Zero for six updates, then rises by 10: update 31 gives 250 and update 32 gives 260, capped to
// 255.
int ScreenFadeAlpha(int n) { return n <= 6 ? 0 : std::min(10 * (n - 6), 255); }

class AlphaCourseTest : public EffectTest, public ::testing::WithParamInterface<AlphaCourse> {};

TEST_P(AlphaCourseTest, FollowsItsCurve) {
  const AlphaCourse& c = GetParam();
  Start(c.kind);
  // The slot must still be held after every update before lastUpdate, and the update numbered
  // lastUpdate must free it.
  for (int n = 1; n < c.lastUpdate; ++n) {
    fx_.UpdateEffect();
    ASSERT_NE(fx_.lpEffect[0], nullptr) << n;
    EXPECT_EQ(fx_.lpEffect[0]->lpData[0].Alpha, c.alphaAfter(n)) << "after update " << n;
  }
  fx_.UpdateEffect();
  EXPECT_EQ(fx_.lpEffect[0], nullptr);
}

INSTANTIATE_TEST_SUITE_P(SingleParticleKinds, AlphaCourseTest,
                         ::testing::Values(AlphaCourse{EK_FLASH_0, FlashAlpha, 26},
                                           AlphaCourse{EK_MOVE_0, MoveAlpha, 20},
                                           AlphaCourse{EK_S_FLASH_0, ScreenFlashAlpha, 16},
                                           AlphaCourse{EK_S_FADEOUT_0, ScreenFadeAlpha, 36}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

TEST_F(EffectTest, EndBannerFadeIsAt230WhenTheBattleHandsOver) {
  Start(EK_S_FADEOUT_0);
  for (int n = 0; n < 29; ++n) fx_.UpdateEffect();
  // 10 * (29 - 6) = 230, then 250 after update 31 and the cap of 255 after update 32.
  EXPECT_EQ(fx_.lpEffect[0]->lpData[0].Alpha, 230);
  for (int n = 0; n < 2; ++n) fx_.UpdateEffect();
  EXPECT_EQ(fx_.lpEffect[0]->lpData[0].Alpha, 250);
  fx_.UpdateEffect();
  EXPECT_EQ(fx_.lpEffect[0]->lpData[0].Alpha, 255);
}

TEST_F(EffectTest, QuadCarriesTheAlphaFromBeforeTheUpdateAndTheCell) {
  Start(EK_FLASH_0);
  fx_.UpdateEffect();
  const EFFECT_DATA& p = fx_.lpEffect[0]->lpData[0];
  // The vertex colour carries alpha 255, the value before this update, while the particle's own
  // Alpha has already stepped to 245.
  EXPECT_EQ(p.Vtx[0].Color, 0xFFFFFFFFu);
  EXPECT_EQ(p.Alpha, 245);
  // Fan order: top-left, top-right, bottom-right, bottom-left; the cell is (64, 128) + (32, 32) of 1024.
  const float h = 5.0f;
  const D3DXVECTOR3 corners[4] = {{-h, h, 0}, {h, h, 0}, {h, -h, 0}, {-h, -h, 0}};
  // Texture coordinates are pixel positions divided by 1024: 64 / 1024 = 0.0625, 128 / 1024 =
  // 0.125, 96 / 1024 = 0.09375 and 160 / 1024 = 0.15625.
  const D3DXVECTOR2 uvs[4] = {{0.0625f, 0.125f}, {0.09375f, 0.125f}, {0.09375f, 0.15625f}, {0.0625f, 0.15625f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p.Vtx[i].Pos, corners[i]) << i;
    EXPECT_EQ(p.Vtx[i].Tex, uvs[i]) << i;
  }
  for (int n = 2; n <= 25; ++n) fx_.UpdateEffect();
  // 15 = 255 - 10 * 24, the opacity from before update 25; the particle is still alive and frees
  // only in update 26.
  EXPECT_EQ(fx_.lpEffect[0]->lpData[0].Vtx[0].Color >> 24, 15u);  // last drawn
  EXPECT_TRUE(fx_.lpEffect[0]->lpData[0].Aliveflg);
}

TEST_F(EffectTest, MoveIsLastDrawnAtNinetyHundredthsOfTheWay) {
  Start(EK_MOVE_0, {0, 0, 0}, {100, 0, 0});
  for (int n = 1; n <= 19; ++n) fx_.UpdateEffect();
  const EFFECT_DATA& p = fx_.lpEffect[0]->lpData[0];
  EXPECT_NEAR(p.Pos.x, 90.0f, 1e-3f);
  // 250 is MoveAlpha(18), the opacity from before update 19.
  EXPECT_EQ(p.Vtx[0].Color >> 24, 250u);
  fx_.UpdateEffect();
  EXPECT_EQ(fx_.lpEffect[0], nullptr);
}

TEST_F(EffectTest, SpreadVanishesAtAlpha15AfterTravelling38Units) {
  D3DXVECTOR3 first(5, 6, 7);
  Start(EK_SPREAD_0, first);
  for (int n = 1; n <= 40; ++n) fx_.UpdateEffect();
  ASSERT_NE(fx_.lpEffect[0], nullptr);
  for (UINT i = 0; i < 30; ++i) {
    const EFFECT_DATA& p = fx_.lpEffect[0]->lpData[i];
    // 15 after update 40; the vertices still show 21, the value from before that update, and the
    // slot frees in update 41.
    EXPECT_EQ(p.Alpha, 15);
    EXPECT_EQ(p.Vtx[0].Color >> 24, 21u);
    D3DXVECTOR3 moved = p.Pos - first;
    EXPECT_NEAR(D3DXVec3Length(&moved), 38.44f, 2e-3f);
  }
}

TEST_F(EffectTest, BackFlyingBurstReturnsThroughItsOriginAndEndsFarBeyond) {
  D3DXVECTOR3 first(0, 10, 0);
  Start(EK_SPREAD_4, first);
  // Projects the particle's displacement onto the unit direction given by RotX (heading in the x-z
  // plane) and RotY (elevation).
  auto along = [&](int i) {
    const EFFECT_DATA& p = fx_.lpEffect[0]->lpData[i];
    float cb = fcos(p.RotY);
    D3DXVECTOR3 dir(fcos(p.RotX) * cb, fsin(p.RotY), fsin(p.RotX) * cb);
    D3DXVECTOR3 moved = p.Pos - first;
    return D3DXVec3Dot(&moved, &dir);
  };
  for (int n = 1; n <= 60; ++n) {
    fx_.UpdateEffect();
    // Equal values after updates 10 and 11 mark the turn, where the particle stops before flying
    // back.
    if (n == 10 || n == 11) { EXPECT_NEAR(along(0), 5.5f, 1e-3f) << n; }
    if (n == 21) { EXPECT_NEAR(along(0), 0.0f, 1e-3f); }
    if (n == 11) { EXPECT_EQ(fx_.lpEffect[0]->lpData[0].Alpha, 255); }
  }
  // After update 60 the particle is 117 units behind its origin; the slot frees in update 61.
  EXPECT_NEAR(along(0), -117.0f, 0.01f);
}

TEST_F(EffectTest, ConvergingParticlesFinishNearUpdate51ButKeepTheSlotUntil101) {
  Start(EK_SPREAD_2_STREAK, {3, 3, 3});
  auto alive = [&] {
    int n = 0;
    for (UINT i = 0; i < 30; ++i) n += fx_.lpEffect[0]->lpData[i].Aliveflg;
    return n;
  };
  for (int n = 1; n <= 49; ++n) fx_.UpdateEffect();
  EXPECT_EQ(alive(), 30);
  EXPECT_EQ(fx_.lpEffect[0]->lpData[0].Alpha, 98);
  fx_.UpdateEffect();
  fx_.UpdateEffect();
  // Every particle is dead after update 51, yet the slot and its 30 counted particles stay until
  // update 101.
  EXPECT_EQ(alive(), 0);
  for (int n = 52; n <= 100; ++n) fx_.UpdateEffect();
  EXPECT_NE(fx_.lpEffect[0], nullptr);
  EXPECT_EQ(fx_.TotalDataNum, 30u);
}

// Starts at 50 and rises by 5 a step to the cap of 255, then from update 51 falls by 5, down to 5
// after update 100.
int RiseAlpha(int n) { return n <= 50 ? std::min(50 + 5 * n, 255) : 255 - 5 * (n - 50); }

TEST_F(EffectTest, RisingKindsFadeInThenOut) {
  Start(EK_UP_0, {0, 0, 0});
  Start(EK_UP_1, {0, 0, 0});
  std::vector<float> startY;
  // Slot 1 holds EK_UP_1, which has 20 particles; their heights at start are the reference for the
  // rise.
  for (UINT i = 0; i < 20; ++i) startY.push_back(fx_.lpEffect[1]->lpData[i].Pos.y);
  for (int n = 1; n <= 100; ++n) {
    fx_.UpdateEffect();
    for (int slot = 0; slot < 2; ++slot) {
      ASSERT_EQ(fx_.lpEffect[slot]->lpData[0].Alpha, RiseAlpha(n)) << "slot " << slot << " update " << n;
    }
  }
  // The spiral keeps radius 7 about the origin and rises by its own speed.
  for (UINT i = 0; i < 20; ++i) {
    const EFFECT_DATA& p = fx_.lpEffect[1]->lpData[i];
    EXPECT_NEAR(std::hypot(p.Pos.x, p.Pos.z), 7.0f, 1e-4f);
    // Each update raises a particle by its own Param, so after 100 updates it has risen by 100
    // times Param.
    EXPECT_NEAR(p.Pos.y - startY[i], 100 * p.Param, 1e-3f);
    // Param is (rand % 20) / 100 + 0.02, so it lies between 0.02 and 0.21.
    EXPECT_GE(p.Param, 0.02f);
    EXPECT_LE(p.Param, 0.21f);
  }
}

TEST_F(EffectTest, SpiralAngleWrapsByItsStart) {
  struct Case {
    float start;
    int wrapsInUpdate;  // 0 = not within the effect's life
  };
  // 359, 358 and 355 wrap in updates 1, 21 and 81, while 354 and 0 never drop below their start
  // within 100 updates.
  const Case cases[] = {{359, 1}, {358, 21}, {355, 81}, {354, 0}, {0, 0}};
  for (const Case& c : cases) {
    Start(EK_UP_1);
    EFFECT_DATA& p = fx_.lpEffect[0]->lpData[0];
    p.RotX = c.start;
    int wrapped = 0;
    for (int n = 1; n <= 100 && wrapped == 0; ++n) {
      fx_.UpdateEffect();
      if (fx_.lpEffect[0]->lpData[0].RotX < c.start) wrapped = n;
    }
    EXPECT_EQ(wrapped, c.wrapsInUpdate) << "start " << c.start;
    // Ending and reinitialising puts each case's effect back in slot 0.
    fx_.End();
    fx_.Init(device_);
  }
}

TEST(CrtRandom, RepeatsTheRuntimeSequence) {
  CrtSrand(1);
  // The first values the C runtime's rand gives after srand(1).
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int v : expected) EXPECT_EQ(CrtRand(), v);
  // A seed with every bit set checks that results stay in 0..32767.
  CrtSrand(0xFFFFFFFFu);
  for (int i = 0; i < 1000; ++i) {
    int r = CrtRand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}

TEST_F(EffectTest, StartsWithinOneMillisecondShareTheirPattern) {
  Start(EK_SPREAD_0, {0, 0, 0});
  Start(EK_SPREAD_0, {50, 0, 0});
  // Starts seed the generator from the millisecond clock, so the first two starts share a seed and
  // the third, one millisecond later, gets another.
  ClockAdvance(1);
  Start(EK_SPREAD_0, {0, 0, 0});

  CrtSrand(1000);  // the clock at the first two starts
  const EFFECT_DATA* a = fx_.lpEffect[0]->lpData;
  const EFFECT_DATA* b = fx_.lpEffect[1]->lpData;
  const EFFECT_DATA* c = fx_.lpEffect[2]->lpData;
  int differs = 0;
  for (UINT i = 0; i < 30; ++i) {
    // Each particle draws its heading and then its elevation, in that order, from the generator
    // seeded with the clock.
    EXPECT_EQ(a[i].RotX, static_cast<float>(CrtRand() % 360));
    EXPECT_EQ(a[i].RotY, static_cast<float>(CrtRand() % 360));
    EXPECT_EQ(a[i].RotX, b[i].RotX);
    EXPECT_EQ(a[i].RotY, b[i].RotY);
    differs += a[i].RotX != c[i].RotX || a[i].RotY != c[i].RotY;
  }
  EXPECT_GT(differs, 0);
  for (int n = 0; n < 5; ++n) fx_.UpdateEffect();
  for (UINT i = 0; i < 30; ++i) {
    // Identical directions and steps keep the second burst exactly 50 units along x from the
    // first.
    EXPECT_NEAR(a[i].Pos.x + 50, b[i].Pos.x, 1e-4f);
    EXPECT_EQ(a[i].Pos.y, b[i].Pos.y);
    EXPECT_EQ(a[i].Pos.z, b[i].Pos.z);
  }
}

TEST_F(EffectTest, RiseDrawsSpeedThenAngleThenHeight) {
  D3DXVECTOR3 first(1, 2, 3);
  Start(EK_UP_1, first);
  CrtSrand(1000);
  for (UINT i = 0; i < 20; ++i) {
    const EFFECT_DATA& p = fx_.lpEffect[0]->lpData[i];
    float s = static_cast<float>(CrtRand() % 20) / 100.0f + 0.02f;
    float a = static_cast<float>(CrtRand() % 360);
    float y = static_cast<float>(CrtRand() % 100) / 100.0f;
    EXPECT_EQ(p.Param, s);
    EXPECT_EQ(p.RotX, a);
    // The height offset is (rand % 100) / 100 - 0.05, drawn after speed and angle; x and z stay at
    // the start point.
    EXPECT_EQ(p.Pos, D3DXVECTOR3(1, 2 + (y - 0.05f), 3));
    EXPECT_EQ(p.Alpha, 50);
  }
}

TEST_F(EffectTest, EndFreesRunningEffects) {
  for (UINT kind : {EK_SPREAD_0, EK_UP_1, EK_S_FADEOUT_0}) Start(kind);
  // 30 + 20 + 1 particles across the three slots.
  EXPECT_EQ(fx_.TotalDataNum, 51u);
  fx_.End();
  EXPECT_EQ(Occupied(), 0);
  EXPECT_EQ(fx_.lpSprite, nullptr);
  // Without this, TearDown's End would run on a manager already ended.
  fx_.Init(device_);  // for TearDown
}

}  // namespace
