// The battle scene on the null device with the game's own data: the roster, the set-up, the order of one
// frame, the field's draw list and the end of a battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/run_state.h"
#include "tests/support/direct_battle.h"
#include "tests/support/hostile_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_data.h"
#include "platform/audio/audio.h"
#include "platform/audio/mci.h"
#include "platform/core/clock.h"
#include "platform/core/memory.h"
#include "platform/core/text.h"
#include "skinmesh/skinmesh.h"
#include "tests/support/recording_device.h"
#include "tests/support/scripted_input.h"

// The scenes the battle hands over to, replaced here by ones that record how they were asked for.
struct HandOver {
  int calls = 0;
  std::string kind;
  uint64_t presents = 0;  // frames shown when the successor was built
  int16_t tarn = 0, loss = 0, stage = 0, mode = 0;
  int damage = 0;
};
HandOver g_handOver;

class Successor : public BaseScene {
 public:
  int RunScene() override { return 0; }
};

SceneTable RecordingScenes() {
  SceneTable table;
  table.result = [](CApp*, int16_t Tarn, int Damage, int16_t Loss, int16_t stage, int16_t mode) -> BaseScene* {
    g_handOver = HandOver{g_handOver.calls + 1, "result", lpD3DDevice->FrameCount(), Tarn, Loss, stage, mode, Damage};
    return new Successor;
  };
  table.title = [](CApp*) -> BaseScene* {
    g_handOver = HandOver{g_handOver.calls + 1, "title", lpD3DDevice->FrameCount()};
    return new Successor;
  };
  return table;
}

namespace {

class BattleFrame : public DirectBattle {
 protected:
  Device* MakeDevice() override { return new RecordingDevice; }
  void SetUp() override {
    g_handOver = HandOver{};
    DirectBattle::SetUp();
    Scenes = RecordingScenes();
  }

  Battle* Start(std::array<BYTE, 4> charaS, int mode) { return StartBattle(charaS, mode); }

  // The battle starts with the cursor on the first hero, which the selection would pick as soon as the
  // opening ends; tests that look at the plain field camera move it to open ground first.
  static void CursorAwayFromUnits(Battle* b) {
    b->CursorPos = D3DXVECTOR3(100.0f, 0.0f, 80.0f);
    for (int i = 0; i < b->CharNum; ++i) {
      D3DXVECTOR3 d = b->lpCharData[i].Pos - b->CursorPos;
      ASSERT_GT(D3DXVec3Length(&d), 3.0f) << "unit " << i << " stands at the test's open ground";
    }
  }

