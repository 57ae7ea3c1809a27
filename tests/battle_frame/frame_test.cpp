// The battle scene on the null device with the game's own data: the roster, the set-up, the order of one
// frame, the field's draw list and the end of a battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "platform/audio/audio.h"
#include "platform/audio/mci.h"
#include "platform/core/clock.h"
#include "skinmesh/skinmesh.h"

namespace {

class BattleFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ClockUseVirtual(true, 0);
    AudioSetBackend(AudioBackend::Null);
    host_input::Reset();
    lpD3DDevice = CreateNullDevice();
    lpD3DDevice->SetPacing(false);
    SetStartupDeviceState(lpD3DDevice);
    App = CApp();
    Wrc = RECT{40, 20, 840, 620};
  }
  void TearDown() override {
    if (App.lpScene) {
      static_cast<Battle*>(App.lpScene)->GameEnd();
      delete App.lpScene;
    }
    App = CApp();
    SafeRelease(lpD3DDevice);
    AudioPump();
    MSG m;
    while (PeekMessageA(&m)) GetMessageA(&m);
    AudioSetBackend(AudioBackend::Auto);
    ClockUseVirtual(false);
  }

  Battle* Start(std::array<BYTE, 4> charaS, int mode) {
    App.lpScene = StartBattleDirectly(&App, charaS.data(), 0, mode);
    return static_cast<Battle*>(App.lpScene);
  }

  // One frame through the application, with the left button as given.
  void Frame(bool leftDown = false) {
    host_input::SetKey(VK_LBUTTON, leftDown);
    App.Run();
  }
};

struct RosterCase {
  const char* label;
  std::array<BYTE, 4> charaS;
  int mode;
  int16_t storedMode;
  std::vector<std::string> keys;   // roster keys in unit order
  std::vector<std::string> names;  // names after loading
};

const std::vector<std::string> kEasyKeys = {"弱緑スライム", "弱桃スライム", "弱青スライム", "弱黄スライム"};
const std::vector<std::string> kNormalKeys = {"緑スライム", "桃スライム", "青スライム", "黄スライム", "赤スライム"};
const std::vector<std::string> kHardKeys = {"強緑スライム", "強桃スライム", "強青スライム", "強黄スライム",
                                            "強赤スライム"};
const std::vector<std::string> kPlain = kNormalKeys;

std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string>& b, size_t bCount) {
  a.insert(a.end(), b.begin(), b.begin() + static_cast<long>(bCount));
  return a;
}

class Roster : public BattleFrame, public ::testing::WithParamInterface<RosterCase> {};

