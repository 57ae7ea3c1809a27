/*
 * Float helpers and a set of D3DX-named matrix, vector and quaternion functions, all in the
 * row-vector convention: a point is a row multiplied on the left of a matrix, so translation sits
 * in row 3 and a chain world * view * proj applies world first. Each function writes through `out`
 * and returns it, and the ones that build their result in a local first accept `out` aliasing an
 * input. Matrix::Identity and operator* wrap those functions, and decomposition relies on
 * D3DXQuaternionRotationMatrix undoing D3DXMatrixRotationQuaternion.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Elementary functions go through double and round once, so the result is the correctly rounded
// single-precision value on every libm we build with.
float fsin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float fcos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
// Clamping first keeps a dot product of unit vectors that rounding pushed to 1.0000001 from giving
// NaN; it gives 0.
float facos(float a) { return static_cast<float>(std::acos(static_cast<double>(std::clamp(a, -1.0f, 1.0f)))); }
float fatan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
// IEEE square root already rounds once in float, so it needs no pass through double.
float fsqrt(float a) { return std::sqrt(a); }

// Arguments come row by row: _RC lands in m[R-1][C-1].
Matrix::Matrix(float _11, float _12, float _13, float _14, float _21, float _22, float _23, float _24, float _31,
               float _32, float _33, float _34, float _41, float _42, float _43, float _44)
    : m{{_11, _12, _13, _14}, {_21, _22, _23, _24}, {_31, _32, _33, _34}, {_41, _42, _43, _44}} {}

Matrix Matrix::Identity() {
  Matrix r;
  D3DXMatrixIdentity(&r);
  return r;
}

Matrix Matrix::operator*(const Matrix& o) const {
  Matrix r;
  D3DXMatrixMultiply(&r, this, &o);
  return r;
}

// A bitwise comparison: 0.0f and -0.0f differ, and matching NaN bits compare equal, unlike float
// ==.
bool Matrix::operator==(const Matrix& o) const { return std::memcmp(m, o.m, sizeof m) == 0; }

// ARGB unpacking: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7, each over 255; 0x80FF0000
// gives a≈0.502, r=1, g=b=0.
ColorF::ColorF(D3DCOLOR c)
    : r(((c >> 16) & 0xFF) / 255.0f), g(((c >> 8) & 0xFF) / 255.0f), b((c & 0xFF) / 255.0f),
      a(((c >> 24) & 0xFF) / 255.0f) {}

ColorF::operator D3DCOLOR() const {
  // Clamped, then rounded to nearest: 128/255 gives 128.0+0.5, truncated back to 128, so a byte
  // survives the round trip.
  auto byte = [](float f) -> unsigned {
    f = std::clamp(f, 0.0f, 1.0f);
    return static_cast<unsigned>(f * 255.0f + 0.5f);
  };
  return D3DCOLOR_ARGB(byte(a), byte(r), byte(g), byte(b));
}

Matrix* D3DXMatrixIdentity(Matrix* out) {
  *out = Matrix();
  for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
  return out;
}

Matrix* D3DXMatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b) {
  // Built in a local so `out` may be `a` or `b`; writing into `out` directly would overwrite
  // entries still needed.
  Matrix r;
  // Row i of a times column j of b, so v*(a*b) applies a before b.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                  a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}

Matrix* D3DXMatrixTranslation(Matrix* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  // With the point as (x,y,z,1) on the left, row 3 is what gets added.
  out->m[3][0] = x;
  out->m[3][1] = y;
  out->m[3][2] = z;
  return out;
}

Matrix* D3DXMatrixScaling(Matrix* out, float sx, float sy, float sz) {
  *out = Matrix();
  out->m[0][0] = sx;
  out->m[1][1] = sy;
  out->m[2][2] = sz;
  out->m[3][3] = 1.0f;
  return out;
}

// Row 1 is (0,c,s): the y axis turns toward +z, reaching it at a=π/2.
Matrix* D3DXMatrixRotationX(Matrix* out, float a) {
  float c = fcos(a), s = fsin(a);
  D3DXMatrixIdentity(out);
  out->m[1][1] = c;
  out->m[1][2] = s;
  out->m[2][1] = -s;
  out->m[2][2] = c;
  return out;
}

// The x axis goes to (c,0,-s), so at a=π/2 it points along -z.
Matrix* D3DXMatrixRotationY(Matrix* out, float a) {
  float c = fcos(a), s = fsin(a);
  D3DXMatrixIdentity(out);
  out->m[0][0] = c;
  out->m[0][2] = -s;
  out->m[2][0] = s;
  out->m[2][2] = c;
  return out;
}

// The x axis goes to (c,s,0): positive angles turn +x toward +y.
Matrix* D3DXMatrixRotationZ(Matrix* out, float a) {
  float c = fcos(a), s = fsin(a);
  D3DXMatrixIdentity(out);
  out->m[0][0] = c;
  out->m[0][1] = s;
  out->m[1][0] = -s;
  out->m[1][1] = c;
  return out;
}

Matrix* D3DXMatrixRotationYawPitchRoll(Matrix* out, float yaw, float pitch, float roll) {
  Matrix z, x, y, t;
  D3DXMatrixRotationZ(&z, roll);
  D3DXMatrixRotationX(&x, pitch);
  D3DXMatrixRotationY(&y, yaw);
  // z*x*y on a row vector rolls about z first, then pitches about x, then yaws about y.
  D3DXMatrixMultiply(&t, &z, &x);
  return D3DXMatrixMultiply(out, &t, &y);
}

// The quaternion is not normalized here, so a non-unit one also scales. Check:
// q=(0,0,sin(θ/2),cos(θ/2)) gives m[0][0]=cosθ, m[0][1]=sinθ, m[1][0]=-sinθ, the same as
// D3DXMatrixRotationZ(θ).
Matrix* D3DXMatrixRotationQuaternion(Matrix* out, const Quat* q) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  D3DXMatrixIdentity(out);
  out->m[0][0] = 1.0f - 2.0f * (y * y + z * z);
  out->m[0][1] = 2.0f * (x * y + z * w);
  out->m[0][2] = 2.0f * (x * z - y * w);
  out->m[1][0] = 2.0f * (x * y - z * w);
  out->m[1][1] = 1.0f - 2.0f * (x * x + z * z);
  out->m[1][2] = 2.0f * (y * z + x * w);
  out->m[2][0] = 2.0f * (x * z + y * w);
  out->m[2][1] = 2.0f * (y * z - x * w);
  out->m[2][2] = 1.0f - 2.0f * (x * x + y * y);
  return out;
}

Matrix* D3DXMatrixInverse(Matrix* out, float* determinant, const Matrix* src) {
  // Cofactor expansion in double, rounded once at the end.
  double a[16], inv[16];
  // a is row-major; inv gets the adjugate, the transposed cofactors.
  for (int i = 0; i < 16; ++i) a[i] = src->m[i / 4][i % 4];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // inv[0], inv[4], inv[8] and inv[12] are the cofactors of row 0, so this is expansion along the
  // first row.
  double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // The determinant is reported even for a singular matrix; in that case null is returned and
  // `out` is left as it was.
  if (determinant) *determinant = static_cast<float>(det);
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  // Inverse is the adjugate over the determinant, divided in double before the one rounding.
  for (int i = 0; i < 16; ++i) out->m[i / 4][i % 4] = static_cast<float>(inv[i] / det);
  return out;
}

Matrix* D3DXMatrixTranspose(Matrix* out, const Matrix* m) {
  // A local so `out` may be `m`.
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}

Matrix* D3DXMatrixLookAtLH(Matrix* out, const Vec3* eye, const Vec3* at, const Vec3* up) {
  // z points from eye to at, x = up × z is right-handed-looking but right in this left-handed
  // frame, and y = z × x is recomputed so the basis is orthonormal even when up is not
  // perpendicular; if at equals eye or up is parallel to z, normalizing gives zero axes.
  Vec3 z = *at - *eye, x, y;
  D3DXVec3Normalize(&z, &z);
  D3DXVec3Cross(&x, up, &z);
  D3DXVec3Normalize(&x, &x);
  D3DXVec3Cross(&y, &z, &x);
  *out = Matrix(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -D3DXVec3Dot(&x, eye), -D3DXVec3Dot(&y, eye),
                -D3DXVec3Dot(&z, eye), 1);
  return out;
}

Matrix* D3DXMatrixPerspectiveFovLH(Matrix* out, float fovy, float aspect, float zn, float zf) {
  // ys is cot(fovy/2): fovy=π/2 gives ys=1, and aspect 4/3 then gives xs=0.75.
  float ys = 1.0f / static_cast<float>(std::tan(static_cast<double>(fovy / 2.0f)));
  float xs = ys / aspect;
  *out = Matrix();
  out->m[0][0] = xs;
  out->m[1][1] = ys;
  out->m[2][2] = zf / (zf - zn);
  // Copies view z into w; after the divide, z=zn gives depth 0 and z=zf gives 1, since
  // zf(z-zn)/(zf-zn)/z is 0 and 1 there.
  out->m[2][3] = 1.0f;
  out->m[3][2] = -zn * zf / (zf - zn);
  return out;
}

Matrix* D3DXMatrixOrthoOffCenterLH(Matrix* out, float l, float r, float b, float t, float zn, float zf) {
  D3DXMatrixIdentity(out);
  // Maps x from [l,r] and y from [b,t] to [-1,1] and z from [zn,zf] to [0,1]; l=0, r=640 sends
  // x=320 to 0 and x=0 to -1.
  out->m[0][0] = 2.0f / (r - l);
  out->m[1][1] = 2.0f / (t - b);
  out->m[2][2] = 1.0f / (zf - zn);
  out->m[3][0] = (l + r) / (l - r);
  out->m[3][1] = (t + b) / (b - t);
  out->m[3][2] = zn / (zn - zf);
  return out;
}

bool D3DXMatrixDecompose(Vec3* scale, Quat* rotation, Vec3* translation, const Matrix* m) {
  translation->x = m->m[3][0];
  translation->y = m->m[3][1];
  translation->z = m->m[3][2];
  Vec3 rows[3];
  for (int i = 0; i < 3; ++i) rows[i] = Vec3(m->m[i][0], m->m[i][1], m->m[i][2]);
  // Scale is the length of each of the first three rows, which assumes the rows are orthogonal.
  scale->x = D3DXVec3Length(&rows[0]);
  scale->y = D3DXVec3Length(&rows[1]);
  scale->z = D3DXVec3Length(&rows[2]);
  // A zero-length row leaves no rotation to recover: a default Quat and false.
  if (scale->x == 0 || scale->y == 0 || scale->z == 0) {
    *rotation = Quat();
    return false;
  }
  // A mirrored basis keeps its reflection in the scale.
  Vec3 c;
  D3DXVec3Cross(&c, &rows[0], &rows[1]);
  // A negative triple product means a mirrored basis; putting the sign on x alone makes row 0 flip
  // when divided, leaving a proper rotation.
  if (D3DXVec3Dot(&c, &rows[2]) < 0) scale->x = -scale->x;
  Matrix r = Matrix::Identity();
  float s[3] = {scale->x, scale->y, scale->z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m->m[i][j] / s[i];
  D3DXQuaternionRotationMatrix(rotation, &r);
  return true;
}

Vec3* D3DXVec3TransformCoord(Vec3* out, const Vec3* v, const Matrix* m) {
  float x = v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0] + m->m[3][0];
  float y = v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1] + m->m[3][1];
  float z = v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2] + m->m[3][2];
  float w = v->x * m->m[0][3] + v->y * m->m[1][3] + v->z * m->m[2][3] + m->m[3][3];
  // Skips the divide when w is 0, leaving the coordinates as they are, and when w is exactly 1, as
  // for any affine matrix, sparing the divides and their rounding.
  if (w != 0.0f && w != 1.0f) {
    x /= w;
    y /= w;
    z /= w;
  }
  *out = Vec3(x, y, z);
  return out;
}

// A direction: row 3 and the fourth column are ignored, so translation has no effect.
Vec3* D3DXVec3TransformNormal(Vec3* out, const Vec3* v, const Matrix* m) {
  *out = Vec3(v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0],
              v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1],
              v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2]);
  return out;
}

// Keeps w undivided, giving clip coordinates.
Vec4* D3DXVec3Transform(Vec4* out, const Vec3* v, const Matrix* m) {
  *out = Vec4(v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0] + m->m[3][0],
              v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1] + m->m[3][1],
              v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2] + m->m[3][2],
              v->x * m->m[0][3] + v->y * m->m[1][3] + v->z * m->m[2][3] + m->m[3][3]);
  return out;
}

float D3DXVec3LengthSq(const Vec3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
float D3DXVec3Length(const Vec3* v) { return fsqrt(D3DXVec3LengthSq(v)); }
float D3DXVec2Length(const Vec2* v) { return fsqrt(v->x * v->x + v->y * v->y); }
float D3DXVec3Dot(const Vec3* a, const Vec3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

Vec3* D3DXVec3Cross(Vec3* out, const Vec3* a, const Vec3* b) {
  *out = Vec3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
  return out;
}

Vec3* D3DXVec3Normalize(Vec3* out, const Vec3* v) {
  float len = D3DXVec3Length(v);
  // Zero length, or a non-finite one from an infinite or NaN component, yields the zero vector
  // instead of NaNs.
  if (len == 0.0f || !std::isfinite(len)) {
    *out = Vec3();
    return out;
  }
  *out = Vec3(v->x / len, v->y / len, v->z / len);
  return out;
}

Vec3* D3DXVec3Lerp(Vec3* out, const Vec3* a, const Vec3* b, float s) {
  *out = Vec3(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z));
  return out;
}

Vec3* D3DXVec3Project(Vec3* out, const Vec3* v, const D3DVIEWPORT9* vp, const Matrix* proj, const Matrix* view,
                      const Matrix* world) {
  // Composed world, view, proj, each skipped when null; c ends in normalized device coordinates.
  Matrix m = Matrix::Identity();
  if (world) m = m * *world;
  if (view) m = m * *view;
  if (proj) m = m * *proj;
  Vec3 c;
  D3DXVec3TransformCoord(&c, v, &m);
  *out = Vec3(vp->X + (1.0f + c.x) * vp->Width / 2.0f, vp->Y + (1.0f - c.y) * vp->Height / 2.0f,
              vp->MinZ + c.z * (vp->MaxZ - vp->MinZ));
  return out;
}

Quat* D3DXQuaternionNormalize(Quat* out, const Quat* q) {
  float len = fsqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
  // A zero quaternion gives a default Quat rather than a division by zero.
  if (len == 0.0f) {
    *out = Quat();
    return out;
  }
  *out = Quat(q->x / len, q->y / len, q->z / len, q->w / len);
  return out;
}

Quat* D3DXQuaternionSlerp(Quat* out, const Quat* a, const Quat* b, float t) {
  float cosom = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
  Quat e = *b;
  // Negating b keeps the same rotation but takes the shorter arc.
  if (cosom < 0.0f) {
    cosom = -cosom;
    e = Quat(-b->x, -b->y, -b->z, -b->w);
  }
  float s0, s1;
  // Nearly equal quaternions make sin(om) near zero, so the weights fall back to linear ones; min
  // keeps acos from a rounded-up 1. Neither branch renormalizes the result.
  if (1.0f - cosom > 1e-6f) {
    double om = std::acos(static_cast<double>(std::min(cosom, 1.0f)));
    double so = std::sin(om);
    s0 = static_cast<float>(std::sin((1.0 - t) * om) / so);
    s1 = static_cast<float>(std::sin(t * om) / so);
  } else {
    s0 = 1.0f - t;
    s1 = t;
  }
  *out = Quat(s0 * a->x + s1 * e.x, s0 * a->y + s1 * e.y, s0 * a->z + s1 * e.z, s0 * a->w + s1 * e.w);
  return out;
}

Quat* D3DXQuaternionRotationMatrix(Quat* out, const Matrix* m) {
  // Inverse of D3DXMatrixRotationQuaternion above.
  float tr = m->m[0][0] + m->m[1][1] + m->m[2][2];
  Quat q;
  // Takes the square root of whichever of w, x, y, z dominates so s stays far from zero; for the
  // identity, tr=3, s=4, w=1 and x=y=z=0.
  if (tr > 0.0f) {
    float s = fsqrt(tr + 1.0f) * 2.0f;
    q.w = 0.25f * s;
    // With D3DXMatrixRotationQuaternion's layout, m[1][2]-m[2][1] is 4xw, and s is 4w, so this is
    // x.
    q.x = (m->m[1][2] - m->m[2][1]) / s;
    q.y = (m->m[2][0] - m->m[0][2]) / s;
    q.z = (m->m[0][1] - m->m[1][0]) / s;
  } else if (m->m[0][0] > m->m[1][1] && m->m[0][0] > m->m[2][2]) {
    float s = fsqrt(1.0f + m->m[0][0] - m->m[1][1] - m->m[2][2]) * 2.0f;
    q.w = (m->m[1][2] - m->m[2][1]) / s;
    q.x = 0.25f * s;
    q.y = (m->m[1][0] + m->m[0][1]) / s;
    q.z = (m->m[2][0] + m->m[0][2]) / s;
  } else if (m->m[1][1] > m->m[2][2]) {
    float s = fsqrt(1.0f + m->m[1][1] - m->m[0][0] - m->m[2][2]) * 2.0f;
    q.w = (m->m[2][0] - m->m[0][2]) / s;
    q.x = (m->m[1][0] + m->m[0][1]) / s;
    q.y = 0.25f * s;
    q.z = (m->m[2][1] + m->m[1][2]) / s;
  } else {
    float s = fsqrt(1.0f + m->m[2][2] - m->m[0][0] - m->m[1][1]) * 2.0f;
    q.w = (m->m[0][1] - m->m[1][0]) / s;
    q.x = (m->m[2][0] + m->m[0][2]) / s;
    q.y = (m->m[2][1] + m->m[1][2]) / s;
    q.z = 0.25f * s;
  }
  return D3DXQuaternionNormalize(out, &q);
}

// The Möller–Trumbore test: det of zero means the ray is parallel to the plane, and its sign is
// not checked, so both faces hit. u and v weight p1 and p2, and dist is in units of rayDir's
// length. Example: triangle (0,0,0),(1,0,0),(0,1,0), ray from (0.25,0.25,1) along (0,0,-1): det=1,
// u=0.25, v=0.25, dist=1.
BOOL D3DXIntersectTri(const Vec3* p0, const Vec3* p1, const Vec3* p2, const Vec3* rayPos, const Vec3* rayDir,
                      float* u, float* v, float* dist) {
  Vec3 e1 = *p1 - *p0, e2 = *p2 - *p0, pv, tv, qv;
  D3DXVec3Cross(&pv, rayDir, &e2);
  float det = D3DXVec3Dot(&e1, &pv);
  if (det == 0.0f || !std::isfinite(det)) return FALSE;
  float inv = 1.0f / det;
  tv = *rayPos - *p0;
  float uu = D3DXVec3Dot(&tv, &pv) * inv;
  if (uu < 0.0f || uu > 1.0f) return FALSE;
  D3DXVec3Cross(&qv, &tv, &e1);
  float vv = D3DXVec3Dot(rayDir, &qv) * inv;
  if (vv < 0.0f || uu + vv > 1.0f) return FALSE;
  float t = D3DXVec3Dot(&e2, &qv) * inv;
  // A hit behind the ray's start is refused; outputs are written only on a hit, and only those not
  // null.
  if (t < 0.0f) return FALSE;
  if (u) *u = uu;
  if (v) *v = vv;
  if (dist) *dist = t;
  return TRUE;
}