  // One frame through the program's loop, with the left button as given.
  void Frame(bool leftDown = false) {
    ScriptedInput::Set(VK_LBUTTON, leftDown);
    RunFrame();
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
void PrintTo(const RosterCase& c, std::ostream* os) { *os << c.label; }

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
  AsRecorder(lpD3DDevice).onDraw = [&](const DrawEvent&) {
    if (!first) return;
    first = false;
    FirstDraw f;
    f.presents = lpD3DDevice->FrameCount();
    f.inScene = lpD3DDevice->InScene();
    f.animeTime = ControllerTime(b);
    f.cameraPos = b->CameraPos;
    lpD3DDevice->GetTransform(D3DTS_VIEW, &f.view);
    seen.push_back(f);
  };
  std::vector<double> after;
  // Two frames of the opening, then a left click, whose release ends the opening.
  for (bool left : {false, true, false}) {
    first = true;
    if (!left && !seen.empty()) CursorAwayFromUnits(b);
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

TEST_F(BattleFrame, LightFallsAlongTheCameraOrTheActorsOwnView) {
  Battle* b = Start({1, 0, 0, 0}, MODE_NORMAL);
  Frame();
  D3DLIGHT9 light;
  BOOL on = FALSE;
  lpD3DDevice->GetLight(0, &light);
  lpD3DDevice->GetLightEnable(0, &on);
  EXPECT_TRUE(on);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.Diffuse.r, 1.0f);
  EXPECT_EQ(light.Diffuse.a, 0.0f);
  // Yaw 200 and pitch 40 at the start: downward along the horizontal view.
  EXPECT_NEAR(light.Direction.x, std::cos(40 * 0.017453292f) * std::sin(200 * 0.017453292f), 1e-5f);
  EXPECT_EQ(light.Direction.y, -1.0f);
  EXPECT_NEAR(light.Direction.z, std::cos(40 * 0.017453292f) * std::cos(200 * 0.017453292f), 1e-5f);

  // In the action camera the light follows the actor's tracked frame, without its position.
  b->ActionChar = 0;
  b->Camera = CAMERA_ACTION;
  const SkinMesh* actor = b->lpCharData[0].lpSkinMesh;
  const D3DXMATRIX tracked = actor->TrackMatB;  // from the last drawing, which the light comes before
  Frame();
  lpD3DDevice->GetLight(0, &light);
  const D3DXVECTOR3 back(0, 0, -1);
  D3DXVECTOR3 r;
  D3DXVec3TransformNormal(&r, &back, &tracked);
  EXPECT_NEAR(light.Direction.x, -r.x, 1e-5f);
  EXPECT_EQ(light.Direction.y, -1.0f);
  EXPECT_NEAR(light.Direction.z, -r.z, 1e-5f);
}

// The field's draw list in one frame, as runs of equal tags.
struct TagRun {
  std::string tag;
  int draws = 0;
  UINT triangles = 0;
  bool lit = false;
  const Texture* texture = nullptr;
};

TEST_F(BattleFrame, FieldIsDrawnInItsFixedOrder) {
  Battle* b = Start({1, 1, 1, 1}, MODE_NORMAL);
  std::vector<TagRun> runs;
  bool mixedLighting = false;
  AsRecorder(lpD3DDevice).onDraw = [&](const DrawEvent& e) {
    const std::string tag = e.tag ? e.tag : "";
    if (runs.empty() || runs.back().tag != tag) runs.push_back(TagRun{tag, 0, 0, e.lighting, e.texture});
    TagRun& r = runs.back();
    if (r.lit != e.lighting) mixedLighting = true;
    if (tag == "ground" || tag == "wall") {
      EXPECT_EQ(e.texture, r.texture);
    }
    ++r.draws;
    r.triangles += e.primitives;
  };
  Frame();
  Frame(true);
  CursorAwayFromUnits(b);
  runs.clear();
  Frame(false);  // the click: the selection phase shows the ground pointer
  ASSERT_EQ(b->Phase, PHASE_SELECT);
  EXPECT_FALSE(mixedLighting);

  const bool models = b->MoriMesh.lpMesh && b->TreeMesh.lpMesh && b->PointMesh.lpMesh;
  std::vector<std::string> order;
  for (const TagRun& r : runs) order.push_back(r.tag);
  if (models) {
    // The field in its fixed order, the opaque backdrop behind the opaque ground and walls (the depth test
    // gives the same picture and spares shading what the field covers); after it only the 2D overlays of the
    // phase (panel, indicator, help).
    const std::vector<std::string> field{"ground", "wall", "backdrop", "pointer", "unit", "tree"};
    ASSERT_GE(order.size(), field.size());
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + field.size()), field);
    for (size_t i = field.size(); i < order.size(); ++i) {
      EXPECT_TRUE(order[i] == "overlay" || order[i] == "help") << order[i];
    }
  } else {
    EXPECT_NE(std::find(order.begin(), order.end(), "ground"), order.end());
  }
  for (const TagRun& r : runs) {
    SCOPED_TRACE(r.tag);
    // Two triangles for each of the 20 x 20 cells, and for each of the 80 wall pieces.
    if (r.tag == "ground") {
      EXPECT_EQ(r.triangles, 800u);
      EXPECT_EQ(r.texture, b->lpGroundTex);
    }
    if (r.tag == "wall") {
      EXPECT_EQ(r.triangles, 160u);
      EXPECT_EQ(r.texture, b->lpWallTex);
    }
    if (r.tag == "tree") {
      EXPECT_EQ(r.draws % b->TreeNum, 0);
    }
    // Lit: the pointer and the trees; unlit: the backdrop, the ground and walls, and the units.
    EXPECT_EQ(r.lit, r.tag == "pointer" || r.tag == "tree");
  }
}

TEST_F(BattleFrame, PointerSpinsTwoDegreesPerFrameAcrossBattlesAndRisesOverThePickedUnit) {
  Battle* b = Start({1, 0, 0, 0}, MODE_EASY);
  b->Phase = PHASE_SELECT;
  b->Camera = CAMERA_CURSOR;
  b->ActionChar = 0;
  if (!b->PointMesh.lpMesh) GTEST_SKIP() << "XFILE/Point.x was not generated";
  // Level ground, so that the lift depends on the distance across the ground alone, wherever the data put
  // the hero.
  for (auto& row : b->Height)
    for (float& h : row) h = 1.0f;
  b->UpdateGroundRei(&b->lpCharData[0].Pos);
  const float r = b->lpCharData[0].lpSkinMesh->SphereRadius;
  D3DXMATRIX world;
  AsRecorder(lpD3DDevice).onDraw = [&](const DrawEvent& e) {
    if (e.tag && std::string(e.tag) == "pointer") world = e.world;
  };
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

  // A second battle in the same run continues the spin where the first left it.
  b->GameEnd();
  delete b;
  b = Start({0, 1, 0, 0}, MODE_HARD);
  b->Phase = PHASE_SELECT;
  b->Camera = CAMERA_CURSOR;
  Frame();
  const float angle = std::atan2(-world.m[0][2], world.m[0][0]) * 57.29578f;
  EXPECT_NEAR(std::remainder(angle - lastAngle, 360.0f), 2.0f, 1e-3f);
}

struct WalkCase {
  const char* label;
  float dx;        // destination east of the walker
  float usedLeft;  // allowance left before the step
  int phase;
  int16_t camera;
  int shown;  // change of the cursor's display count
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.label; }

class WalkEnd : public BattleFrame, public ::testing::WithParamInterface<WalkCase> {};

// A leg that ends goes back to choosing a destination; used-up movement goes back to the menu, and wins.
TEST_P(WalkEnd, PhaseAndCameraFollowTheWalkersFlags) {
  const WalkCase& c = GetParam();
  Battle* b = Start({1, 0, 0, 0}, MODE_EASY);
  CHARDATA_2& hero = b->lpCharData[0];
  hero.MoveUse = hero.MOVE - c.usedLeft;
  b->Phase = PHASE_MOVING;
  b->ActionChar = 0;
  b->SavePos = hero.Pos;
  b->CursorPos = hero.Pos + D3DXVECTOR3(c.dx, 0.0f, 0.0f);
  SetCursorPos(5, 5);
  const int before = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  Frame();
  EXPECT_EQ(b->Phase, c.phase);
  EXPECT_EQ(b->Camera, c.camera);
  EXPECT_EQ(ShowCursor(TRUE) - 1 - before, c.shown);
  ShowCursor(FALSE);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, c.shown ? WinX : 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkEnd,
    ::testing::Values(WalkCase{"LegEnds", 0.2f, 10.0f, PHASE_MOVE_SELECT, CAMERA_TO_CURSOR, 0},
                      WalkCase{"AllowanceUsedUp", 20.0f, 0.0f, PHASE_COMMAND, CAMERA_TO_ACTOR, 1},
                      WalkCase{"BothInOneStep", 0.2f, 0.1f, PHASE_COMMAND, CAMERA_TO_ACTOR, 1},
                      WalkCase{"StillWalking", 20.0f, 10.0f, PHASE_MOVING, CAMERA_START, 0}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.label); });

