// Firing the cues of the current animation frame: effects, hit reactions and sounds, per target or once.
#include <gtest/gtest.h>

#include "skinmesh/skinmesh.h"
#include "tests/battle_actions/action_fixture.h"

namespace {

class Cues : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    // Actor, two targets and a bystander, each with a unit model.
    b_.SetUnits({Fighter(100.0f, 100.0f, false), Fighter(100.0f, 104.0f, true), Fighter(101.0f, 104.0f, true),
                 Fighter(120.0f, 104.0f, true)});
    // Each unit stands in a looping animation, so a flinch shows as a switch of AnimeType.
    for (int i = 0; i < b_.CharNum; ++i) {
      b_.lpCharData[i].lpSkinMesh = new SkinMesh;
      ASSERT_EQ(b_.lpCharData[i].lpSkinMesh->LoadSkinMesh("XFILE/slime_green.x"), S_OK);
      b_.lpCharData[i].lpSkinMesh->SelectAnimetion(ANIM_STAND, PLAY_LOOP);
    }
    b_.lpCharData[1].State = ST_TARGET;
    b_.lpCharData[2].State = ST_TARGET;
    b_.Effect.Init(lpD3DDevice);
    b_.Sound.Init(&window_);
    // POS_ACTION cues anchor here; the point is set by hand because no aiming runs in these tests.
    b_.Atk.ActionPos = D3DXVECTOR3(100.0f, 0.0f, 103.0f);
  }
  // Effects and sounds end before the base class releases the device, and FreeEffectPoints frees
  // the list that SetCues allocated with new[].
  void TearDown() override {
    b_.Effect.End();
    b_.Sound.End();
    FreeEffectPoints(&b_.Atk);
    ActionTest::TearDown();
  }

  void SetCues(std::initializer_list<EfectPoint> cues) {
    b_.Atk.lpEffectPoint = new EfectPoint[cues.size()];
    int i = 0;
    for (const EfectPoint& c : cues) b_.Atk.lpEffectPoint[i++] = c;
    // The count is stored as int16_t, so a test may pass at most 32767 cues.
    b_.Atk.EffectPointNum = static_cast<int16_t>(cues.size());
  }

  int Effects() const {
    int n = 0;
    // Counts the occupied effect slots; each fired effect takes one slot.
    for (EFFECT* e : b_.Effect.lpEffect) n += e != nullptr;
    return n;
  }
  int Sounds() const {
    int n = 0;
    for (auto* s : b_.Sound.lpSE) n += s != nullptr;
    return n;
  }
  bool Flinched(int i) const {
    const SkinMesh* m = b_.lpCharData[i].lpSkinMesh;
    return m->AnimeType == PLAY_ONCE_BACK;
  }

  TestBattle b_;
  HWND window_ = nullptr;
};

// The kind goes into EffectNo, which lets tests tell fired cues apart by slot, and PosType[0] and
// PosType[1] give the anchors of the effect's two points.
EfectPoint MakeCue(int frame, int from, int to, bool flinch, const char* sound, int kind = 0) {
  EfectPoint c;
  c.FrameNo = frame;
  c.EffectNo = kind;
  c.PosType[0] = from;
  c.PosType[1] = to;
  c.UsePos = D3DXVECTOR2(640.0f, 768.0f);
  c.UseSize = D3DXVECTOR2(128.0f, 128.0f);
  c.Animeflg = flinch;
  CopyDataField(c.SoundName, sizeof c.SoundName, sound);
  return c;
}

}  // namespace

TEST_F(Cues, TargetAnchoredCueFiresOncePerTargetWithItsSoundAndFlinch) {
  SetCues({MakeCue(22, POS_TARGET_CENTER, POS_TARGET_CENTER, true, "WAV/hit.wav")});
  b_.UpdateStartAction(b_.lpCharData, 0, &b_.Atk, 22);
  // Units 1 and 2 are targets, so a target-anchored cue yields two effects and two sounds, and
  // bystander 3 is untouched.
  EXPECT_EQ(Effects(), 2);
  EXPECT_EQ(Sounds(), 2);
  EXPECT_TRUE(Flinched(1));
  EXPECT_TRUE(Flinched(2));
  EXPECT_FALSE(Flinched(0));
  EXPECT_FALSE(Flinched(3));
  // At the target's centre: its feet plus the model's sphere centre.
  const D3DXVECTOR3 centre = b_.lpCharData[1].Pos + b_.lpCharData[1].lpSkinMesh->SphereCenter;
  EXPECT_EQ(b_.Effect.lpEffect[0]->First, centre);
}

