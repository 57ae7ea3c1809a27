// A battle on a null device that remembers every sprite quad it is given, so that cells, places and
// opacities can be read back.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "battle/battle.h"
#include "tests/support/headless_session.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "skinmesh/skinmesh.h"

// One sprite quad as it reached the device: screen corners, source cell in texels, colour.
struct SpriteQuad {
  const Texture* texture;
  float left, top, right, bottom;
  float srcLeft, srcTop, srcRight, srcBottom;
  D3DCOLOR color;
  int alpha() const { return static_cast<int>(color >> 24); }
};

class RecordingDevice : public Device {
 public:
  std::vector<SpriteQuad> quads;

  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override {
    if (stride == sizeof(Sprite::Vertex) && GetFVF() == Sprite::kFvf && type == D3DPT_TRIANGLELIST) {
      const auto* v = static_cast<const Sprite::Vertex*>(vertices);
      const Texture* t = GetTexture(0);
      const float tw = t ? static_cast<float>(t->Width()) : 1.0f;
      const float th = t ? static_cast<float>(t->Height()) : 1.0f;
      for (UINT q = 0; q < primitiveCount / 2; ++q) {
        const Sprite::Vertex* c = v + 6 * q;  // top-left, top-right, bottom-right, top-left, bottom-right, ...
        quads.push_back(SpriteQuad{t, c[0].x, c[0].y, c[2].x, c[2].y, std::round(c[0].u * tw),
                                   std::round(c[0].v * th), std::round(c[2].u * tw), std::round(c[2].v * th),
                                   c[0].color});
      }
    }
    return Device::DrawPrimitiveUP(type, primitiveCount, vertices, stride);
  }
};

class BattleOnRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = new RecordingDevice;
    StartHeadlessSession(RECT{40, 20, 840, 620}, device_);
    const BYTE heroes[4] = {1, 1, 0, 0};
    App.lpScene = StartBattleDirectly(&App, heroes, 0, MODE_EASY);
    b = static_cast<Battle*>(App.lpScene);
  }
  void TearDown() override {
    if (App.lpScene) {
      static_cast<Battle*>(App.lpScene)->GameEnd();
      delete App.lpScene;
    }
    EndHeadlessSession();
  }

  std::vector<SpriteQuad>& Quads() { return device_->quads; }

  RecordingDevice* device_ = nullptr;
  Battle* b = nullptr;
};