// Draws the field alone, as the frame would between its camera and its Present.
void DrawOnly(Battle* b) {
  D3DXMATRIX view = D3DXMATRIX::Identity(), proj = D3DXMATRIX::Identity();
  D3DXVECTOR3 look;
  lpD3DDevice->BeginScene();
  b->GameRenderProc(&view, &proj, &look);
  lpD3DDevice->EndScene();
}

struct SignCase {
  int16_t atkType;
  ColorF target;  // r, g, b, a
};
void PrintTo(const SignCase& c, std::ostream* os) {
  *os << (c.atkType == ATK_PHYSICAL ? "physical" : c.atkType == ATK_MAGIC ? "magic" : "heal");
}

class Signs : public BattleFrame, public ::testing::WithParamInterface<SignCase> {};

TEST_P(Signs, TargetsAndCandidatesOverTheirHeadsAndTheAreaFromBothSides) {
  Battle* b = Start({1, 1, 0, 0}, MODE_EASY);
  if (!b->CursorMesh.lpMesh) GTEST_SKIP() << "XFILE/Cursor.x was not generated";
  b->Phase = PHASE_TARGET;
  b->ActionChar = 0;
  b->Atk.AtkType = GetParam().atkType;
  b->Atk.AreaQuadNum = 30;  // more than the area holds
  b->lpCharData[2].State = ST_TARGET;
  b->lpCharData[3].State = ST_CANDIDATE;
  b->lpCharData[4].State = ST_TARGET | ST_CANDIDATE;
  const float r = b->lpCharData[0].lpSkinMesh->SphereRadius;
  std::vector<DrawEvent> signs;
  int areaDraws = 0;
  AsRecorder(lpD3DDevice).onDraw = [&](const DrawEvent& e) {
    const std::string tag = e.tag ? e.tag : "";
    if (tag == "sign") signs.push_back(e);
    if (tag == "area") {
      ++areaDraws;
      EXPECT_EQ(e.cull, D3DCULL_NONE);
      EXPECT_FALSE(e.lighting);
      EXPECT_EQ(e.texture, nullptr);
    }
  };
  DrawOnly(b);
  EXPECT_EQ(areaDraws, 12);
  DWORD cull = 0;
  lpD3DDevice->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, D3DCULL_CCW);

  const DWORD subsets = b->CursorMesh.NumMaterials;
  ASSERT_EQ(signs.size(), 3 * subsets);
  const struct {
    int unit;
    ColorF colour;
  } expected[] = {{2, GetParam().target}, {3, ColorF(1, 1, 1, 0.4f)}, {4, GetParam().target}};
  for (size_t k = 0; k < 3; ++k) {
    const DrawEvent& e = signs[k * subsets];
    SCOPED_TRACE(expected[k].unit);
    const D3DXVECTOR3 at = b->lpCharData[expected[k].unit].Pos;
    EXPECT_EQ(e.world.m[3][0], at.x);
    EXPECT_EQ(e.world.m[3][1], at.y + 2.0f * r);  // the actor's radius, whoever is below
    EXPECT_EQ(e.world.m[3][2], at.z);
    EXPECT_TRUE(e.lighting);
    EXPECT_EQ(e.material.Diffuse.r, expected[k].colour.r);
    EXPECT_EQ(e.material.Diffuse.g, expected[k].colour.g);
    EXPECT_EQ(e.material.Diffuse.b, expected[k].colour.b);
    EXPECT_EQ(e.material.Diffuse.a, expected[k].colour.a);
  }
}

