// A whole battle on the null device driven by the mouse and keys through its frames: from the opening to the
// end of the heroes' turn, with the window not at the screen's origin.
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "battle/run_state.h"
#include "tests/support/direct_battle.h"
#include "tests/support/scripted_input.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"

namespace {

class BattleInput : public DirectBattle {
 protected:
  void SetUp() override {
    DirectBattle::SetUp();
    b = StartBattle({1, 1, 0, 0}, MODE_NORMAL);
  }

  void Frame() { RunFrame(); }
  void Tap(int vk) { input.Tap(vk); }
  void ClickAt(int x, int y, int vk = VK_LBUTTON) { input.ClickAt(x, y, vk); }

  ScriptedInput input{[] { RunFrame(); }};
  Battle* b = nullptr;
};

TEST_F(BattleInput, FromTheOpeningThroughTheMenusToTheEndOfTheHeroesTurn) {
  ASSERT_EQ(b->Phase, PHASE_START);
  Frame();
  Tap(VK_LBUTTON);
  ASSERT_EQ(b->Phase, PHASE_SELECT);
  EXPECT_EQ(b->Fov, 60);
  EXPECT_EQ(RenderStartCounters.Cnt, 0);

  // The ground cursor starts on the first hero, which the selection picks at once.
  Frame();
  EXPECT_EQ(b->ActionChar, 0);
  EXPECT_EQ(b->lpCharData[0].State & ST_HOVER, ST_HOVER);
  Tap(VK_LBUTTON);
  ASSERT_EQ(b->Phase, PHASE_COMMAND);

  // 攻撃, then a cancel that puts the hero back as it stood.
  const D3DXVECTOR3 pos = b->lpCharData[0].Pos;
  const int rot = b->lpCharData[0].Rot;
  ClickAt(450, 340);
  ASSERT_EQ(b->Phase, PHASE_TARGET);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 440);  // the window's centre
  EXPECT_EQ(p.y, 320);
  ScriptedInput::Place(440 + 50, 320);
  Frame();
  EXPECT_EQ(b->lpCharData[0].Rot, rot + 10 > 359 ? 0 : rot + 10);
  ClickAt(100, 100, VK_RBUTTON);
  ASSERT_EQ(b->Phase, PHASE_COMMAND);
  EXPECT_EQ(b->lpCharData[0].Pos, pos);
  EXPECT_EQ(b->lpCharData[0].Rot, rot);
  EXPECT_EQ(b->lpSkill, nullptr);

  ClickAt(100, 100, VK_RBUTTON);
  ASSERT_EQ(b->Phase, PHASE_SELECT);
  Tap('T');
  ASSERT_EQ(b->Phase, PHASE_TURN_MENU);
  ClickAt(700, 50);  // ターン終了
  EXPECT_EQ(b->Phase, PHASE_ENEMY);
  EXPECT_TRUE(b->TarnFlg);
  EXPECT_EQ(b->TarnCount, 1);
  EXPECT_EQ(b->CutInNo, CUTIN_ENEMY);
  EXPECT_EQ(b->ActionChar, -1);
  for (int i = 0; i < b->CharNum; ++i) EXPECT_EQ(b->lpCharData[i].State, 0) << i;
}

}  // namespace
