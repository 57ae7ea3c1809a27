// The command menu drawn on the OpenGL device offscreen: its panel reaches the picture where it stands
// and nothing else does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "battle/battle.h"
#include "platform/gfx/device_factory.h"
#include "tests/battle_ui/ui_fixture.h"
#include "tests/support/gl_window.h"

namespace {

class MenuOnGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.Open("menu", WndFunc));
    lpD3DDevice = window_.device;
    SetStartupDeviceState(lpD3DDevice);
    b_ = new UiBattle();
    b_->Load();
  }
  void TearDown() override {
    delete b_;
    lpD3DDevice = nullptr;
    window_.Close();
  }

  // How many pixels of the box differ from the clear colour.
  static int Changed(const std::vector<uint32_t>& px, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if ((px[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF) != 0) ++n;
    return n;
  }

  HeadlessGLWindow window_;
  UiBattle* b_ = nullptr;
};

TEST_F(MenuOnGL, CommandPanelCoversItsRectangleAtFullSize) {
  ASSERT_NE(b_->lpMenuTex, nullptr);
  CHARDATA_2 u = Hero("a", 1, 1, 1, 1);
  b_->SetUnits({u});
  b_->ActionChar = 0;
  b_->Phase = PHASE_COMMAND;
  b_->Input.CommandReset = 1;
  std::vector<uint32_t> px;
  for (int frame = 1; frame <= 10; ++frame) {
    lpD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    lpD3DDevice->BeginScene();
    b_->RenderCommandMenu();
    if (frame == 10) {
      ASSERT_TRUE(lpD3DDevice->ReadBackBuffer(&px));
    }
    lpD3DDevice->EndScene();
    lpD3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
  }
  ASSERT_EQ(px.size(), 800u * 600u);
  // The panel at (400, 300), 100 x 125: most of it shows.
  EXPECT_GT(Changed(px, 400, 300, 500, 425), 100 * 125 / 2);
  // Nothing around it.
  EXPECT_EQ(Changed(px, 0, 0, 800, 290), 0);
  EXPECT_EQ(Changed(px, 0, 290, 390, 600), 0);
  EXPECT_EQ(Changed(px, 510, 290, 800, 600), 0);
  EXPECT_EQ(Changed(px, 390, 435, 510, 600), 0);
}

}  // namespace
