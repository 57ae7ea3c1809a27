// The opening banners, the end banner and the turn cut-ins: their cells, places, opacity in every frame, and
// what each changes in the battle when its course ends.
#include <algorithm>
#include <ostream>
#include <string>

#include "tests/battle_camera/fixture.h"

namespace {

using Cell = std::array<float, 8>;  // screen left, top, right, bottom; source left, top, right, bottom

// Flattens a quad in Cell order, screen edges followed by source edges converted to float, so one
// EXPECT_EQ compares a whole placement.
Cell Of(const SpriteQuad& q) {
  return Cell{q.x,
              q.y,
              q.right,
              q.bottom,
              static_cast<float>(q.l),
              static_cast<float>(q.t),
              static_cast<float>(q.r),
              static_cast<float>(q.b)};
}

// What one frame of a banner drew.
struct FrameDraw {
  std::vector<SpriteQuad> quads;
};

// Draw clears the recorder's quads, runs one render call, and returns only what that call drew.
class Banners : public BattleOnRecorder {
 protected:
  template <typename F>
  FrameDraw Draw(F call) {
    Quads().clear();
    call();
    return FrameDraw{Quads()};
  }
};

// The camera and cursor are set to odd values first, so the checks after the last frame show that
// the opening resets them.
TEST_F(Banners, OpeningFadesTwoPairsInAndOutAndEndsOnItsEightHundredFiftyFirstFrame) {
  ASSERT_EQ(b->Phase, PHASE_START);
  b->Fov = 35;
  b->RotX = 70.0f;
  b->RotY = 123.0f;
  b->CameraDis = -12.0f;
  SetCursorPos(5, 5);

  std::vector<FrameDraw> frames;
  while (b->Phase == PHASE_START && frames.size() < 1000) {
    frames.push_back(Draw([&] { b->RenderStart(); }));
  }
  // Frame 851 is the last one drawn in PHASE_START, because the phase changes during that frame.
  ASSERT_EQ(frames.size(), 851u);

  const Cell pair1[2] = {Cell{40, 60, 440, 160, 0, 0, 400, 100}, Cell{200, 250, 600, 350, 0, 100, 400, 200}};
  const Cell pair2[2] = {Cell{40, 60, 440, 160, 0, 200, 400, 300}, Cell{100, 250, 700, 350, 0, 300, 600, 400}};
  int peak = 0;
  for (size_t n = 0; n < frames.size(); ++n) {
    const int frame = static_cast<int>(n) + 1;
    SCOPED_TRACE(frame);
    const std::vector<SpriteQuad>& q = frames[n].quads;
    // Frames 401 to 421 draw nothing: this is the gap between the two banner pairs.
    if (frame >= 401 && frame <= 421) {
      EXPECT_TRUE(q.empty());
      continue;
    }
    ASSERT_EQ(q.size(), 2u);
    const Cell* pair = frame <= 400 ? pair1 : pair2;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(q[i].texture, b->lpStartEndTex);
      EXPECT_EQ(Of(q[i]), pair[i]);
      EXPECT_EQ(q[i].alpha(), q[0].alpha());
      EXPECT_EQ(q[i].color & 0xFFFFFF, 0xFFFFFFu);
    }
    peak = std::max(peak, q[0].alpha());
  }
  struct Seen {
    int frame, alpha;
  };
  // Alpha rises 26 per frame, so frame 2 is 26 and frame 10 is 9 × 26 = 234, the peak; it holds
  // until 391 and then falls 26 per frame to 0 at 400. The second pair rises over 422 to 430,
  // holds until 791, reaches 0 at 800, and stays transparent until 851.
  for (Seen s : {Seen{1, 0}, Seen{2, 26}, Seen{10, 234}, Seen{391, 234}, Seen{392, 208}, Seen{400, 0},
                 Seen{422, 26}, Seen{430, 234}, Seen{791, 234}, Seen{800, 0}, Seen{851, 0}}) {
    SCOPED_TRACE(s.frame);
    EXPECT_EQ(frames[s.frame - 1].quads[0].alpha(), s.alpha);
  }
  EXPECT_EQ(peak, 234);

  // The field begins with the same camera however the opening was spent.
  EXPECT_EQ(b->Phase, PHASE_SELECT);
  EXPECT_EQ(b->Camera, CAMERA_CURSOR);
  EXPECT_EQ(b->Fov, 60);
  EXPECT_EQ(b->RotX, 30.0f);
  EXPECT_EQ(b->RotY, 0.0f);
  EXPECT_EQ(b->CameraDis, -30.0f);
  POINT p;
  GetCursorPos(&p);
  // The end of the opening moves the cursor to WinX, WinY.
  EXPECT_EQ(p.x, WinX);
  EXPECT_EQ(p.y, WinY);
  // Both counters are back at zero, which is why the next opening starts from its first frame.
  EXPECT_EQ(RenderStartCounters.Cnt, 0);
  EXPECT_EQ(RenderStartCounters.Alpha, 0);

