// Vector and matrix math in the conventions the game is written against:
// row vectors (v' = v * M), left-handed view and projection with depth 0..1, single precision throughout.
// Every function keeps a fixed operation order so that results repeat across machines and backends.
#pragma once
#include <cstdint>

#include "platform/core/status.h"

struct Vec2 {
  float x = 0, y = 0;
  Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  bool operator==(const Vec3&) const = default;
};
inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  Vec4() = default;
  constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// 4x4 row-major matrix, m[row][col]; translation lives in row 3.
struct alignas(16) Matrix {
  float m[4][4] = {};
  Matrix() = default;
  Matrix(float _11, float _12, float _13, float _14, float _21, float _22, float _23, float _24, float _31,
         float _32, float _33, float _34, float _41, float _42, float _43, float _44);
  float& operator()(int r, int c) { return m[r][c]; }
  float operator()(int r, int c) const { return m[r][c]; }
  Matrix operator*(const Matrix& o) const;  // this applied first, then o
  Matrix& operator*=(const Matrix& o) { return *this = *this * o; }
  bool operator==(const Matrix& o) const;
  static Matrix Identity();
};

// Four-float colour (r, g, b, a in 0..1) and its packed ARGB form.
struct ColorF {
  float r = 0, g = 0, b = 0, a = 0;
  ColorF() = default;
  constexpr ColorF(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  explicit ColorF(D3DCOLOR argb);
  operator D3DCOLOR() const;  // clamp to 0..1, scale by 255, round half up
};

// The game's vocabulary for these types.
using D3DXVECTOR2 = Vec2;
using D3DXVECTOR3 = Vec3;
using D3DXVECTOR4 = Vec4;
using D3DVECTOR = Vec3;
using D3DXQUATERNION = Quat;
using D3DXMATRIX = Matrix;
using D3DXMATRIXA16 = Matrix;
using D3DMATRIX = Matrix;
using D3DXCOLOR = ColorF;
using D3DCOLORVALUE = ColorF;

struct D3DVIEWPORT9 {
  DWORD X = 0, Y = 0, Width = 800, Height = 600;
  float MinZ = 0.0f, MaxZ = 1.0f;
};

constexpr float kDegToRad = 0.017453292f;        // stored degrees -> radians
constexpr float kRadToDeg = 57.2957763671875f;   // radians -> degrees (headings)
constexpr float D3DX_PI = 3.141592654f;

// Single-precision elementary functions, one implementation for the whole program.
float fsin(float a);
float fcos(float a);
float facos(float a);  // argument clamped to [-1, 1]: never NaN
float fatan2(float y, float x);
float fsqrt(float a);

Matrix* D3DXMatrixIdentity(Matrix* out);
Matrix* D3DXMatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b);
Matrix* D3DXMatrixTranslation(Matrix* out, float x, float y, float z);
Matrix* D3DXMatrixScaling(Matrix* out, float sx, float sy, float sz);
Matrix* D3DXMatrixRotationX(Matrix* out, float a);
Matrix* D3DXMatrixRotationY(Matrix* out, float a);
Matrix* D3DXMatrixRotationZ(Matrix* out, float a);
// Roll about z first, then pitch about x, then yaw about y.
Matrix* D3DXMatrixRotationYawPitchRoll(Matrix* out, float yaw, float pitch, float roll);
Matrix* D3DXMatrixRotationQuaternion(Matrix* out, const Quat* q);
// Returns null (and leaves out alone) when m is singular.
Matrix* D3DXMatrixInverse(Matrix* out, float* determinant, const Matrix* m);
Matrix* D3DXMatrixTranspose(Matrix* out, const Matrix* m);
Matrix* D3DXMatrixLookAtLH(Matrix* out, const Vec3* eye, const Vec3* at, const Vec3* up);
Matrix* D3DXMatrixPerspectiveFovLH(Matrix* out, float fovy, float aspect, float zn, float zf);
Matrix* D3DXMatrixOrthoOffCenterLH(Matrix* out, float l, float r, float b, float t, float zn, float zf);

// Splits an affine matrix into scale, rotation and translation (used for matrix animation keys).
bool D3DXMatrixDecompose(Vec3* scale, Quat* rotation, Vec3* translation, const Matrix* m);

Vec3* D3DXVec3TransformCoord(Vec3* out, const Vec3* v, const Matrix* m);   // with division by w
Vec3* D3DXVec3TransformNormal(Vec3* out, const Vec3* v, const Matrix* m);  // 3x3 part only
Vec4* D3DXVec3Transform(Vec4* out, const Vec3* v, const Matrix* m);
// A zero vector normalises to zero, never NaN.
Vec3* D3DXVec3Normalize(Vec3* out, const Vec3* v);
float D3DXVec3Length(const Vec3* v);
float D3DXVec3LengthSq(const Vec3* v);
float D3DXVec3Dot(const Vec3* a, const Vec3* b);
Vec3* D3DXVec3Cross(Vec3* out, const Vec3* a, const Vec3* b);
Vec3* D3DXVec3Lerp(Vec3* out, const Vec3* a, const Vec3* b, float s);
Vec3* D3DXVec3Project(Vec3* out, const Vec3* v, const D3DVIEWPORT9* vp, const Matrix* proj, const Matrix* view,
                      const Matrix* world);
float D3DXVec2Length(const Vec2* v);

Quat* D3DXQuaternionNormalize(Quat* out, const Quat* q);
// Spherical interpolation along the shorter arc.
Quat* D3DXQuaternionSlerp(Quat* out, const Quat* a, const Quat* b, float t);
Quat* D3DXQuaternionRotationMatrix(Quat* out, const Matrix* m);

// Ray against triangle p0 p1 p2, both faces, edges included, half-line only (dist >= 0).
// dist is the ray parameter in units of dir's length; u, v are the barycentrics of p1 and p2.
BOOL D3DXIntersectTri(const Vec3* p0, const Vec3* p1, const Vec3* p2, const Vec3* rayPos, const Vec3* rayDir,
                      float* u, float* v, float* dist);