INSTANTIATE_TEST_SUITE_P(ByActionType, Signs,
                         ::testing::Values(SignCase{ATK_HEAL, ColorF(0, 1, 0, 1)},
                                           SignCase{ATK_PHYSICAL, ColorF(1, 0, 0, 1)},
                                           SignCase{ATK_MAGIC, ColorF(1, 0, 0, 1)}));

TEST_F(BattleFrame, MoveRingOpensToTheAllowanceLeftAndStartsAgainAfterTheMenu) {
  Battle* b = Start({1, 0, 0, 0}, MODE_EASY);
  if (!b->MoveMesh.lpMesh) GTEST_SKIP() << "XFILE/move.x was not generated";
  CHARDATA_2& hero = b->lpCharData[0];
  hero.MoveUse = hero.MOVE - 5.0f;
  b->ActionChar = 0;
  b->CursorPos = hero.Pos + D3DXVECTOR3(3.0f, 0.7f, 0.0f);
  D3DXMATRIX world;
  bool drawn = false;
  AsRecorder(lpD3DDevice).onDraw = [&](const DrawEvent& e) {
    if (e.tag && std::string(e.tag) == "move") {
      world = e.world;
      drawn = true;
    }
  };
  auto radius = [&] { return std::sqrt(world.m[0][0] * world.m[0][0] + world.m[0][2] * world.m[0][2]); };
  b->Phase = PHASE_COMMAND;
  DrawOnly(b);
  EXPECT_FALSE(drawn);
  b->Phase = PHASE_MOVE_SELECT;
  for (float expected : {2.0f, 4.0f, 5.0f, 5.0f}) {
    DrawOnly(b);
    EXPECT_NEAR(radius(), expected, 1e-5f);
  }
  EXPECT_EQ(world.m[3][0], hero.Pos.x);
  EXPECT_EQ(world.m[3][1], b->CursorPos.y + 1.0f);
  EXPECT_EQ(world.m[3][2], hero.Pos.z);
  hero.MoveUse = hero.MOVE - 1.0f;  // shrinks at once
  DrawOnly(b);
  EXPECT_NEAR(radius(), 1.0f, 1e-5f);
  b->Phase = PHASE_MOVING;
  DrawOnly(b);
  b->Phase = PHASE_MOVE_SELECT;
  DrawOnly(b);
  EXPECT_NEAR(radius(), 1.0f, 1e-5f);  // from 0 again, capped by what is left
}

TEST_F(BattleFrame, SelectionRingPulsesFromHalfAndOvershootsBothWays) {
  Battle* b = Start({1, 0, 0, 0}, MODE_EASY);
  if (!b->SelectMesh.lpMesh) GTEST_SKIP() << "XFILE/select.x was not generated";
  b->ActionChar = 0;
  std::vector<float> alphas;
  AsRecorder(lpD3DDevice).onDraw = [&](const DrawEvent& e) {
    if (e.tag && std::string(e.tag) == "select") alphas.push_back(e.material.Diffuse.a);
  };
  b->Phase = PHASE_SELECT;
  b->Camera = CAMERA_CURSOR;  // not gliding to a unit: no ring, the pulse starts over
  DrawOnly(b);
  ASSERT_TRUE(alphas.empty());
  b->Phase = PHASE_COMMAND;
  const size_t subsets = b->SelectMesh.NumMaterials;
  for (int n = 0; n < 100; ++n) DrawOnly(b);
  ASSERT_EQ(alphas.size(), 100 * subsets);
  EXPECT_EQ(alphas[0], 0.5f + 0.02f);
  float top = 0.0f, bottom = 1.0f;
  for (float a : alphas) {
    top = std::max(top, a);
    bottom = std::min(bottom, a);
  }
  EXPECT_NEAR(top, 0.82f, 1e-4f);
  EXPECT_LT(bottom, 0.0f);
  EXPECT_GT(bottom, -0.02f);
  // The colour stays in the model's material.
  EXPECT_EQ(b->SelectMesh.lpMaterials[0].Diffuse.a, alphas.back());
}

TEST_F(BattleFrame, QuitEndsTheBattleAfterThePresentOfThatFrame) {
  Battle* b = Start({1, 1, 0, 0}, MODE_HARD);
  const unsigned long givenBack = FreedMemoryGivenBackCount();
  Frame();
  const uint64_t draws = lpD3DDevice->DrawCallCount();
  App.QuitFlag = 1;
  b->NextScene = NEXT_RESULT;  // quit wins over a hand-over in the same frame
  Frame();
  EXPECT_EQ(lpD3DDevice->FrameCount(), 2u);
  EXPECT_GT(lpD3DDevice->DrawCallCount(), draws);
  EXPECT_EQ(App.EndFlag, 1);
  App.lpScene = nullptr;  // the battle deleted itself; anything it kept would be reported as a leak
  EXPECT_EQ(g_handOver.calls, 0);
  // What the battle freed went back to the system, once, at its end.
  EXPECT_EQ(static_cast<RecordingDevice*>(lpD3DDevice)->releases, 1);
  EXPECT_EQ(FreedMemoryGivenBackCount(), givenBack + 1);
  // The music was stopped and closed.
  EXPECT_NE(mciSendStringA("play Heaven", nullptr, 0, nullptr), MCI_OK);
}

