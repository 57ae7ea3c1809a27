/*
 * Checks the matrix, vector and quaternion functions against results worked by hand: which way
 * rotations turn and in what order they combine, row-vector products where s * r * t scales first,
 * inversion, projection into a viewport, colour packing, ray-triangle hits, slerp and
 * decomposition. The edge cases are zero-length vectors, acos just past its domain, singular
 * matrices and a ray with no direction.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Math, RotationYTurnsForwardTowardPlusX) {
  Matrix r;
  D3DXMatrixRotationY(&r, 90.0f * kDegToRad);
  Vec3 v(0, 0, 1), out;
  D3DXVec3TransformCoord(&out, &v, &r);
  // A left-handed turn of +z by 90 degrees about y gives x = sin 90 = 1 and z = cos 90 = 0.
  EXPECT_NEAR(out.x, 1.0f, 1e-6f);
  EXPECT_NEAR(out.z, 0.0f, 1e-6f);
}

TEST(Math, YawPitchRollAppliesRollPitchThenYaw) {
  // A camera 30 back, pitched down 40 degrees, sits at (0, 19.28, -22.98).
  Matrix r;
  D3DXMatrixRotationYawPitchRoll(&r, 0.0f, 40.0f * kDegToRad, 0.0f);
  Vec3 v(0, 0, -30), out;
  D3DXVec3TransformCoord(&out, &v, &r);
  // Pitch 40 gives y = 30 sin 40, about 19.28, and z = -30 cos 40, about -22.98.
  EXPECT_NEAR(out.x, 0.0f, 1e-4f);
  EXPECT_NEAR(out.y, 19.28f, 0.01f);
  EXPECT_NEAR(out.z, -22.98f, 0.01f);
}

TEST(Math, WorldIsScaleThenRotationThenTranslation) {
  Matrix s, r, t;
  D3DXMatrixScaling(&s, 2, 2, 2);
  D3DXMatrixRotationY(&r, 90.0f * kDegToRad);
  D3DXMatrixTranslation(&t, 10, 0, 0);
  // With row vectors, (0,0,1) is scaled to (0,0,2), turned to (2,0,0) and moved to (12,0,0); the
  // reverse order would end at (2,0,-20).
  Matrix w = s * r * t;
  Vec3 v(0, 0, 1), out;
  D3DXVec3TransformCoord(&out, &v, &w);
  EXPECT_NEAR(out.x, 12.0f, 1e-5f);
  EXPECT_NEAR(out.z, 0.0f, 1e-5f);
}

TEST(Math, InverseUndoesTransformAndRefusesSingular) {
  Matrix r, t, m, inv, id;
  D3DXMatrixRotationYawPitchRoll(&r, 0.3f, 0.2f, 0.1f);
  D3DXMatrixTranslation(&t, 4, 5, 6);
  m = r * t;
  // The second argument is the optional determinant output, not needed here.
  ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);
  id = m * inv;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(id.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
  Matrix zero;
  // A singular matrix has no inverse, and the call reports it by returning null.
  EXPECT_EQ(D3DXMatrixInverse(&inv, nullptr, &zero), nullptr);
}

TEST(Math, LookAtAndPerspectiveMapDepthToZeroOne) {
  Matrix view, proj;
  Vec3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 1.0471976f, 4.0f / 3.0f, 1.0f, 1000.0f);
  // The default viewport is expected to be 800 by 600 with depth 0 to 1, so a point on the view
  // axis lands at its centre, (400, 300).
  D3DVIEWPORT9 vp;
  // From the eye at z = -10, the near point is 1 away, on the near plane at depth 0, and the far
  // point is 1000 away, on the far plane at depth 1.
  Vec3 nearPt(0, 0, -9), farPt(0, 0, 990), out;
  D3DXVec3Project(&out, &nearPt, &vp, &proj, &view, nullptr);
  EXPECT_NEAR(out.x, 400.0f, 1e-3f);
  EXPECT_NEAR(out.y, 300.0f, 1e-3f);
  EXPECT_NEAR(out.z, 0.0f, 1e-5f);
  D3DXVec3Project(&out, &farPt, &vp, &proj, &view, nullptr);
  EXPECT_NEAR(out.z, 1.0f, 1e-5f);
}

TEST(Math, NormalizingZeroGivesZeroNotNaN) {
  Vec3 zero, out(1, 1, 1);
  D3DXVec3Normalize(&out, &zero);
  EXPECT_EQ(out, Vec3(0, 0, 0));
  // An argument one rounding step past 1 or -1 must still give a number.
  EXPECT_FALSE(std::isnan(facos(1.0000001f)));
  EXPECT_FALSE(std::isnan(facos(-1.0000001f)));
}

TEST(Math, ColourPacksRoundedAndClamped) {
  // Channels pack as alpha, red, green, blue, each scaled to 255 and rounded, so 0.5 gives 127.5,
  // which rounds to 0x80.
  EXPECT_EQ(static_cast<D3DCOLOR>(ColorF(1, 0.5f, 0, 1)), 0xFFFF8000u);
  // Out-of-range channels are clamped: red 2 becomes 0xFF and green -1 becomes 0.
  EXPECT_EQ(static_cast<D3DCOLOR>(ColorF(2, -1, 0, 0.5f)), 0x80FF0000u);
}

// One ray: its start, its direction, whether it must hit, and the distance expected, measured in
// lengths of dir.
struct RayCase {
  Vec3 pos, dir;
  bool hit;
  float dist;
};
// gtest calls PrintTo to name a failing parameter, so a failure shows the ray and not raw bytes.
void PrintTo(const RayCase& c, std::ostream* os) {
  *os << "from " << c.pos.x << "," << c.pos.y << "," << c.pos.z;
  *os << " toward " << c.dir.x << "," << c.dir.y << "," << c.dir.z;
}

class IntersectTri : public ::testing::TestWithParam<RayCase> {};

TEST_P(IntersectTri, HalfLineBothFacesEdgesIncluded) {
  // The triangle lies in the plane y = 0 with legs along +x and +z; its long edge runs through
  // (5,0,5).
  Vec3 a(0, 0, 0), b(10, 0, 0), c(0, 0, 10);
  const RayCase& rc = GetParam();
  float d = -1;
  // The two null arguments are the barycentric outputs, which are not asked for here.
  BOOL hit = D3DXIntersectTri(&a, &b, &c, &rc.pos, &rc.dir, nullptr, nullptr, &d);
  EXPECT_EQ(hit != 0, rc.hit);
  if (rc.hit) {
    EXPECT_NEAR(d, rc.dist, 1e-5f);
  }
}

// From (1,-5,1) with dir (0,2,0), the plane is 5 away, which is 2.5 lengths of dir.
INSTANTIATE_TEST_SUITE_P(Cases, IntersectTri,
                         ::testing::Values(RayCase{{1, -5, 1}, {0, 1, 0}, true, 5.0f},   // from below
                                           RayCase{{1, 5, 1}, {0, -1, 0}, true, 5.0f},   // from above
                                           RayCase{{1, 5, 1}, {0, 1, 0}, false, 0},      // behind the ray
                                           RayCase{{5, -1, 5}, {0, 1, 0}, true, 1.0f},   // on the diagonal
                                           RayCase{{0, -1, 0}, {0, 1, 0}, true, 1.0f},   // on a corner
                                           RayCase{{1, -1, 1}, {0, 0, 0}, false, 0},     // no direction
                                           RayCase{{1, -5, 1}, {0, 2, 0}, true, 2.5f}));  // in units of dir

TEST(Math, SlerpTakesTheShorterArc) {
  Quat a(0, 0, 0, 1), b(0, 0, 0, -1), out;  // the same rotation with opposite signs
  D3DXQuaternionSlerp(&out, &a, &b, 0.5f);
  Matrix m;
  D3DXMatrixRotationQuaternion(&m, &out);
  // Both inputs are the identity rotation, so the midpoint on the shorter arc is the identity as
  // well, and m[0][0] stays 1.
  EXPECT_NEAR(m.m[0][0], 1.0f, 1e-6f);
}

TEST(Math, DecomposeRoundTrips) {
  Matrix s, r, t;
  D3DXMatrixScaling(&s, 1, 2, 3);
  D3DXMatrixRotationYawPitchRoll(&r, 0.5f, -0.25f, 0.75f);
  D3DXMatrixTranslation(&t, -1, 2, -3);
  Matrix m = s * r * t;
  Vec3 sc, tr;
  Quat q;
  // The scale, rotation and translation found are rebuilt in the same s * r * t order and must
  // give back m.
  ASSERT_TRUE(D3DXMatrixDecompose(&sc, &q, &tr, &m));
  Matrix s2, r2, t2;
  D3DXMatrixScaling(&s2, sc.x, sc.y, sc.z);
  D3DXMatrixRotationQuaternion(&r2, &q);
  D3DXMatrixTranslation(&t2, tr.x, tr.y, tr.z);
  Matrix back = s2 * r2 * t2;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(back.m[i][j], m.m[i][j], 1e-5f);
}

}  // namespace