TEST_P(Roster, HeroesInSettingsOrderThenTheSlimesOfTheDifficulty) {
  const RosterCase& c = GetParam();
  Battle* b = Start(c.charaS, c.mode);
  EXPECT_EQ(b->mode, c.storedMode);
  ASSERT_EQ(b->CharNum, static_cast<int>(c.names.size()));
  const int heroes = b->CharNum - (c.storedMode == MODE_EASY ? 4 : 5);
  for (int i = 0; i < b->CharNum; ++i) {
    const CHARDATA_2& u = b->lpCharData[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(std::string(u.Name), c.names[i]);
    EXPECT_EQ(u.EnemyFlg, i < heroes ? 0 : 1);
    // The record was read by the roster key: the difficulty's own figures.
    DataReader reader;
    ASSERT_TRUE(reader.Open(kCharDataPath));
    CHARDATA_2 expected;
    char model[kModelPathSize] = {};
    ASSERT_TRUE(ReadCharRecord(reader, c.keys[i], &expected, model));
    EXPECT_EQ(u.MaxHP, expected.MaxHP);
    EXPECT_EQ(u.AT, expected.AT);
    EXPECT_EQ(u.HP, u.MaxHP);
    EXPECT_EQ(u.LiveFlg, 1);
    ASSERT_NE(u.lpSkinMesh, nullptr);
    // Every unit stands on the ground.
    EXPECT_EQ(u.Pos.y, GroundHeight(b->Height, u.Pos.x, u.Pos.z));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Roster,
    ::testing::Values(
        RosterCase{"OneHeroOnEasy", {1, 0, 0, 0}, 0, 0, Cat({"ガルデン"}, kEasyKeys, 4), Cat({"ガルデン"}, kPlain, 4)},
        RosterCase{"AllFourOnHard",
                   {1, 1, 1, 1},
                   2,
                   2,
                   Cat({"ガルデン", "ミオ", "エルミナ", "ノエラ"}, kHardKeys, 5),
                   Cat({"ガルデン", "ミオ", "エルミナ", "ノエラ"}, kPlain, 5)},
        RosterCase{"FirstAndThirdOnNormal", {1, 0, 1, 0}, 1, 1, Cat({"ガルデン", "エルミナ"}, kNormalKeys, 5),
                   Cat({"ガルデン", "エルミナ"}, kPlain, 5)},
        RosterCase{"ATwoDoesNotTakePart", {2, 1, 0, 1}, 1, 1, Cat({"ミオ", "ノエラ"}, kNormalKeys, 5),
                   Cat({"ミオ", "ノエラ"}, kPlain, 5)},
        RosterCase{"DifficultyAboveTheRangeIsHard", {0, 1, 0, 0}, 7, 2, Cat({"ミオ"}, kHardKeys, 5),
                   Cat({"ミオ"}, kPlain, 5)},
        RosterCase{"DifficultyBelowTheRangeIsEasy", {0, 0, 0, 1}, -3, 0, Cat({"ノエラ"}, kEasyKeys, 4),
                   Cat({"ノエラ"}, kPlain, 4)}),
    [](const ::testing::TestParamInfo<RosterCase>& info) { return std::string(info.param.label); });

TEST_F(BattleFrame, SetUpStartsTheOpeningAtTheFirstHero) {
  const int shown = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  Battle* b = Start({0, 0, 1, 1}, MODE_NORMAL);
  EXPECT_EQ(b->Phase, PHASE_START);
  EXPECT_EQ(b->Camera, CAMERA_START);
  EXPECT_EQ(b->NextScene, NEXT_NONE);
  EXPECT_EQ(b->ActionChar, -1);
  EXPECT_EQ(b->CursorPos, b->lpCharData[0].Pos);
  EXPECT_EQ(b->SavePos, b->lpCharData[0].Pos);
  for (const TLVERTEX& v : b->Atk.AreaVtx) ASSERT_EQ(v.Color, 0xFFFFFFFFu);
  // The mouse is parked at the window centre and hidden.
  EXPECT_EQ(WinX, 440);
  EXPECT_EQ(WinY, 320);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 440);
  EXPECT_EQ(p.y, 320);
  EXPECT_EQ(ShowCursor(TRUE), shown);  // one lower than before the battle
  ShowCursor(FALSE);
}

// How far the first unit's animation has run.
double ControllerTime(const Battle* b) {
  const SkinMesh* m = b->lpCharData[0].lpSkinMesh;
  return m->pAnimeController ? m->pAnimeController->GetTime() : 0.0;
}

// What the first draw of a frame saw.
struct FirstDraw {
  uint64_t presents;
  bool inScene;
  double animeTime;
  D3DXVECTOR3 cameraPos;
  D3DXMATRIX view;
};

TEST_F(BattleFrame, EachFrameUpdatesThenPlacesTheCameraThenDraws) {
  Battle* b = Start({1, 1, 1, 1}, MODE_NORMAL);
  std::vector<FirstDraw> seen;
  bool first = true;
  lpD3DDevice->SetDrawObserver([&](const DrawEvent&) {
    if (!first) return;
    first = false;
    FirstDraw f;
    f.presents = lpD3DDevice->FrameCount();
    f.inScene = lpD3DDevice->InScene();
    f.animeTime = ControllerTime(b);
    f.cameraPos = b->CameraPos;
    lpD3DDevice->GetTransform(D3DTS_VIEW, &f.view);
    seen.push_back(f);
  });
  std::vector<double> after;
  // Two frames of the opening, then a left click, whose release ends the opening.
  for (bool left : {false, true, false}) {
    first = true;
    Frame(left);
    after.push_back(ControllerTime(b));
  }
  ASSERT_EQ(seen.size(), 3u);
  if (!b->lpCharData[0].lpSkinMesh->pAnimeController) GTEST_SKIP() << "the unit models were not generated";
  for (size_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(seen[n].presents, n);  // drawn before this frame's Present
    EXPECT_TRUE(seen[n].inScene);
    // This frame's animation step came before the drawing, and nothing moved after it.
    EXPECT_EQ(seen[n].animeTime, after[n]);
    if (n > 0) {
      EXPECT_GT(seen[n].animeTime, after[n - 1]);
    }
  }
  EXPECT_EQ(lpD3DDevice->FrameCount(), 3u);

  // The click's update set the field camera, and the camera of that same frame already circles the cursor.
  ASSERT_EQ(b->Phase, PHASE_SELECT);
  const D3DXVECTOR3 look = b->CursorPos;
  EXPECT_EQ(look.y, GroundHeight(b->Height, look.x, look.z));
  const D3DXVECTOR3 eye = seen[2].cameraPos;
  EXPECT_NEAR(eye.x, look.x, 1e-4f);
  EXPECT_NEAR(eye.y, look.y + 5.0f + 15.0f, 1e-3f);  // RotX 30 at distance 30
  EXPECT_NEAR(eye.z, look.z - 25.980762f, 1e-3f);
  D3DXMATRIX view;
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &look, &up);
  EXPECT_EQ(seen[2].view, view);
}

// The field's draw list in one frame, as runs of equal tags.
struct TagRun {
  std::string tag;
  int draws = 0;
  bool lit = false;
  const Texture* texture = nullptr;
};