struct HandOverCase {
  int next;
  const char* kind;
};
void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.kind; }

class HandsOver : public BattleFrame, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HandsOver, AfterThePresentWithTheOutcomeOfThatMoment) {
  Battle* b = Start({1, 0, 1, 0}, MODE_HARD);
  const unsigned long givenBack = FreedMemoryGivenBackCount();
  Frame();
  b->TarnCount = 6;
  b->Damage = 321;
  b->Loss = 1;
  b->NextScene = GetParam().next;
  Frame();
  ASSERT_EQ(g_handOver.calls, 1);
  EXPECT_EQ(g_handOver.kind, GetParam().kind);
  EXPECT_EQ(g_handOver.presents, 2u);
  if (GetParam().next == NEXT_RESULT) {
    EXPECT_EQ(g_handOver.tarn, 6);
    EXPECT_EQ(g_handOver.damage, 321);
    EXPECT_EQ(g_handOver.loss, 1);
    EXPECT_EQ(g_handOver.stage, 0);
    EXPECT_EQ(g_handOver.mode, MODE_HARD);
  }
  ASSERT_NE(App.lpScene, nullptr);
  EXPECT_NE(dynamic_cast<Successor*>(App.lpScene), nullptr);
  EXPECT_EQ(App.EndFlag, 0);
  delete App.lpScene;  // the battle released itself
  App.lpScene = nullptr;
  EXPECT_NE(mciSendStringA("play Heaven", nullptr, 0, nullptr), MCI_OK);
  EXPECT_EQ(static_cast<RecordingDevice*>(lpD3DDevice)->releases, 1);
  EXPECT_EQ(FreedMemoryGivenBackCount(), givenBack + 1);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, HandsOver,
                         ::testing::Values(HandOverCase{NEXT_RESULT, "result"}, HandOverCase{NEXT_TITLE, "title"}));

// The data files a battle is built from, removed or damaged as a careless copy or a failing disk would, or
// replaced by a named pipe.
enum class Damage { Removed, Emptied, CutInHalf, RandomBytes, Piped };

void DamageFile(const std::string& path, Damage how) {
  if (how == Damage::Removed || how == Damage::Piped) {
    std::remove(path.c_str());
    if (how == Damage::Piped) {
      ASSERT_TRUE(MakeSpecialFile(SpecialFile::Pipe, path));
    }
    return;
  }
  std::string bytes = TempDataDir::Read(path);
  if (how == Damage::Emptied) {
    bytes.clear();
  } else if (how == Damage::CutInHalf) {
    bytes.resize(bytes.size() / 2);
  } else {
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = static_cast<char>(x & 0xFF);
    }
  }
  TempDataDir::Write(path, bytes);
}

// Starts a normal battle with every hero on the data as it stands and runs its first frame: either the
// battle plays, or it is refused with the "ERROR" box and the program ends with status 1, torn down.
class DataCheck : public BattleFrame {
 protected:
  struct Outcome {
    bool playable = false;
    std::vector<std::string> lines;  // everything the failure log said
    std::string Text() const {
      std::string all;
      for (const std::string& line : lines) all += line + "\n";
      return all;
    }
    // The lines that name `path`, as the log quotes it.
    std::vector<std::string> Naming(const std::string& path) const {
      std::vector<std::string> named;
      for (const std::string& line : lines)
        if (line.find("\"" + path + "\"") != std::string::npos) named.push_back(line);
      return named;
    }
  };

  Outcome StartAndRefuseOrPlay() {
    LogCapture log;
    Start({1, 1, 1, 1}, MODE_NORMAL);
    Frame();
    MSG m;
    int quitCode = -1;
    while (PeekMessageA(&m))
      if (!GetMessageA(&m)) quitCode = static_cast<int>(m.wParam);
    Outcome out;
    out.lines = log.Lines();
    out.playable = App.lpScene != nullptr;
    if (out.playable) {
      EXPECT_EQ(lpD3DDevice->FrameCount(), 1u);
      EXPECT_EQ(quitCode, -1);
      EXPECT_EQ(log.Count({"kaldo: ERROR: "}), 0u) << out.Text();
      return out;
    }
    // Nothing was shown and nothing is left: the battle tore itself down (the leak check sees the rest).
    EXPECT_EQ(lpD3DDevice->FrameCount(), 0u);
    EXPECT_EQ(quitCode, 1);
    EXPECT_EQ(log.Count({"kaldo: ERROR: ", SjisToUtf8("必要なファイルが見つかりません。ゲームは終了します")}), 1u)
        << out.Text();
    EXPECT_NE(mciSendStringA("play Heaven", nullptr, 0, nullptr), MCI_OK);
    return out;
  }
};

struct DataFileCase {
  const char* path;
  Damage how;
  bool playable;       // the harmless cases: a flat field, a battle without effects
  const char* reason;  // what the one line that names the file says after the name
};