  // The next opening starts over from its first frame.
  b->Phase = PHASE_START;
  const FrameDraw again = Draw([&] { b->RenderStart(); });
  ASSERT_EQ(again.quads.size(), 2u);
  EXPECT_EQ(again.quads[0].alpha(), 0);
  EXPECT_EQ(RenderStartCounters.Cnt, 1);
  // The counters are cleared again so later tests do not inherit this one frame.
  RenderStartCounters = StartBannerCounters{};
}

// Through the battle's own frames: the opening ends in the drawing of its last frame, with the field's camera.
TEST_F(Banners, BattleLeavesTheOpeningAfterItsLastFrame) {
  // A field of view away from 60 shows that the reset also happens when frames come through
  // App.Run.
  b->Fov = 90;
  for (int frame = 1; frame <= 851; ++frame) {
    ASSERT_EQ(b->Phase, PHASE_START) << frame;
    App.Run();
  }
  EXPECT_EQ(b->Phase, PHASE_SELECT);
  EXPECT_EQ(b->Camera, CAMERA_CURSOR);
  EXPECT_EQ(b->Fov, 60);
  EXPECT_EQ(RenderStartCounters.Cnt, 0);
}

// How long the sound in a slot is, in bytes.
DWORD Bytes(LPDIRECTSOUNDBUFFER8 buffer) {
  // Locking the whole buffer reports its length in two parts, which are summed; a null buffer or a
  // failed lock gives 0.
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (!buffer || buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER) != S_OK) return 0;
  buffer->Unlock(p1, n1, p2, n2);
  return n1 + n2;
}

// The length of each occupied sound slot, so a playing sound can be recognised by matching a
// file's length.
std::vector<DWORD> Playing(CSound& sound) {
  std::vector<DWORD> sizes;
  for (LPDIRECTSOUNDBUFFER8 s : sound.lpSE) {
    if (s) sizes.push_back(Bytes(s));
  }
  return sizes;
}

// Loads the file into a temporary buffer only to measure its length, then releases the buffer.
DWORD FileBytes(CSound& sound, const char* name) {
  LPDIRECTSOUNDBUFFER8 buffer = nullptr;
  sound.LoadWAVE(buffer, name);
  const DWORD n = Bytes(buffer);
  SafeRelease(buffer);
  return n;
}

int RunningFades(const CEffect& effect) {
  int n = 0;
  for (const EFFECT* e : effect.lpEffect) {
    if (e && e->EffectNo == EK_S_FADEOUT_0) ++n;
  }
  return n;
}

struct EndCase {
  const char* label;
  // tarn is written into TarnFlg: false plays the victory case and true the defeat case.
  bool tarn;
  const char* sound;
  Cell banner;
  int next;
};
// Gives gtest the case label to print instead of raw struct bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.label; }


class EndBanner : public Banners, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndBanner, SoundOnceFadeFromFrame261AndHandOverOnFrame290) {
  const EndCase& c = GetParam();
  b->Phase = PHASE_END;
  b->TarnFlg = c.tarn;
  const DWORD expectedSound = FileBytes(b->Sound, c.sound);
  ASSERT_GT(expectedSound, 0u);

  int frame = 0;
  std::vector<int> fadeStarts;
  while (b->NextScene == NEXT_NONE && frame < 400) {
    // Fades are counted before each frame, so the frame that starts a new fade can be identified.
    const int fadesBefore = RunningFades(b->Effect);
    const FrameDraw d = Draw([&] { b->RenderEnd(&b->TarnFlg); });
    ++frame;
    SCOPED_TRACE(frame);
    ASSERT_EQ(d.quads.size(), 1u);
    EXPECT_EQ(d.quads[0].texture, b->lpStartEndTex);
    EXPECT_EQ(Of(d.quads[0]), c.banner);
    EXPECT_EQ(d.quads[0].color, 0xFFFFFFFFu);
    if (frame == 1) {
      // On the first frame exactly one slot is playing, and its length matches the outcome's sound
      // file.
      EXPECT_EQ(Playing(b->Sound), std::vector<DWORD>{expectedSound});
    }
    if (RunningFades(b->Effect) > fadesBefore) fadeStarts.push_back(frame);
  }
  EXPECT_EQ(frame, 290);
  EXPECT_EQ(b->NextScene, c.next);
  EXPECT_EQ(fadeStarts, std::vector<int>{261});
  // The sound was asked for once only.
  EXPECT_EQ(Playing(b->Sound).size(), 1u);
  for (const EFFECT* e : b->Effect.lpEffect) {
    if (!e || e->EffectNo != EK_S_FADEOUT_0) continue;
    EXPECT_EQ(e->lpUseTex, b->lpEffectTex);
    // The fade effect is drawn from this cell of the effect texture, at the atlas size used
    // elsewhere.
    EXPECT_EQ(e->dUsePos, D3DXVECTOR2(1.0f, 1000.0f));
    EXPECT_EQ(e->dUseSize, D3DXVECTOR2(1.0f, 1.0f));
    EXPECT_EQ(e->dTexSize, D3DXVECTOR2(1024.0f, 1024.0f));
  }