struct ActorCueCase {
  const char* label;
  bool flinch;
  const char* sound;
  int sounds;
};
void PrintTo(const ActorCueCase& c, std::ostream* os) { *os << c.label; }

class ActorCue : public Cues, public ::testing::WithParamInterface<ActorCueCase> {};

TEST_P(ActorCue, FiresOnceAndMakesEveryTargetFlinchWhenAsked) {
  const ActorCueCase& c = GetParam();
  // An actor-to-action cue fires once however many targets there are, yet its flinch flag still
  // reaches every target.
  SetCues({MakeCue(5, POS_ACTOR, POS_ACTION, c.flinch, c.sound, 40)});
  b_.UpdateStartAction(b_.lpCharData, 0, &b_.Atk, 5);
  ASSERT_EQ(Effects(), 1);
  EXPECT_EQ(Sounds(), c.sounds);
  EXPECT_EQ(Flinched(1), c.flinch);
  EXPECT_EQ(Flinched(2), c.flinch);
  EXPECT_FALSE(Flinched(3));
  EXPECT_EQ(b_.Effect.lpEffect[0]->First, b_.lpCharData[0].Pos);
  EXPECT_EQ(b_.Effect.lpEffect[0]->Second, b_.Atk.ActionPos);
}

INSTANTIATE_TEST_SUITE_P(Cases, ActorCue,
                         ::testing::Values(ActorCueCase{"FlinchAndSound", true, "WAV/slash.wav", 1},
                                           ActorCueCase{"SoundOnly", false, "WAV/slash.wav", 1},
                                           ActorCueCase{"ZeroIsSilence", true, "0", 0},
                                           ActorCueCase{"LeadingZeroIsSilence", false, "0WAV/hit.wav", 0}),
                         [](const ::testing::TestParamInfo<ActorCueCase>& info) {
                           return std::string(info.param.label);
                         });

TEST_F(Cues, OnlyTheCuesOfTheReportedFrameFireInFileOrder) {
  SetCues({MakeCue(3, POS_ACTOR, POS_ACTOR, false, "0", 0), MakeCue(4, POS_ACTOR, POS_ACTOR, false, "0", 1),
           MakeCue(3, POS_ACTION, POS_ACTION, false, "0", 2)});
  // No cue has frame 2, so nothing fires.
  b_.UpdateStartAction(b_.lpCharData, 0, &b_.Atk, 2);
  EXPECT_EQ(Effects(), 0);
  b_.UpdateStartAction(b_.lpCharData, 0, &b_.Atk, 3);
  // At frame 3 the first and third cues fire in list order; the frame 4 cue is skipped.
  ASSERT_EQ(Effects(), 2);
  EXPECT_EQ(b_.Effect.lpEffect[0]->EffectNo, 0u);
  EXPECT_EQ(b_.Effect.lpEffect[1]->EffectNo, 2u);
}

TEST_F(Cues, NoListFiresNothing) {
  b_.UpdateStartAction(b_.lpCharData, 0, &b_.Atk, 0);
  EXPECT_EQ(Effects(), 0);
  EXPECT_EQ(Sounds(), 0);
}

TEST_F(Cues, AnUnknownAnchorKeepsThePointOfTheEarlierCueOfTheSameCall) {
  // Anchor 9 matches none of the known anchors, so the second effect keeps the point from the
  // first cue, ActionPos.
  SetCues({MakeCue(1, POS_ACTION, POS_ACTION, false, "0"), MakeCue(1, 9, 9, false, "0")});
  b_.UpdateStartAction(b_.lpCharData, 0, &b_.Atk, 1);
  ASSERT_EQ(Effects(), 2);
  EXPECT_EQ(b_.Effect.lpEffect[1]->First, b_.Atk.ActionPos);
}
