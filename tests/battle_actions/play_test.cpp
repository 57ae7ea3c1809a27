// One whole normal attack in a battle built from the game's own files: aimed, played with its cues at the
// frames the data names, resolved when the animation ends, and closed by the damage display.
#include <gtest/gtest.h>

#include "battle/action_data.h"
#include "battle/battle.h"
#include "tests/support/direct_battle.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "skinmesh/skinmesh.h"

namespace {

class Play : public DirectBattle {
 protected:
  void SetUp() override {
    DirectBattle::SetUp();
    b_ = StartBattle({1, 0, 0, 0}, MODE_NORMAL);
  }
  int BusyEffects() const {
    int n = 0;
    for (EFFECT* e : b_->Effect.lpEffect) n += e != nullptr;
    return n;
  }
  Battle* b_ = nullptr;
};

}  // namespace

TEST_F(Play, NormalAttackFiresItsCuesOnTheirFramesAndResolvesWhenTheAnimationEnds) {
  Battle& b = *b_;
  CHARDATA_2& hero = b.lpCharData[0];
  CHARDATA_2& slime = b.lpCharData[1];
  // The slime just ahead of the hero, who faces it.
  hero.Rot = 0;
  slime.Pos = hero.Pos + D3DXVECTOR3(0.0f, 0.0f, 3.5f);
  b.UpdateGroundRei(&slime.Pos);
  b.ActionChar = 0;
  b.Phase = PHASE_TARGET;
  ASSERT_TRUE(b.InitSkildataLoad(&hero));
  int command[4] = {2, 1, 0, 0};
  b.InitAtack(&b.Atk, &hero, command);
  b.UpdateTargetSelect(&b.Atk, &hero);
  b.CollectTargets();
  ASSERT_NE(slime.State & ST_TARGET, 0);
  ASSERT_NE(b.Atk.lpEffectPoint, nullptr);
  const int firstCue = b.Atk.lpEffectPoint[0].FrameNo;
  int flinchCue = -1;
  for (int i = 0; i < b.Atk.EffectPointNum; ++i)
    if (b.Atk.lpEffectPoint[i].Animeflg) flinchCue = b.Atk.lpEffectPoint[i].FrameNo;
  ASSERT_GT(flinchCue, firstCue);

  hero.State |= ST_ACTING;
  hero.lpSkinMesh->SelectAnimetion(b.Atk.AnimeNo, PLAY_ONCE_BACK);
  b.Phase = PHASE_ACTION;
  const int16_t hpBefore = slime.HP;
  int update = 0;
  while (b.Phase == PHASE_ACTION && update < 200) {
    ++update;
    b.GameUpdateProc();
    // A cue of frame f fires on update f + 1.
    if (update <= firstCue) {
      EXPECT_EQ(BusyEffects(), 0) << update;
    } else if (update == firstCue + 1) {
      EXPECT_GE(BusyEffects(), 1);
    }
    if (update == flinchCue) {
      EXPECT_EQ(slime.lpSkinMesh->AnimeType, static_cast<DWORD>(PLAY_LOOP));
    } else if (update == flinchCue + 1) {
      EXPECT_EQ(slime.lpSkinMesh->AnimeType, static_cast<DWORD>(PLAY_ONCE_BACK));
    }
  }
  EXPECT_EQ(update, 50);  // the attack set's length in updates
  EXPECT_EQ(b.Phase, PHASE_DAMAGE);
  EXPECT_EQ(b.Atk.lpEffectPoint, nullptr);
  EXPECT_EQ(hero.State & (ST_ACTING | ST_ACTED), ST_ACTED);
  EXPECT_EQ(slime.HP, hpBefore - ActionAmount(hero, slime, b.Atk));

  D3DXMATRIX view, proj;
  D3DXMatrixIdentity(&view);
  D3DXMatrixIdentity(&proj);
  int frames = 0;
  while (b.Phase == PHASE_DAMAGE && frames < 200) {
    ++frames;
    b.RenderDamege(b.lpCharData, &b.Atk, b.ActionChar, &view, &proj);
  }
  EXPECT_EQ(frames, kDamageDisplayFrames);
  EXPECT_EQ(b.Phase, PHASE_COMMAND);
  EXPECT_EQ(slime.LiveFlg, 1);
}
