// A whole enemies' turn in a battle built from the game's own data, run frame by frame through the
// application on the null device.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "battle/battle.h"
#include "tests/support/direct_battle.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "platform/core/refcount.h"
#include "skinmesh/skinmesh.h"

namespace {

class EnemyBattle : public DirectBattle {
 protected:
  EnemyBattle() { window_ = RECT{0, 0, 800, 600}; }

  // The heroes have just ended their turn; the first slime stands a short walk behind the first hero. Runs
  // frames until the heroes' turn begins again (at most 3000) and gives the phases passed through.
  std::vector<int> RunEnemyTurnWithASlimeBehindTheHero(Battle* b, int* frames) {
    CHARDATA_2& hero = b->lpCharData[0];
    CHARDATA_2& slime = b->lpCharData[1];
    slime.Pos = D3DXVECTOR3(hero.Pos.x, 0.0f, hero.Pos.z - 10.0f);
    b->UpdateGroundRei(&slime.Pos);
    b->Phase = PHASE_ENEMY;
    b->TarnFlg = true;
    b->TarnCount = 1;
    b->Camera = CAMERA_CURSOR;
    std::vector<int> phases = {b->Phase};
    for (*frames = 0; b->Phase != PHASE_SELECT && *frames < 3000; ++*frames) {
      RunFrame();
      if (phases.back() != b->Phase) phases.push_back(b->Phase);
    }
    return phases;
  }
};

TEST_F(EnemyBattle, SlimeCloseBehindTheHeroStrikesTheOthersPassAndTheHeroesTurnBegins) {
  Battle* b = StartBattle({1, 0, 0, 0}, MODE_EASY);
  ASSERT_EQ(b->CharNum, 5);
  CHARDATA_2& hero = b->lpCharData[0];
  CHARDATA_2& slime = b->lpCharData[1];
  int frames = 0;
  const std::vector<int> phases = RunEnemyTurnWithASlimeBehindTheHero(b, &frames);
  ASSERT_EQ(b->Phase, PHASE_SELECT) << frames;
  const std::vector<int> expected = {PHASE_ENEMY, PHASE_ACTION, PHASE_DAMAGE, PHASE_ENEMY, PHASE_SELECT};
  EXPECT_EQ(phases, expected);
  EXPECT_LT(hero.HP, hero.MaxHP);
  EXPECT_EQ(b->Damage, hero.MaxHP - hero.HP);
  EXPECT_EQ(b->CutInNo, CUTIN_PLAYER);
  EXPECT_EQ(b->TarnCount, 2);
  EXPECT_FALSE(b->TarnFlg);
  EXPECT_EQ(b->CursorPos, hero.Pos);
  EXPECT_EQ(b->lpSkill, nullptr);
  // It faces the hero it struck.
  EXPECT_EQ(slime.Rot, 0);
}

// A model that lost its sets after the start's check (the check cannot see what happens to a model later):
// the slime's action is still one that ends, so its turn, and the enemies', end as they would.
enum class LostSets { AllOfThem, AllButStandWalkHitDown };
const char* LostSetsName(LostSets which) {
  return which == LostSets::AllOfThem ? "NoController" : "OnlyStandWalkHitDown";
}
void PrintTo(LostSets which, std::ostream* os) { *os << LostSetsName(which); }

class EnemyWithoutItsSets : public EnemyBattle, public ::testing::WithParamInterface<LostSets> {
 protected:
  static void TakeSets(SkinMesh* model, LostSets which) {
    AnimationController* fewer = nullptr;
    if (which == LostSets::AllButStandWalkHitDown) {
      std::vector<AnimationSet*> kept;
      for (UINT i = 0; i < ANIM_ATTACK; ++i) {
        AnimationSet* set = nullptr;
        ASSERT_EQ(model->pAnimeController->GetAnimationSet(i, &set), S_OK);
        kept.push_back(set);
      }
      fewer = new AnimationController(kept);
      for (AnimationSet* set : kept) set->Release();
    }
    model->pAnimeController->Release();
    model->pAnimeController = fewer;
    model->SelectAnimetion(ANIM_STAND, PLAY_LOOP);
  }
};

TEST_P(EnemyWithoutItsSets, StillStrikesAndTheHeroesTurnBegins) {
  Battle* b = StartBattle({1, 0, 0, 0}, MODE_EASY);
  ASSERT_FALSE(b->DataMissing);
  CHARDATA_2& hero = b->lpCharData[0];
  TakeSets(b->lpCharData[1].lpSkinMesh, GetParam());
  int frames = 0;
  const std::vector<int> phases = RunEnemyTurnWithASlimeBehindTheHero(b, &frames);
  ASSERT_EQ(b->Phase, PHASE_SELECT) << "still in phase " << b->Phase << " after " << frames << " frames";
  // The action is one of no length: it starts and ends within the update that chose it.
  const std::vector<int> expected = {PHASE_ENEMY, PHASE_DAMAGE, PHASE_ENEMY, PHASE_SELECT};
  EXPECT_EQ(phases, expected);
  EXPECT_LT(hero.HP, hero.MaxHP);
  EXPECT_EQ(b->CutInNo, CUTIN_PLAYER);
}

INSTANTIATE_TEST_SUITE_P(Models, EnemyWithoutItsSets,
                         ::testing::Values(LostSets::AllOfThem, LostSets::AllButStandWalkHitDown),
                         [](const ::testing::TestParamInfo<LostSets>& info) { return LostSetsName(info.param); });

}  // namespace