// What the failure log calls each file.
std::string WhatItHolds(const std::string& path) {
  if (path == "DATA/chardata000.data") return "unit records";
  if (path == "DATA/skillList.data") return "skill tables";
  if (path == "DATA/atk.data") return "attack areas";
  if (path == "DATA/mdata.data") return "map";
  return "effect cues";
}
const char* const kDamageNames[] = {"Removed", "Emptied", "CutInHalf", "RandomBytes", "Piped"};

std::string DataFileCaseName(const ::testing::TestParamInfo<DataFileCase>& info) {
  std::string name = info.param.path + 5;  // without "DATA/"
  name = name.substr(0, name.find('.'));
  return name + "_" + kDamageNames[static_cast<int>(info.param.how)];
}
void PrintTo(const DataFileCase& c, std::ostream* os) { *os << DataFileCaseName({c, 0}); }

class DataFiles : public DataCheck, public ::testing::WithParamInterface<DataFileCase> {};

// However the file fails, the log says so in one line that names it and says why, once, and says nothing
// else but the box.
TEST_P(DataFiles, AMissingUnitSkillOrAreaEndsTheProgramWithAMessageAndStatus1) {
  TempDataDir dir;
  DamageFile(GetParam().path, GetParam().how);
  const Outcome out = StartAndRefuseOrPlay();
  EXPECT_EQ(out.playable, GetParam().playable);
  const std::string path = GetParam().path;
  const std::string line =
      std::string("kaldo: ") + WhatItHolds(path) + " \"" + path + "\": " + SjisToUtf8(GetParam().reason);
  EXPECT_EQ(out.Naming(path), std::vector<std::string>{line}) << out.Text();
  EXPECT_EQ(out.lines.size(), GetParam().playable ? 1u : 2u) << out.Text();
}

INSTANTIATE_TEST_SUITE_P(
    DamagedData, DataFiles,
    ::testing::Values(
        DataFileCase{"DATA/chardata000.data", Damage::Removed, false, "cannot open: No such file or directory"},
        DataFileCase{"DATA/chardata000.data", Damage::Emptied, false, "no unit \"ガルデン\""},
        DataFileCase{"DATA/chardata000.data", Damage::CutInHalf, false, "no unit \"桃スライム\""},
        DataFileCase{"DATA/chardata000.data", Damage::RandomBytes, false, "no unit \"ガルデン\""},
        DataFileCase{"DATA/chardata000.data", Damage::Piped, false, "not a regular file (a named pipe)"},
        DataFileCase{"DATA/skillList.data", Damage::Removed, false, "cannot open: No such file or directory"},
        DataFileCase{"DATA/skillList.data", Damage::Emptied, false, "no skills for \"ガルデン\""},
        DataFileCase{"DATA/skillList.data", Damage::CutInHalf, false, "the skills of \"ノエラ\" cannot be read whole"},
        DataFileCase{"DATA/skillList.data", Damage::RandomBytes, false, "no skills for \"ガルデン\""},
        DataFileCase{"DATA/skillList.data", Damage::Piped, false, "not a regular file (a named pipe)"},
        DataFileCase{"DATA/atk.data", Damage::Removed, false, "cannot open: No such file or directory"},
        DataFileCase{"DATA/atk.data", Damage::Emptied, false,
                     "the area \"slash\": it occurs nowhere (for the skill \"攻撃\" of \"ガルデン\")"},
        DataFileCase{"DATA/atk.data", Damage::CutInHalf, false,
                     "the area \"aura\": corner 2 x of quad 4 cannot be read (for the skill \"ヒールオール\" of \"エルミナ\")"},
        DataFileCase{"DATA/atk.data", Damage::RandomBytes, false,
                     "the area \"slash\": it occurs nowhere (for the skill \"攻撃\" of \"ガルデン\")"},
        DataFileCase{"DATA/atk.data", Damage::Piped, false, "not a regular file (a named pipe)"},
        DataFileCase{"DATA/mdata.data", Damage::Removed, true,
                     "cannot open: No such file or directory; the field is flat, without trees"},
        DataFileCase{"DATA/mdata.data", Damage::Emptied, true, "is empty; the field is flat, without trees"},
        DataFileCase{"DATA/mdata.data", Damage::CutInHalf, false, "the map: height at x 60, z 120 cannot be read"},
        DataFileCase{"DATA/mdata.data", Damage::RandomBytes, false, "the map: the cell count along z cannot be read"},
        DataFileCase{"DATA/mdata.data", Damage::Piped, true,
                     "not a regular file (a named pipe); the field is flat, without trees"},
        DataFileCase{"DATA/effect.data", Damage::Removed, true,
                     "cannot open: No such file or directory; the actions show no effects"},
        DataFileCase{"DATA/effect.data", Damage::Emptied, true, "is empty; the actions show no effects"},
        DataFileCase{"DATA/effect.data", Damage::CutInHalf, false,
                     "the cues of \"サンダー\" of \"ノエラ\": the count is 4 but 1 cues can be read"},
        DataFileCase{"DATA/effect.data", Damage::Piped, true,
                     "not a regular file (a named pipe); the actions show no effects"}),
    DataFileCaseName);

