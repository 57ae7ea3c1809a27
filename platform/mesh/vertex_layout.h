// Byte offsets of the elements of a vertex format (-1 = absent), and copying between formats.
#pragma once
#include <cstring>

#include "platform/core/status.h"
#include "platform/core/math.h"
#include "platform/gfx/device.h"

struct VertexLayout {
  int weights = 0;  // number of blend weights
  int weight = -1, normal = -1, diffuse = -1, uv = -1;
  int stride = 0;

  explicit VertexLayout(DWORD fvf) {
    int o = 12;
    switch (fvf & D3DFVF_POSITION_MASK) {
      case D3DFVF_XYZB1: weights = 1; break;
      case D3DFVF_XYZB2: weights = 2; break;
      case D3DFVF_XYZB3: weights = 3; break;
      default: break;
    }
    if (weights) {
      weight = o;
      o += 4 * weights;
    }
    if (fvf & D3DFVF_NORMAL) {
      normal = o;
      o += 12;
    }
    if (fvf & D3DFVF_DIFFUSE) {
      diffuse = o;
      o += 4;
    }
    if (fvf & D3DFVF_TEX1) {
      uv = o;
      o += 8;
    }
    stride = o;
  }
};

// Copies the elements both layouts share; the others start at zero, a new diffuse colour at opaque white.
inline void CopyVertex(const VertexLayout& from, const unsigned char* s, const VertexLayout& to, unsigned char* d) {
  std::memset(d, 0, to.stride);
  std::memcpy(d, s, 12);
  for (int w = 0; w < to.weights && w < from.weights; ++w) std::memcpy(d + to.weight + 4 * w, s + from.weight + 4 * w, 4);
  if (to.normal >= 0 && from.normal >= 0) std::memcpy(d + to.normal, s + from.normal, 12);
  if (to.diffuse >= 0) {
    if (from.diffuse >= 0) {
      std::memcpy(d + to.diffuse, s + from.diffuse, 4);
    } else {
      const D3DCOLOR white = 0xFFFFFFFFu;
      std::memcpy(d + to.diffuse, &white, 4);
    }
  }
  if (to.uv >= 0 && from.uv >= 0) std::memcpy(d + to.uv, s + from.uv, 8);
}

// Vertex normals from the faces around each vertex: unit face normals (cross(p1 - p0, p2 - p0), which faces
// the viewer for clockwise triangles) summed and normalised; an unused vertex gets a zero normal.
void ComputeVertexNormals(const Vec3* positions, DWORD numVertices, const DWORD* indices, DWORD numFaces,
                          Vec3* normals);