  // The next battle's end banner runs its whole course again.
  b->NextScene = NEXT_NONE;
  frame = 0;
  while (b->NextScene == NEXT_NONE && frame < 400) {
    b->RenderEnd(&b->TarnFlg);
    ++frame;
  }
  EXPECT_EQ(frame, 290);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, EndBanner,
    ::testing::Values(EndCase{"Victory", false, "WAV/ohit02.wav", Cell{100, 200, 700, 400, 0, 400, 600, 600}, NEXT_RESULT},
                      EndCase{"Defeat", true, "WAV/ShockB@11.wav", Cell{100, 200, 700, 400, 0, 600, 600, 800}, NEXT_TITLE}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.label); });

TEST_F(Banners, EndStillHandsOverWhenTheFadeFindsNoFreeSlot) {
  b->Phase = PHASE_END;
  b->TarnFlg = false;
  // Every effect slot is filled first, so the end banner's fade at frame 261 finds no room.
  for (UINT i = 0; i < EFFECT_SLOT_NUM; ++i) {
    b->Effect.SetEffect(b->lpEffectTex, D3DXVECTOR2(1024.0f, 1024.0f), D3DXVECTOR2(1.0f, 1000.0f),
                        D3DXVECTOR2(1.0f, 1.0f), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), EK_S_FADEOUT_0);
  }
  int frame = 0;
  while (b->NextScene == NEXT_NONE && frame < 400) {
    b->RenderEnd(&b->TarnFlg);
    ++frame;
  }
  EXPECT_EQ(frame, 290);
  EXPECT_EQ(b->NextScene, NEXT_RESULT);
}

struct CutCase {
  const char* label;
  int no;
  int16_t cameraAfter;  // the turn change asked for CAMERA_TO_CURSOR
  bool cursorCentred;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.label; }


class CutIns : public Banners, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutIns, SlidesInHoldsSlidesOutAndClearsItselfAfter145Frames) {
  const CutCase& c = GetParam();
  b->CutInNo = c.no;
  // The heroes' cut-in turns CAMERA_TO_CURSOR into CAMERA_CURSOR and centres the cursor; the
  // enemies' cut-in leaves both as they were.
  b->Camera = CAMERA_TO_CURSOR;
  SetCursorPos(5, 5);
  std::vector<FrameDraw> frames;
  while (b->CutInNo != CUTIN_NONE && frames.size() < 400) {
    frames.push_back(Draw([&] { b->CutIn(static_cast<short>(b->CutInNo)); }));
  }
  ASSERT_EQ(frames.size(), 145u);
  EXPECT_EQ(b->Camera, c.cameraAfter);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, c.cursorCentred ? WinX : 5);

  // Cut-in number 1 uses source row 0 and each next number sits 100 lower; its text rows lie
  // another 200 below that.
  const float row = 100.0f * static_cast<float>(c.no - 1);
  for (size_t n = 0; n < frames.size(); ++n) {
    SCOPED_TRACE(n + 1);
    const std::vector<SpriteQuad>& q = frames[n].quads;
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].texture, b->lpCutinTex);
    EXPECT_EQ(Of(q[0]), (Cell{0, 250, 800, 350, 0, row, 800, row + 100}));
    // The text's right edge stays at the screen's.
    EXPECT_EQ(q[1].t, 200.0f + row);
    EXPECT_EQ(q[1].right, 800.0f);
    // The text's source width always equals its visible width, so while it slides the left part is
    // cut off instead of being squeezed.
    EXPECT_EQ(q[1].r - q[1].l, 800.0f - q[1].x);
    EXPECT_EQ(q[1].color, q[0].color);
  }
  struct Seen {
    int frame;
    float x;
    int alpha;
  };
  // The text enters 20 per frame, from 800 at frame 1 to 0 at frame 41 (40 × 20), while alpha
  // climbs 8 per frame and is capped at 255 from frame 33. It then holds until 93 and leaves 15
  // per frame (frame 145 is 52 × 15 = 780 left), with alpha falling 5 per frame to 0 at 144.
  for (Seen s : {Seen{1, 800, 0}, Seen{2, 780, 8}, Seen{32, 180, 248}, Seen{33, 160, 255}, Seen{41, 0, 255},
                 Seen{42, 0, 255}, Seen{92, 0, 255}, Seen{93, 0, 255}, Seen{94, -15, 250}, Seen{144, -765, 0},
                 Seen{145, -780, 0}}) {
    SCOPED_TRACE(s.frame);
    const SpriteQuad& text = frames[s.frame - 1].quads[1];
    EXPECT_EQ(text.x, s.x);
    EXPECT_EQ(text.alpha(), s.alpha);
  }
}

INSTANTIATE_TEST_SUITE_P(Turns, CutIns,
                         ::testing::Values(CutCase{"Heroes", CUTIN_PLAYER, CAMERA_CURSOR, true},
                                           CutCase{"Enemies", CUTIN_ENEMY, CAMERA_TO_CURSOR, false}),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.label); });

}  // namespace