// Cues are looked up only when an action fires: a skill without any is played without effects, and the
// start says so once.
TEST_F(DataCheck, ASkillWithoutCuesIsPlayedWithoutEffectsAndSaidOnce) {
  TempDataDir dir;
  std::string bytes = TempDataDir::Read("DATA/effect.data");
  const size_t at = bytes.find("回転斬り\n");
  ASSERT_NE(at, std::string::npos);
  TempDataDir::Write("DATA/effect.data", bytes.replace(at, std::strlen("回転斬り"), "回転"));
  const Outcome out = StartAndRefuseOrPlay();
  EXPECT_TRUE(out.playable);
  ASSERT_EQ(out.lines.size(), 1u) << out.Text();
  EXPECT_EQ(out.lines[0], "kaldo: effect cues \"DATA/effect.data\": no cues for the skill \"" + SjisToUtf8("回転斬り") +
                              "\" of \"" + SjisToUtf8("ガルデン") + "\": its action shows no effects");
}

// A unit model that cannot play what its unit does: gone, empty, damaged, or a sound mesh without the
// animation sets the battle plays. Each is refused at the start as a missing data file is, in one line
// that names the model and what it lacks.
enum class ModelDamage { Removed, Emptied, CutInHalf, WithoutAnimations, WithoutSkillSets };

struct ModelCase {
  const char* name;
  ModelDamage how;
  std::vector<std::string> said;  // parts of the one line naming the model
};
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class BrokenUnitModels : public DataCheck, public ::testing::WithParamInterface<ModelCase> {
 protected:
  // The data folder's models are the build's: this one is replaced in a folder of links of its own.
  static void DamageModel(const std::string& model, ModelDamage how) {
    namespace fs = std::filesystem;
    fs::remove("XFILE");
    fs::create_directory("XFILE");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(KALDO_DATA_DIR) / "XFILE"))
      if (e.path().filename() != fs::path(model).filename()) fs::create_symlink(e.path(), fs::path("XFILE") / e.path().filename());
    if (how == ModelDamage::Removed) return;
    std::string bytes = TempDataDir::Read((fs::path(KALDO_DATA_DIR) / model).string());
    ASSERT_FALSE(bytes.empty());
    const size_t stand = bytes.find("AnimationSet Stand {"), skill = bytes.find("AnimationSet Skill0 {");
    ASSERT_NE(stand, std::string::npos);
    ASSERT_NE(skill, std::string::npos);
    switch (how) {
      case ModelDamage::Emptied: bytes.clear(); break;
      case ModelDamage::CutInHalf: bytes.resize(bytes.size() / 2); break;
      case ModelDamage::WithoutAnimations: bytes.resize(stand); break;
      case ModelDamage::WithoutSkillSets: bytes.resize(skill); break;
      case ModelDamage::Removed: break;
    }
    TempDataDir::Write(model, bytes);
  }
};

TEST_P(BrokenUnitModels, ThatCannotPlayAreRefusedAsAMissingFileIsWithOneLineNamingWhatIsMissing) {
  const ModelCase& c = GetParam();
  const std::string model = "XFILE/slime_green.x";  // the green slime's: no skill, one special skill
  TempDataDir dir;
  DamageModel(model, c.how);
  const Outcome out = StartAndRefuseOrPlay();
  EXPECT_FALSE(out.playable);
  const std::vector<std::string> named = out.Naming(model);
  ASSERT_EQ(named.size(), 1u) << out.Text();
  EXPECT_EQ(named[0].rfind("kaldo: model \"" + model + "\": ", 0), 0u) << named[0];
  for (const std::string& part : c.said) EXPECT_NE(named[0].find(part), std::string::npos) << named[0];
  EXPECT_EQ(out.lines.size(), 2u) << out.Text();
}

