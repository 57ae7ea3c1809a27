// Reading .x model files (text encoding) into plain data: frames with their meshes, materials, skin
// weights, and animation sets. The loaders in load.cpp turn this into meshes, hierarchies and controllers.
//
// Model files are untrusted input: every count is checked against the values actually present before
// anything is allocated, every index against its range, and object nesting is limited, so a damaged file
// gives a clean failure and never a crash or a huge allocation.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/status.h"
#include "platform/gfx/device.h"

namespace xfile {

struct Material {
  D3DMATERIAL9 mat;
  bool hasTexture = false;
  std::string texture;  // exactly as written in the file
};

struct Bone {
  std::string name;
  Matrix offset = Matrix::Identity();
  std::vector<DWORD> vertices;  // indices into MeshData's vertices (after splitting)
  std::vector<float> weights;
};

// One mesh, triangulated, with vertices split where a position carries several normals.
struct MeshData {
  std::string name;
  bool hasName = false;
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> uvs;
  std::vector<D3DCOLOR> colors;  // empty when the file gives no vertex colours
  std::vector<DWORD> sourcePosition;  // per vertex: its position index in the file
  std::vector<DWORD> indices;         // 3 per triangle
  std::vector<DWORD> attributes;      // per triangle: material index (0 without a material list)
  bool hasMaterialList = false;
  std::vector<Material> materials;
  std::vector<Bone> bones;  // SkinWeights records in file order

  DWORD NumVertices() const { return static_cast<DWORD>(positions.size()); }
  DWORD NumFaces() const { return static_cast<DWORD>(attributes.size()); }
  // 3 DWORDs per triangle: the triangle across each edge (sharing file positions), 0xFFFFFFFF for none.
  std::vector<DWORD> Adjacency() const;
};

struct Frame {
  std::string name;
  bool hasName = false;
  Matrix transform = Matrix::Identity();
  std::vector<MeshData> meshes;
  std::vector<Frame> children;
};

struct Animation {
  std::string frameName;
  std::vector<std::pair<double, Vec3>> scale;
  std::vector<std::pair<double, Quat>> rotation;
  std::vector<std::pair<double, Vec3>> translation;
};

struct AnimationSetData {
  std::string name;
  std::vector<Animation> animations;
};

struct Scene {
  std::vector<Frame> roots;  // top-level frames (a top-level mesh sits in an unnamed frame)
  double ticksPerSecond = 4800.0;
  std::vector<AnimationSetData> sets;
};

// Parses the contents of a .x file. False (and `error` set) for anything but a well-formed text file.
bool ReadScene(std::string_view contents, Scene* scene, std::string* error);

}  // namespace xfile
