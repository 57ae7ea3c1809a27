// The application object's frame, the window procedure and the start-up device state, without a window.
// How each real scene hands over and ends is tested with the scenes themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/scene_table.h"

namespace {

// Counts the frames it is given; nothing else.
class CountingScene : public BaseScene {
 public:
  int RunScene() override { return ++frames; }
  int frames = 0;
};

// CApp::Run is the loop's one frame: the scene current at the call, whichever that is now (a scene hands
// over by replacing App.lpScene); the flags are the scenes' and the window procedure's alone.
TEST(SceneProtocol, RunGivesOneFrameToTheSceneCurrentAtTheCall) {
  App = CApp();
  App.Run();  // no scene yet: nothing to run
  CountingScene first, second;
  App.lpScene = &first;
  App.Run();
  App.Run();
  App.lpScene = &second;
  App.Run();
  EXPECT_EQ(first.frames, 2);
  EXPECT_EQ(second.frames, 1);
  EXPECT_EQ(App.QuitFlag, 0);
  EXPECT_EQ(App.EndFlag, 0);
  App = CApp();
}

// A successor is built through the table the program filled; an entry left empty stops the program with a
// message instead of letting it end with status 0 as if the player had quit.
struct MissingEntryCase {
  const char* name;
  BaseScene* (*create)(CApp*);
};
void PrintTo(const MissingEntryCase& c, std::ostream* os) { *os << c.name; }

class SceneTableMissing : public ::testing::TestWithParam<MissingEntryCase> {};

TEST_P(SceneTableMissing, AnEmptyEntryStopsTheProgramLoudly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Scenes = SceneTable();
  EXPECT_DEATH(GetParam().create(&App), std::string("no constructor for the ") + GetParam().name + " scene");
}

INSTANTIATE_TEST_SUITE_P(Table, SceneTableMissing,
                         ::testing::Values(MissingEntryCase{"first", &CreateFirstScene},
                                           MissingEntryCase{"title", &CreateTitleScene},
                                           MissingEntryCase{"battle",
                                                            [](CApp* app) {
                                                              const BYTE heroes[4] = {1, 0, 0, 1};
                                                              return CreateBattleScene(app, heroes, 0, 2);
                                                            }},
                                           MissingEntryCase{"result",
                                                            [](CApp* app) {
                                                              return CreateResultScene(app, 1, 2, 3, 0, 1);
                                                            }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A scene that only says which entry built it.
class NamedScene : public BaseScene {
 public:
  explicit NamedScene(std::string name) : name(std::move(name)) {}
  int RunScene() override { return 0; }
  std::string name;
};

TEST(SceneTable, FilledEntriesBuildTheSuccessorWithTheOutcome) {
  Scenes = SceneTable();
  std::vector<int> seen;
  Scenes.result = [&](CApp*, int16_t Tarn, int Damage, int16_t Loss, int16_t stage, int16_t mode) -> BaseScene* {
    seen = {Tarn, Loss, stage, mode, Damage};
    return new NamedScene("result");
  };
  Scenes.title = [](CApp*) -> BaseScene* { return new NamedScene("title"); };
  Scenes.first = [](CApp*) -> BaseScene* { return new NamedScene("first"); };
  std::vector<int> sortie;
  Scenes.battle = [&](CApp*, const BYTE charaS[4], int stage, int mode) -> BaseScene* {
    sortie = {charaS[0], charaS[1], charaS[2], charaS[3], stage, mode};
    return new NamedScene("battle");
  };
  const BYTE heroes[4] = {0, 1, 1, 0};
  std::vector<std::string> built;
  for (BaseScene* scene : {CreateFirstScene(&App), CreateTitleScene(&App), CreateResultScene(&App, 7, 120, 1, 0, 2),
                           CreateBattleScene(&App, heroes, 0, 2)}) {
    built.push_back(static_cast<NamedScene*>(scene)->name);
    delete scene;
  }
  Scenes = SceneTable();
  EXPECT_EQ(built, (std::vector<std::string>{"first", "title", "result", "battle"}));
  EXPECT_EQ(seen, (std::vector<int>{7, 1, 0, 2, 120}));
  EXPECT_EQ(sortie, (std::vector<int>{0, 1, 1, 0, 0, 2}));
}

// Ends the program in its given frame, as a scene that released itself for the player's quit.
class EndingScene : public BaseScene {
 public:
  explicit EndingScene(int endAt) : endAt(endAt) {}
  int RunScene() override {
    if (++frames == endAt) App.EndFlag = 1;
    return 0;
  }
  int endAt;
  int frames = 0;
};

// One pass of the program's loop takes one queued message, or when none waits gives the scene one frame; the
// program ends at a quit message with its code, or after the frame in which the scene ended it, with 0.
TEST(GameLoop, OnePassTakesOneQueuedMessageOrElseGivesTheSceneOneFrame) {
  App = CApp();
  EndingScene scene(2);
  App.lpScene = &scene;
  PostMessageA(nullptr, WM_SIZE, 0, 0);
  PostQuitMessage(3);
  struct Expected {
    bool frame, end;
    int exitCode, frames;
  };
  const Expected passes[] = {{false, false, 0, 0}, {false, true, 3, 0}, {true, false, 0, 1}, {true, true, 0, 2}};
  for (const Expected& e : passes) {
    const LoopPass pass = RunLoopPass();
    const int n = static_cast<int>(&e - passes);
    EXPECT_EQ(pass.frame, e.frame) << "pass " << n;
    EXPECT_EQ(pass.end, e.end) << "pass " << n;
    EXPECT_EQ(pass.exitCode, e.exitCode) << "pass " << n;
    EXPECT_EQ(scene.frames, e.frames) << "pass " << n;
  }
  App = CApp();
}

// The start builds the first scene through the table on the device in place and takes the back buffer; the
// end lets go of the device objects, so that nothing outlives the run.
TEST(GameLoop, StartBuildsTheFirstSceneAndEndLetsGoOfTheDeviceObjects) {
  App = CApp();
  Scenes = SceneTable();
  Scenes.first = [](CApp*) -> BaseScene* { return new NamedScene("first"); };
  lpD3DDevice = CreateNullDevice();
  StartGame();
  ASSERT_NE(App.lpScene, nullptr);
  EXPECT_EQ(static_cast<NamedScene*>(App.lpScene)->name, "first");
  EXPECT_NE(lpBackbuffer, nullptr);
  delete App.lpScene;
  EndGame();
  EXPECT_EQ(lpBackbuffer, nullptr);
  EXPECT_EQ(lpD3DDevice, nullptr);
  Scenes = SceneTable();
  App = CApp();
}

// The first scene's preparation runs once when the program asks for it, and nothing happens without one.
TEST(SceneTable, PreparingTheFirstSceneRunsItsEntryOnly) {
  Scenes = SceneTable();
  PrepareFirstScene();
  int prepared = 0;
  Scenes.prepareFirst = [&] { ++prepared; };
  Scenes.first = [](CApp*) -> BaseScene* { return new NamedScene("first"); };
  PrepareFirstScene();
  EXPECT_EQ(prepared, 1);
  delete CreateFirstScene(&App);
  EXPECT_EQ(prepared, 1);
  Scenes = SceneTable();
}

struct MessageCase {
  UINT msg;
  WPARAM wParam;
  int quit;
};
void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << (c.msg == WM_CLOSE ? "close" : c.msg == WM_KEYDOWN ? "key " : "size");
  if (c.msg == WM_KEYDOWN) *os << c.wParam;
}

class WindowProcedure : public ::testing::TestWithParam<MessageCase> {};

TEST_P(WindowProcedure, OnlyCloseAndEscapeAskToQuit) {
  App = CApp();
  const MessageCase& c = GetParam();
  EXPECT_EQ(WndFunc(nullptr, c.msg, c.wParam, 0), 0);
  EXPECT_EQ(App.QuitFlag, c.quit);
  App = CApp();
}

INSTANTIATE_TEST_SUITE_P(Table, WindowProcedure,
                         ::testing::Values(MessageCase{WM_CLOSE, 0, 1}, MessageCase{WM_KEYDOWN, VK_ESCAPE, 1},
                                           MessageCase{WM_KEYDOWN, 'T', 0}, MessageCase{WM_KEYDOWN, VK_SPACE, 0},
                                           MessageCase{WM_SIZE, 0, 0}));

TEST(WindowProcedureMove, WindowCentreFollowsTheClientOrigin) {
  EXPECT_EQ(WndFunc(nullptr, WM_MOVE, 0, (20 << 16) | 10), 0);
  EXPECT_EQ(WinX, 410);
  EXPECT_EQ(WinY, 320);
  WndFunc(nullptr, WM_MOVE, 0, 0);
  EXPECT_EQ(WinX, 400);
  EXPECT_EQ(WinY, 300);
}

TEST(DeviceStartup, FixedStatesAndLightZero) {
  Device* d = CreateNullDevice();
  SetStartupDeviceState(d);
  struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } expected[] = {{D3DRS_ZENABLE, TRUE},
                  {D3DRS_ZWRITEENABLE, TRUE},
                  {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                  {D3DRS_ALPHABLENDENABLE, TRUE},
                  {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                  {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                  {D3DRS_CULLMODE, D3DCULL_CCW},
                  {D3DRS_LIGHTING, FALSE}};
  for (const auto& e : expected) {
    DWORD v = 0xDEAD;
    d->GetRenderState(e.state, &v);
    EXPECT_EQ(v, e.value) << "state " << e.state;
  }
  DWORD v = 0;
  d->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
  EXPECT_EQ(v, D3DTOP_MODULATE);
  d->GetTextureStageState(0, D3DTSS_ALPHAARG2, &v);
  EXPECT_EQ(v, D3DTA_DIFFUSE);
  d->GetSamplerState(0, D3DSAMP_MINFILTER, &v);
  EXPECT_EQ(v, D3DTEXF_LINEAR);
  D3DLIGHT9 light;
  BOOL on = FALSE;
  d->GetLight(0, &light);
  d->GetLightEnable(0, &on);
  EXPECT_TRUE(on);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.Direction, Vec3(1, -1, 0));
  EXPECT_EQ(static_cast<D3DCOLOR>(light.Diffuse), 0x00FFFFFFu);
  d->Release();
}

}  // namespace
