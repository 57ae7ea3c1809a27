// Animation playback: end updates and frame numbers from the model's own clock, holding, looping, and the
// sets a model does not hold.
#include "skinmesh_test_util.h"

namespace {

// The battle's step for the controller.
constexpr double kStep = 0.015f;

// Sets of the tree model: index and period.
struct SetCase {
  DWORD set;
  double period;
  int updates;  // end update of a play-once-and-return play, or advancing updates of a hold
};
void PrintTo(const SetCase& c, std::ostream* os) { *os << "set " << c.set << " period " << c.period; }

class AnimationTest : public SkinMeshTest {
 protected:
  void SetUp() override {
    SkinMeshTest::SetUp();
    ASSERT_EQ(Load("skin_tree.x"), S_OK);
  }
  // One update as the battle makes it: flag cleared first.
  void Update() {
    flag = false;
    model->UpdateAnimetion(kStep, &flag, &frame);
  }
  AnimationSet* TrackSet() {
    AnimationSet* set = nullptr;
    model->pAnimeController->GetTrackAnimationSet(0, &set);
    if (set) set->Release();
    return set;
  }
  AnimationSet* Set(DWORD i) {
    AnimationSet* set = nullptr;
    model->pAnimeController->GetAnimationSet(i, &set);
    if (set) set->Release();
    return set;
  }
  float A1Z() { return Frame("A1")->TransformationMatrix(3, 2); }