INSTANTIATE_TEST_SUITE_P(
    DamagedModels, BrokenUnitModels,
    ::testing::Values(ModelCase{"Removed", ModelDamage::Removed, {"cannot open"}},
                      ModelCase{"Emptied", ModelDamage::Emptied, {}},
                      ModelCase{"CutInHalf", ModelDamage::CutInHalf, {}},
                      ModelCase{"WithoutAnimations", ModelDamage::WithoutAnimations,
                                {"holds no animation sets; its unit plays sets 0 to 5"}},
                      ModelCase{"WithoutSkillSets", ModelDamage::WithoutSkillSets,
                                {"lacks animation set 5 (special skill 1); its unit plays sets 0 to 5"}}),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

// One number of the shipped data replaced by one the battle cannot work with.
struct BadNumberCase {
  const char* name;
  const char* path;
  const char* from;  // the first occurrence in the file is replaced
  const char* to;
  std::vector<const char*> said;  // parts of the one line that names the file
};

void PrintTo(const BadNumberCase& c, std::ostream* os) { *os << c.name; }

class BadNumbers : public DataCheck, public ::testing::WithParamInterface<BadNumberCase> {};

TEST_P(BadNumbers, AreRefusedAsAMissingFileIsWithOneLineNamingFileRecordAndField) {
  const BadNumberCase& c = GetParam();
  TempDataDir dir;
  std::string bytes = TempDataDir::Read(c.path);
  const size_t at = bytes.find(c.from);
  ASSERT_NE(at, std::string::npos) << "the shipped data changed: " << SjisToUtf8(c.from);
  TempDataDir::Write(c.path, bytes.replace(at, std::strlen(c.from), c.to));
  const Outcome out = StartAndRefuseOrPlay();
  EXPECT_FALSE(out.playable);
  const std::vector<std::string> named = out.Naming(c.path);
  ASSERT_EQ(named.size(), 1u) << out.Text();
  for (const char* part : c.said) EXPECT_NE(named[0].find(SjisToUtf8(part)), std::string::npos) << named[0];
  EXPECT_EQ(out.lines.size(), 2u) << out.Text();
}

INSTANTIATE_TEST_SUITE_P(
    DamagedData, BadNumbers,
    ::testing::Values(
        BadNumberCase{"HeroHeadingNear2To31", "DATA/chardata000.data", "0,96.0,0.0,66.0,0,",
                      "0,96.0,0.0,66.0,2147483600,",
                      {"unit records", "\"ガルデン\"", "Rot 2147483600 is outside -360..360"}},
        BadNumberCase{"HeroFarOffTheField", "DATA/chardata000.data", "0,82.0,0.0,58.0,", "0,82.0,0.0,-5000.0,",
                      {"\"ミオ\"", "z -5000 is outside 0..200"}},
        BadNumberCase{"HeroWalkingForever", "DATA/chardata000.data", "14.0,3,0,1.0,", "1e39,3,0,1.0,",
                      {"\"ガルデン\"", "MOVE inf"}},
        BadNumberCase{"SkillPowerBeyondFloat", "DATA/skillList.data", "1.0,0, slash", "1e39,0, slash",
                      {"skill tables", "\"攻撃\" of \"ガルデン\"", "Power inf"}},
        BadNumberCase{"SkillOfAnUnknownKind", "DATA/skillList.data", "slash 1.4,0,0,1,0,", "slash 1.4,7,0,1,0,",
                      {"\"攻撃\" of \"ガルデン\"", "AtkType 7 is outside 0..2"}},
        BadNumberCase{"AreaReachBeyondFloat", "DATA/atk.data", "4,6,3.0,", "4,6,1e39,",
                      {"attack areas", "\"slash\"", "reach inf", "\"攻撃\" of \"ガルデン\""}},
        BadNumberCase{"AreaQuadCountOfInt32Max", "DATA/atk.data", "4,6,3.0,", "2147483647,6,3.0,",
                      {"\"slash\"", "quad count 2147483647 is outside 1..12"}},
        BadNumberCase{"AreaQuadsMoreThanTheSectionHolds", "DATA/atk.data", "4,6,3.0,", "5,6,3.0,",
                      {"\"slash\"", "corner 1 x of quad 5 cannot be read"}},
        BadNumberCase{"AreaCornerBeyondFloat", "DATA/atk.data", "4,6,3.0,\n-2.0,", "4,6,3.0,\n1e39,",
                      {"\"slash\"", "corner 1 x of quad 1 inf"}},
        BadNumberCase{"CueCountBeyondTheCues", "DATA/effect.data", "2,\n18,", "99,\n18,",
                      {"effect cues", "\"攻撃\" of \"ガルデン\"", "the count is 99 but 2"}},
        BadNumberCase{"CueAnchorUnknown", "DATA/effect.data", "18,0,5,5,", "18,0,9,5,",
                      {"\"攻撃\" of \"ガルデン\"", "from of cue 1 9 is outside 0..5"}},
        BadNumberCase{"CueCellBeyondFloat", "DATA/effect.data", "18,0,5,5,0,0,", "18,0,5,5,0,1e39,",
                      {"\"攻撃\" of \"ガルデン\"", "cell x of cue 1 inf"}},
        BadNumberCase{"MapHeightBeyondFloat", "DATA/mdata.data", "20 20\n1.2,", "20 20\n1e39,",
                      {"map", "height at x 0, z 0 inf"}},
        BadNumberCase{"MapWiderThanTheField", "DATA/mdata.data", "20 20", "20 21",
                      {"cell count along x 21 is outside 0..20"}},
        BadNumberCase{"MapCountsNotAtTheStart", "DATA/mdata.data", "20 20", "x20 20",
                      {"the cell count along z cannot be read"}},
        BadNumberCase{"TreeCountOfInt32Max", "DATA/mdata.data", "\n14\n", "\n2147483647\n",
                      {"tree count 2147483647 is outside 0..18"}},
        BadNumberCase{"TreeFarOffTheField", "DATA/mdata.data", "28.0,2.900,28.0,", "2800.0,2.900,28.0,",
                      {"x of tree 1 2800 is outside 0..200"}}),
    [](const ::testing::TestParamInfo<BadNumberCase>& info) { return std::string(info.param.name); });

}  // namespace
