/*
 * Tests the animation controller and sets that come from loading a frame hierarchy from .x text:
 * set order and names, periods from key ticks and ticks per second, interpolation between keys,
 * looping by the period, matrix keys, set 0 starting on track 0, and the controller outliving its
 * frames. Each test builds an Animated, which loads the text on a null device with a recording
 * allocator. On destruction it frees the frames, then the controller, then the device. PoseAt puts
 * a set on track 0, rewinds it to position 0 and advances by t, so each pose it returns depends
 * only on the set and t, not on earlier calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "mesh_test_util.h"

namespace {

struct Animated {
  Device* dev = CreateNullDevice();
  RecordingAllocator alloc;
  D3DXFRAME* root = nullptr;
  AnimationController* ctrl = nullptr;
  // Load status; tests check it first, since root and ctrl stay null when the load fails.
  HRESULT hr;
  explicit Animated(const std::string& text) {
    hr = D3DXLoadMeshHierarchyFromXInMemory(text.data(), static_cast<DWORD>(text.size()), D3DXMESH_MANAGED, dev,
                                            &alloc, nullptr, &root, &ctrl);
  }
  // Frames are destroyed through the same allocator that built them before the controller is
  // released, the order ControllerSurvivesTheHierarchyItDrove relies on.
  ~Animated() {
    if (root) D3DXFrameDestroy(root, &alloc);
    SafeRelease(ctrl);
    dev->Release();
  }
  // Every caller releases the set returned here once it is done with it.
  AnimationSet* Set(UINT i) {
    AnimationSet* s = nullptr;
    EXPECT_EQ(ctrl->GetAnimationSet(i, &s), S_OK);
    return s;
  }
  // Plays set i from position 0 up to `t` seconds and returns the frame's matrix.
  Matrix PoseAt(UINT i, const char* frame, double t) {
    AnimationSet* s = Set(i);
    ctrl->SetTrackAnimationSet(0, s);
    ctrl->SetTrackPosition(0, 0.0);
    ctrl->AdvanceTime(t, nullptr);
    s->Release();
    return D3DXFrameFind(root, frame)->TransformationMatrix;
  }
};

// Row-vector order: a point is scaled, then turned about y, then moved by t; e.g. Srt(2, pi/4,
// (0,2,0)) is the halfway pose of set 0.
Matrix Srt(float s, float yaw, Vec3 t) {
  Matrix ms, mr, mt;
  D3DXMatrixScaling(&ms, s, s, s);
  D3DXMatrixRotationY(&mr, yaw);
  D3DXMatrixTranslation(&mt, t.x, t.y, t.z);
  return ms * mr * mt;
}

TEST(Animation, SetsInFileOrderWithPeriodsFromKeysAndTicks) {
  Animated a(ReadFixture("bones2.x"));
  ASSERT_EQ(a.hr, S_OK);
  ASSERT_NE(a.ctrl, nullptr);
  ASSERT_EQ(a.ctrl->GetMaxNumAnimationSets(), 2u);
  AnimationSet* s0 = a.Set(0);
  AnimationSet* s1 = a.Set(1);
  EXPECT_STREQ(s0->GetName(), "Stand");
  EXPECT_STREQ(s1->GetName(), "Swing");
  EXPECT_EQ(s0->GetPeriod(), 1.0);  // 100 ticks at 100 per second
  EXPECT_EQ(s1->GetPeriod(), 0.5);
  const char* frame = nullptr;
  ASSERT_EQ(s1->GetAnimationNameByIndex(0, &frame), S_OK);
  EXPECT_STREQ(frame, "Chest");
  s0->Release();
  s1->Release();
  // A non-null value, so the test can see that the failed call writes null into it.
  AnimationSet* none = reinterpret_cast<AnimationSet*>(1);
  EXPECT_LT(a.ctrl->GetAnimationSet(2, &none), 0);
  EXPECT_EQ(none, nullptr);
}

TEST(Animation, InterpolatesBetweenKeys) {
  Animated a(ReadFixture("bones2.x"));
  ASSERT_EQ(a.hr, S_OK);
  // Halfway: scale 1 -> 3, a quarter turn about y -> an eighth, up 1 -> 3.
  Matrix m = a.PoseAt(0, "Hip", 0.5);
  EXPECT_TRUE(MatrixNear(m, Srt(2.0f, D3DX_PI / 4, Vec3(0, 2, 0)))) << MatrixText(m);
  m = a.PoseAt(0, "Hip", 0.25);
  EXPECT_TRUE(MatrixNear(m, Srt(1.5f, D3DX_PI / 8, Vec3(0, 1.5f, 0)))) << MatrixText(m);
  // Frames the set does not drive keep their matrices.
  EXPECT_EQ(D3DXFrameFind(a.root, "Chest")->TransformationMatrix.m[3][1], 2.0f);
}

TEST(Animation, LoopsByThePeriod) {
  Animated a(ReadFixture("bones2.x"));
  ASSERT_EQ(a.hr, S_OK);
  const Matrix early = a.PoseAt(0, "Hip", 0.25);
  // Several small steps past the end land where one step into the next loop does.
  AnimationSet* s = a.Set(0);
  a.ctrl->SetTrackAnimationSet(0, s);
  a.ctrl->SetTrackPosition(0, 0.0);
  // Five steps of 0.25 put the track at 1.25 seconds; the 1-second period wraps that to 0.25, the
  // same pose as `early`.
  for (int i = 0; i < 5; ++i) a.ctrl->AdvanceTime(0.25, nullptr);
  EXPECT_TRUE(MatrixNear(D3DXFrameFind(a.root, "Hip")->TransformationMatrix, early));
  EXPECT_DOUBLE_EQ(s->GetPeriodicPosition(1.25), 0.25);
  D3DXTRACK_DESC desc;
  a.ctrl->GetTrackDesc(0, &desc);
  EXPECT_DOUBLE_EQ(desc.Position, 1.25);
  // 0.25 from the PoseAt above plus 5 x 0.25 here gives 1.5, while the track was rewound and shows
  // only 1.25.
  EXPECT_DOUBLE_EQ(a.ctrl->GetTime(), 1.5);  // the global clock counts every advance
  s->Release();
}

TEST(Animation, MatrixKeysAreSplitAndInterpolated) {
  Animated a(ReadFixture("bones2.x"));
  ASSERT_EQ(a.hr, S_OK);
  Matrix m = a.PoseAt(1, "Chest", 0.25);
  EXPECT_TRUE(MatrixNear(m, Srt(1.0f, D3DX_PI / 4, Vec3(0, 2, 0)))) << MatrixText(m);
  m = a.PoseAt(1, "Chest", 0.0);
  // At time 0 the chest has no scale or turn and sits 2 up.
  EXPECT_TRUE(MatrixNear(m, Matrix::Identity() * Srt(1, 0, Vec3(0, 2, 0))));
}

TEST(Animation, SetZeroIsOnTheTrackFromTheStart) {
  Animated a(ReadFixture("bones2.x"));
  ASSERT_EQ(a.hr, S_OK);
  // No SetTrackAnimationSet call: the 0.5-second halfway pose shows set 0 was already on track 0
  // after the load.
  a.ctrl->AdvanceTime(0.5, nullptr);
  EXPECT_TRUE(MatrixNear(D3DXFrameFind(a.root, "Hip")->TransformationMatrix, Srt(2.0f, D3DX_PI / 4, Vec3(0, 2, 0))));
}

// A file written by the generator's rule: each frame's tick-0 keys are its FrameTransformMatrix split into
// scale, rotation (written w, x, y, z) and translation. Without AnimTicksPerSecond, 4800 ticks are a second.
std::string GeneratedFile(const Matrix& bind) {
  Vec3 s, t;
  Quat q;
  // The bind matrix's scale, rotation and translation become the tick-0 keys.
  D3DXMatrixDecompose(&s, &q, &t, &bind);
  char b[2048];
  std::string text = "xof 0303txt 0032\nFrame Arm {\n FrameTransformMatrix {\n";
  // %.9g gives enough digits for each float to read back exactly; the last row ends with ";;".
  for (int r = 0; r < 4; ++r) {
    std::snprintf(b, sizeof b, "  %.9g,%.9g,%.9g,%.9g%s\n", bind.m[r][0], bind.m[r][1], bind.m[r][2], bind.m[r][3],
                  r == 3 ? ";;" : ",");
    text += b;
  }
  text += " }\n}\nAnimationSet Idle {\n Animation {\n  { Arm }\n";
  // Key types 0, 1 and 2 are rotation (4 values, w first), scale and translation; each has a
  // tick-0 key from the bind matrix and a tick-2400 key of identity values.
  std::snprintf(b, sizeof b,
                "  AnimationKey { 0; 2; 0; 4; %.9g, %.9g, %.9g, %.9g;;, 2400; 4; 1, 0, 0, 0;;; }\n"
                "  AnimationKey { 1; 2; 0; 3; %.9g, %.9g, %.9g;;, 2400; 3; 1, 1, 1;;; }\n"
                "  AnimationKey { 2; 2; 0; 3; %.9g, %.9g, %.9g;;, 2400; 3; 0, 0, 0;;; }\n",
                q.w, q.x, q.y, q.z, s.x, s.y, s.z, t.x, t.y, t.z);
  text += b;
  text += " }\n}\n";
  return text;
}

TEST(Animation, TickZeroPoseIsTheFramesOwnTransformAndTicksDefaultTo4800) {
  Matrix rx, ry, sc, tr;
  D3DXMatrixRotationX(&rx, 0.7f);
  D3DXMatrixRotationY(&ry, -2.1f);
  D3DXMatrixScaling(&sc, 1.5f, 1.5f, 1.5f);
  D3DXMatrixTranslation(&tr, 0.25f, -3.0f, 12.0f);
  // Scale, two rotations and a translation, so that every decomposed key value is non-trivial.
  const Matrix bind = sc * rx * ry * tr;
  Animated a(GeneratedFile(bind));
  ASSERT_EQ(a.hr, S_OK);
  AnimationSet* s = a.Set(0);
  EXPECT_EQ(s->GetPeriod(), 0.5);  // 2400 ticks at the default 4800 per second
  s->Release();
  // Reset to identity, so the check can only pass if the tick-0 keys rebuild the bind matrix.
  D3DXFrameFind(a.root, "Arm")->TransformationMatrix = Matrix::Identity();
  EXPECT_TRUE(MatrixNear(a.PoseAt(0, "Arm", 0.0), bind)) << MatrixText(a.PoseAt(0, "Arm", 0.0));
}

TEST(Animation, KeyEdgesHoldTheirValues) {
  // Keys from tick 100 to 200: the period is their range, and local time 0 is the first key.
  const std::string text =
      "xof 0302txt 0032\nAnimTicksPerSecond { 100; }\nFrame F { }\n"
      "AnimationSet A { Animation { { F } AnimationKey { 2; 2; 100; 3; 1, 0, 0;;, 200; 3; 3, 0, 0;;; } } }\n";
  Animated a(text);
  ASSERT_EQ(a.hr, S_OK);
  AnimationSet* s = a.Set(0);
  EXPECT_EQ(s->GetPeriod(), 1.0);
  Vec3 sc, tr;
  Quat q;
  // Time 0 is the first key, tick 100, giving x = 1.
  ASSERT_EQ(s->GetSRT(0.0, 0, &sc, &q, &tr), S_OK);
  EXPECT_EQ(tr, Vec3(1, 0, 0));
  EXPECT_EQ(sc, Vec3(1, 1, 1));  // no scale keys: no scaling
  // Five seconds is past the last key; the value holds at x = 3 rather than wrapping to 1.
  ASSERT_EQ(s->GetSRT(5.0, 0, &sc, &q, &tr), S_OK);
  EXPECT_EQ(tr, Vec3(3, 0, 0));
  // 0.5 seconds is tick 150, halfway between keys, so x = 2.
  ASSERT_EQ(s->GetSRT(0.5, 0, &sc, &q, &tr), S_OK);
  EXPECT_EQ(tr, Vec3(2, 0, 0));
  s->Release();
}

TEST(Animation, SetWithOneKeyHasPeriodZeroAndHoldsIt) {
  const std::string text =
      "xof 0302txt 0032\nFrame F { }\n"
      "AnimationSet A { Animation { { F } AnimationKey { 2; 1; 0; 3; 0, 7, 0;;; } } }\n"
      "AnimationSet Empty { }\n";
  Animated a(text);
  ASSERT_EQ(a.hr, S_OK);
  EXPECT_EQ(a.ctrl->GetMaxNumAnimationSets(), 2u);
  AnimationSet* s = a.Set(0);
  EXPECT_EQ(s->GetPeriod(), 0.0);
  // With period 0, every time maps to position 0.
  EXPECT_EQ(s->GetPeriodicPosition(3.5), 0.0);
  s->Release();
  // The single key's y = 7 holds at any time.
  EXPECT_EQ(a.PoseAt(0, "F", 3.5).m[3][1], 7.0f);
  // A set with no animations still counts as a set, with period 0.
  AnimationSet* e = a.Set(1);
  EXPECT_EQ(e->GetPeriod(), 0.0);
  e->Release();
}

TEST(Animation, ControllerSurvivesTheHierarchyItDrove) {
  // The game destroys frames before letting go of the controller; that order must be safe.
  auto* a = new Animated(ReadFixture("bones2.x"));
  ASSERT_EQ(a->hr, S_OK);
  AnimationController* keep = a->ctrl;
  // An extra reference, so that after `delete a` releases its own one, this Release returning 0
  // shows ours was the last.
  keep->AddRef();
  delete a;
  EXPECT_EQ(keep->Release(), 0u);
}

}  // namespace
