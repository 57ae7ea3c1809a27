// The result screen and the title's staff page drawn on the OpenGL device: what the player sees at the
// places whose colour the screens fix (the separator lines, the black fill, the fades).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "platform/gfx/device_factory.h"
#include "scenes/result.h"
#include "scenes/starting.h"
#include "tests/support/headless_game.h"
#include "tests/support/temp_data.h"

namespace {

class ScenesOnGL : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(game_.Start("scenes")); }
  void TearDown() override {
    game_.End();
  }

  HeadlessGLGame game_;

  // One drawing of a screen on a cleared back buffer, read back before it is presented.
  template <typename F>
  std::vector<uint32_t> Draw(F render) {
    lpD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
    lpD3DDevice->BeginScene();
    render();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(lpD3DDevice->ReadBackBuffer(&pixels));
    lpD3DDevice->EndScene();
    lpD3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
    return pixels;
  }
  static int Brightest(uint32_t argb) {
    int m = 0;
    for (int shift : {0, 8, 16}) m = std::max(m, static_cast<int>((argb >> shift) & 0xFF));
    return m;
  }
  static int Darkest(uint32_t argb) {
    int m = 255;
    for (int shift : {0, 8, 16}) m = std::min(m, static_cast<int>((argb >> shift) & 0xFF));
    return m;
  }
};

TEST_F(ScenesOnGL, ResultSeparatorsAreWhiteAndTheFadeInStartsBlack) {
  TempDataDir dir;  // the result records its grade
  Result r(&App, 7, 105, 1, STAGE_FOREST, 0);
  MSG m;
  while (PeekMessageA(&m)) GetMessageA(&m);
  ASSERT_NE(r.lpResultTex, nullptr);

  const auto fading = Draw([&] { r.ResultRenderProc(); });  // Alpha 255: fully black
  ASSERT_EQ(fading.size(), 800u * 600u);
  for (int y : {0, 150, 299, 450, 599}) {
    for (int x : {0, 100, 400, 799}) EXPECT_LE(Brightest(fading[y * 800 + x]), 2) << x << "," << y;
  }

  r.Phase = RESULT_WAIT;
  r.Alpha = 0;
  const auto waiting = Draw([&] { r.ResultRenderProc(); });
  for (int i = 0; i < 4; ++i) {
    for (int x : {100, 400, 699}) EXPECT_GE(Darkest(waiting[(150 + 100 * i) * 800 + x]), 250) << x << " line " << i;
  }
  r.End();
}

TEST_F(ScenesOnGL, StaffPageIsOnBlack) {
  auto* s = new Starting(&App);
  App.lpScene = s;
  s->RunScene();  // loads
  ASSERT_NE(s->lpStaffTex, nullptr);
  s->Screen = SCREEN_TITLE;
  s->MenuSel = MENU_STAFF_PAGE;
  const auto page = Draw([&] { s->RenderStart(); });
  for (int x : {0, 150, 650, 799}) {
    for (int y : {0, 300, 599}) EXPECT_LE(Brightest(page[y * 800 + x]), 2) << x << "," << y;
  }
  s->OpeningEnd();
  delete s;
  App.lpScene = nullptr;
}

}  // namespace
