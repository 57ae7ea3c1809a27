// The scene protocol and the window procedure, run on the null device without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/app.h"

namespace {

std::vector<std::string> g_log;

// A scene that follows the frame skeleton: Present, then the quit test, then the hand-over test.
class TestScene : public BaseScene {
 public:
  TestScene(CApp* app, std::string name, bool handOver) : app_(app), name_(std::move(name)), handOver_(handOver) {
    g_log.push_back("construct " + name_);
  }
  ~TestScene() override { g_log.push_back("delete " + name_); }
  int RunScene() override {
    g_log.push_back("frame " + name_);
    if (app_->QuitFlag) {
      g_log.push_back("release " + name_);
      app_->EndFlag = 1;
      delete this;
      return 0;
    }
    if (handOver_) {
      app_->lpScene = new TestScene(app_, name_ + "'", false);
      g_log.push_back("release " + name_);
      delete this;
    }
    return 0;
  }

 private:
  CApp* app_;
  std::string name_;
  bool handOver_;
};

class SceneProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    App = CApp();
  }
  void TearDown() override {
    delete App.lpScene;
    App = CApp();
  }
};

TEST_F(SceneProtocol, SuccessorIsBuiltBeforeThePredecessorLetsGo) {
  App.lpScene = new TestScene(&App, "A", true);
  App.Run();
  ASSERT_EQ(g_log, (std::vector<std::string>{"construct A", "frame A", "construct A'", "release A", "delete A"}));
  App.Run();
  EXPECT_EQ(g_log.back(), "frame A'");
  EXPECT_EQ(App.EndFlag, 0);
}

TEST_F(SceneProtocol, QuitBeatsHandOver) {
  App.lpScene = new TestScene(&App, "A", true);
  App.QuitFlag = 1;
  App.Run();
  EXPECT_EQ(g_log, (std::vector<std::string>{"construct A", "frame A", "release A", "delete A"}));
  EXPECT_EQ(App.EndFlag, 1);
  App.lpScene = nullptr;  // deleted itself
}

struct MessageCase {
  UINT msg;
  WPARAM wParam;
  int quit;
};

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