  bool flag = false;
  int frame = -1;
};

// A play-once-and-return play of period P ends on the first update n with n x 0.0165f > P.
class PlayOnceBackTest : public AnimationTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(PlayOnceBackTest, EndsOnTheFirstUpdatePastThePeriodBackOnSetZero) {
  const SetCase c = GetParam();
  ASSERT_EQ(Set(c.set)->GetPeriod(), c.period);
  model->SelectAnimetion(c.set, PLAY_ONCE_BACK);
  EXPECT_EQ(model->AnimePeriod, c.period);
  for (int n = 1; n < c.updates; ++n) {
    Update();
    ASSERT_FALSE(flag) << "update " << n;
    ASSERT_EQ(frame, n - 1) << "update " << n;  // the n-th update reports frame n - 1
    ASSERT_EQ(model->AnimeType, PLAY_ONCE_BACK);
  }
  Update();
  EXPECT_TRUE(flag);
  EXPECT_EQ(frame, 0);  // the clock was reset by going back to set 0
  EXPECT_EQ(model->AnimeType, PLAY_LOOP);
  EXPECT_EQ(model->AnimeTime, 0.0);
  EXPECT_EQ(TrackSet(), Set(ANIM_STAND));
  EXPECT_EQ(model->AnimePeriod, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Periods, PlayOnceBackTest,
                         ::testing::Values(SetCase{1, 1.0, 61}, SetCase{2, 0.5, 31}, SetCase{4, 0.99, 61},
                                           SetCase{3, 0.0, 1}));

TEST_F(AnimationTest, FirstUpdateReportsFrameZeroAndTheTenthFrameNine) {
  model->SelectAnimetion(ANIM_WALK, PLAY_ONCE_BACK);
  Update();
  EXPECT_EQ(frame, 0);
  for (int n = 2; n <= 10; ++n) Update();
  EXPECT_EQ(frame, 9);
  // The own clock adds the float step, widened: slightly less than 0.0165 each time.
  EXPECT_EQ(model->AnimeTime, 10 * static_cast<double>(0.0165f));
}

// A hold advances on the first k updates, k the first count with k x 0.0165f not below P, then stays.
class PlayOnceHoldTest : public AnimationTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(PlayOnceHoldTest, AdvancesUntilThePeriodThenHoldsThePose) {
  const SetCase c = GetParam();
  model->SelectAnimetion(c.set, PLAY_ONCE_HOLD);
  double time = model->pAnimeController->GetTime();
  for (int n = 1; n <= c.updates; ++n) {
    Update();
    ASSERT_FALSE(flag) << "update " << n;  // the update that crosses the period still reports 0
    ASSERT_EQ(frame, n - 1);
    ASSERT_GT(model->pAnimeController->GetTime(), time);
    time = model->pAnimeController->GetTime();
  }
  const float z = A1Z();
  const int held = c.updates > 0 ? c.updates - 1 : 0;
  for (int n = 0; n < 5; ++n) {
    Update();
    EXPECT_TRUE(flag);
    EXPECT_EQ(frame, held);
    EXPECT_EQ(model->pAnimeController->GetTime(), time);
    EXPECT_EQ(A1Z(), z);
  }
  EXPECT_EQ(model->AnimeType, PLAY_ONCE_HOLD);
}

// 0.99: sixty float steps stay just below it, so the hold comes one update later than in exact decimals.
INSTANTIATE_TEST_SUITE_P(Periods, PlayOnceHoldTest,
                         ::testing::Values(SetCase{1, 1.0, 61}, SetCase{4, 0.99, 61}, SetCase{2, 0.5, 31},
                                           SetCase{3, 0.0, 0}));

TEST_F(AnimationTest, LoopAdvancesTheControllerByTheCallersStepOnly) {
  model->SelectAnimetion(ANIM_WALK, PLAY_LOOP);
  for (bool given : {false, true}) {
    for (int n = 0; n < 10; ++n) {
      flag = given;
      model->UpdateAnimetion(kStep, &flag, &frame);
      EXPECT_EQ(flag, given);  // never written by a loop
      EXPECT_EQ(frame, 0);
    }
  }
  EXPECT_EQ(model->AnimeTime, 0.0);
  // Twenty steps of 0.015 on a one-second move of 4 along z: 1.2, not the own clock's 1.32.
  EXPECT_NEAR(A1Z(), 4 * 20 * kStep, 1e-4);
}

TEST_F(AnimationTest, SelectingThePlayingSetAgainRestartsIt) {
  model->SelectAnimetion(ANIM_WALK, PLAY_ONCE_BACK);
  for (int n = 0; n < 5; ++n) Update();
  EXPECT_EQ(frame, 4);
  model->SelectAnimetion(ANIM_WALK, PLAY_ONCE_BACK);
  EXPECT_EQ(model->AnimeTime, 0.0);
  Update();
  EXPECT_EQ(frame, 0);
  EXPECT_NEAR(A1Z(), 4 * kStep, 1e-5);  // track back at its start, then one step
}

// A set the model does not hold plays as a set of period 0 on the track's last set: the battle waits for
// the end of a play-once set, which must come.
TEST_F(AnimationTest, SetBeyondTheSetsPlaysAsOneOfNoLength) {
  for (DWORD bad : {5u, 6u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(bad);
    model->SelectAnimetion(ANIM_WALK, PLAY_ONCE_HOLD);
    for (int n = 0; n < 3; ++n) Update();
    model->SelectAnimetion(bad, PLAY_ONCE_BACK);
    EXPECT_EQ(model->AnimeType, PLAY_ONCE_BACK);
    EXPECT_EQ(model->AnimePeriod, 0.0);
    EXPECT_EQ(TrackSet(), Set(ANIM_WALK));  // the track keeps what it had
    Update();
    EXPECT_TRUE(flag);  // ended at its first update, back on set 0
    EXPECT_EQ(frame, 0);
    EXPECT_EQ(model->AnimeType, PLAY_LOOP);
    EXPECT_EQ(TrackSet(), Set(ANIM_STAND));

    model->SelectAnimetion(bad, PLAY_ONCE_HOLD);
    const double time = model->pAnimeController->GetTime();
    for (int n = 0; n < 3; ++n) {
      Update();
      EXPECT_TRUE(flag);  // held from the first update, without advancing
      EXPECT_EQ(frame, 0);
    }
    EXPECT_EQ(model->pAnimeController->GetTime(), time);
  }
}

TEST_F(AnimationTest, UnknownPlayTypeAdvancesNothing) {
  model->SelectAnimetion(ANIM_WALK, 7);
  const double time = model->pAnimeController->GetTime();
  flag = true;
  model->UpdateAnimetion(kStep, &flag, &frame);
  EXPECT_TRUE(flag);
  EXPECT_EQ(frame, 0);
  EXPECT_EQ(model->pAnimeController->GetTime(), time);
}

// Without a controller every set is one the model does not hold: a play-once request ends at the next
// update, and the loop on set 0 it goes back to never ends.
TEST_F(SkinMeshTest, ModelWithoutControllerEndsEveryPlayAtOnce) {
  for (const char* fixture : {"skin_static.x", "skin_does_not_exist.x"}) {
    SCOPED_TRACE(fixture);
    Load(fixture);
    ASSERT_EQ(model->pAnimeController, nullptr);
    model->SelectAnimetion(ANIM_ATTACK, PLAY_ONCE_BACK);
    EXPECT_EQ(model->AnimeType, PLAY_ONCE_BACK);
    bool flag = false;
    int frame = -1;
    model->UpdateAnimetion(kStep, &flag, &frame);
    EXPECT_TRUE(flag);
    EXPECT_EQ(frame, 0);
    EXPECT_EQ(model->AnimeType, PLAY_LOOP);
    for (int n = 0; n < 3; ++n) {
      flag = false;
      model->UpdateAnimetion(kStep, &flag, &frame);
      EXPECT_FALSE(flag);
      EXPECT_EQ(frame, 0);
    }
  }
}

}  // namespace