TEST_F(BattleFrame, FieldIsDrawnInItsFixedOrder) {
  Battle* b = Start({1, 1, 1, 1}, MODE_NORMAL);
  std::vector<TagRun> runs;
  bool mixedLighting = false;
  lpD3DDevice->SetDrawObserver([&](const DrawEvent& e) {
    const std::string tag = e.tag ? e.tag : "";
    if (runs.empty() || runs.back().tag != tag) runs.push_back(TagRun{tag, 0, e.lighting, e.texture});
    TagRun& r = runs.back();
    if (r.lit != e.lighting) mixedLighting = true;
    if (tag == "ground" || tag == "wall") {
      EXPECT_EQ(e.texture, r.texture);
    }
    ++r.draws;
  });
  Frame();
  Frame(true);
  runs.clear();
  Frame(false);  // the click: the selection phase shows the ground pointer
  ASSERT_EQ(b->Phase, PHASE_SELECT);
  EXPECT_FALSE(mixedLighting);

  const bool models = b->MoriMesh.lpMesh && b->TreeMesh.lpMesh && b->PointMesh.lpMesh;
  std::vector<std::string> order;
  for (const TagRun& r : runs) order.push_back(r.tag);
  if (models) {
    EXPECT_EQ(order, (std::vector<std::string>{"backdrop", "ground", "wall", "pointer", "unit", "tree"}));
  } else {
    EXPECT_NE(std::find(order.begin(), order.end(), "ground"), order.end());
  }
  for (const TagRun& r : runs) {
    SCOPED_TRACE(r.tag);
    if (r.tag == "ground") {
      EXPECT_EQ(r.draws, 400);
      EXPECT_EQ(r.texture, b->lpGroundTex);
    }
    if (r.tag == "wall") {
      EXPECT_EQ(r.draws, 80);
      EXPECT_EQ(r.texture, b->lpWallTex);
    }
    if (r.tag == "tree") {
      EXPECT_EQ(r.draws % b->TreeNum, 0);
    }
    // Lit: the pointer and the trees; unlit: the backdrop, the ground and walls, and the units.
    EXPECT_EQ(r.lit, r.tag == "pointer" || r.tag == "tree");
  }
}

TEST_F(BattleFrame, PointerSpinsTwoDegreesPerFrameAndRisesOverThePickedUnit) {
  Battle* b = Start({1, 0, 0, 0}, MODE_EASY);
  b->Phase = PHASE_SELECT;
  b->Camera = CAMERA_CURSOR;
  b->ActionChar = 0;
  if (!b->PointMesh.lpMesh) GTEST_SKIP() << "XFILE/Point.x was not generated";
  const float r = b->lpCharData[0].lpSkinMesh->SphereRadius;
  D3DXMATRIX world;
  lpD3DDevice->SetDrawObserver([&](const DrawEvent& e) {
    if (e.tag && std::string(e.tag) == "pointer") world = e.world;
  });
  struct Lift {
    float dx, h;
  };
  float lastAngle = 0.0f;
  int frame = 0;
  for (Lift c : {Lift{0.0f, 2.0f * r}, Lift{1.5f, r}, Lift{3.0f, 0.0f}, Lift{5.0f, 0.0f}}) {
    SCOPED_TRACE(c.dx);
    b->CursorPos = b->lpCharData[0].Pos + D3DXVECTOR3(c.dx, 0.0f, 0.0f);
    Frame();
    const float ground = GroundHeight(b->Height, b->CursorPos.x, b->CursorPos.z);
    EXPECT_NEAR(world.m[3][1], ground + c.h, 1e-5f);
    EXPECT_EQ(world.m[3][0], b->CursorPos.x);
    const float angle = std::atan2(-world.m[0][2], world.m[0][0]) * 57.29578f;
    if (frame++ > 0) {
      EXPECT_NEAR(std::remainder(angle - lastAngle, 360.0f), 2.0f, 1e-3f);
    }
    lastAngle = angle;
  }
}

TEST_F(BattleFrame, QuitEndsTheBattleAfterThePresentOfThatFrame) {
  Battle* b = Start({1, 1, 0, 0}, MODE_HARD);
  Frame();
  const uint64_t draws = lpD3DDevice->DrawCallCount();
  App.QuitFlag = 1;
  b->NextScene = NEXT_RESULT;  // quit wins over a hand-over in the same frame
  Frame();
  EXPECT_EQ(lpD3DDevice->FrameCount(), 2u);
  EXPECT_GT(lpD3DDevice->DrawCallCount(), draws);
  EXPECT_EQ(App.EndFlag, 1);
  App.lpScene = nullptr;  // the battle deleted itself; anything it kept would be reported as a leak
  // The music was stopped and closed.
  EXPECT_NE(mciSendStringA("play Heaven", nullptr, 0, nullptr), MCI_OK);
}

}  // namespace
