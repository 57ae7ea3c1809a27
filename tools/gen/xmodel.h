// Models in memory and their text .x writer.
// Conventions shared with our loaders: one top-level frame; children listed in the intended visit order;
// every frame's rest transform is a pure translation; every animation set keys every frame with
// rotation (0), scale (1) and position (2) keys starting at tick 0, and its tick-0 keys are the rest pose.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "tools/gen/common.h"

namespace gen {

struct XMaterial {
  RGBA diffuse{1, 1, 1, 1};
  float power = 8;
  RGBA specular{0, 0, 0, 1};
  RGBA emissive{0, 0, 0, 1};
  std::string texture;  // relative to the game's working directory; empty = none
};

struct Influence {
  int bone = -1;  // index into the model's frame list
  float w = 0;
};

struct Vertex {
  Vec3 p, n;
  Vec2 uv;
  std::array<Influence, 4> inf{};
};

// How a primitive picks the texture coordinate of a vertex from its normal (baked shading on a swatch strip).
using UvFn = std::function<Vec2(const Vec3& pos, const Vec3& normal)>;
// Skin weights of a vertex from its position (skinned models only).
using SkinFn = std::function<std::array<Influence, 4>(const Vec3& pos)>;

struct MeshData {
  std::vector<Vertex> v;
  std::vector<std::array<int, 3>> f;
  std::vector<int> fm;  // material per face
  std::vector<XMaterial> mats;

  int vert(const Vec3& p, const Vec3& n, const Vec2& uv, const std::array<Influence, 4>& inf = {});
  // A triangle whose front (clockwise seen from outside) faces along `out`.
  void tri(int a, int b, int c, int mat, const Vec3& out);
};

// Primitive builders. Each takes the material, the uv rule and the skin rule.
struct Paint {
  int mat = 0;
  UvFn uv;
  SkinFn skin;  // may be empty for static models
};
std::array<Influence, 4> rigid(int bone);

// Box from a centre and three half-extent vectors (need not be axis-aligned, must be orthogonal).
void addBox(MeshData& m, const Vec3& c, const Vec3& ax, const Vec3& ay, const Vec3& az, const Paint& pt);
inline void addBox(MeshData& m, const Vec3& c, const Vec3& half, const Paint& pt) {
  addBox(m, c, {half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}, pt);
}
// Surface of revolution around the axis from `base` along `axis` (its length is the height unit):
// profile points (radius, height fraction), bottom to top; closed with caps where the radius is > 0.
// `smoothNormals` false gives flat-shaded facets.
void addLathe(MeshData& m, const Vec3& base, const Vec3& axis, const std::vector<std::pair<float, float>>& profile,
              int sides, const Paint& pt, bool smoothNormals = true, float squashX = 1, float squashZ = 1);
// Ellipsoid, optionally only the part above `cutY` (fraction -1..1 of the y radius).
void addEllipsoid(MeshData& m, const Vec3& c, const Vec3& r, int sides, int rings, const Paint& pt,
                  float cutLow = -1, float cutHigh = 1);
// Flat ring (annulus) with side walls, lying in the x-z plane between y0 and y1.
void addRing(MeshData& m, float rIn, float rOut, float y0, float y1, int segs, const std::vector<int>& segMats,
             const UvFn& uv);

struct XFrame {
  std::string name;
  Vec3 t;           // rest translation relative to the parent
  int parent = -1;
  std::vector<int> kids;
  bool bone = false;     // receives SkinWeights
  bool holdsMesh = false;
};

struct FramePose {
  Vec3 rot;               // pitch (x), yaw (y), roll (z), radians, applied roll, pitch, yaw
  Vec3 off;               // added to the rest translation
  Vec3 scl{1, 1, 1};
};
using PoseFn = std::function<void(float phase, std::vector<FramePose>& pose)>;

struct XAnimSet {
  std::string name;
  int ticks = 4800;  // period in ticks
  int keys = 24;     // samples over the period
  PoseFn fn;
};

constexpr int kTicksPerSecond = 4800;

struct SkinModel {
  std::vector<XFrame> frames;  // file order; frame 0 is the single top-level frame
  MeshData mesh;
  std::string meshName = "Body";
  std::vector<XAnimSet> sets;

  int add(const std::string& name, int parent, const Vec3& t, bool bone);
  int find(const std::string& name) const;
  Vec3 restWorld(int f) const;  // bind-pose position of a frame
  std::vector<int> visitOrder() const;  // process F, then its sibling chain, then its first child
  int boneCount() const;
};

void writeStaticX(const fs::path& p, const MeshData& m, const std::string& meshName);
void writeSkinnedX(const fs::path& p, const SkinModel& model);

// World matrix of every frame at a set's phase (used by the generator's own checks).
std::vector<Matrix> poseMatrices(const SkinModel& model, int set, float phase);

}  // namespace gen
