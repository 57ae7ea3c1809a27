/*
 * Keeps a mesh in memory as vertex bytes laid out by an FVF, 32-bit indices three per face, and
 * one attribute id per face. Locking the index or attribute buffer marks the per-attribute index
 * lists stale. DrawSubset rebuilds them lazily, checking every index against the vertex count, and
 * sends one attribute's triangles to the device as a user-pointer draw. Buffer creation,
 * face-based vertex normals and ray picking over the same arrays sit alongside.
 */
#include "platform/mesh/mesh.h"

#include <cstring>
#include <new>

#include "platform/mesh/vertex_layout.h"

HRESULT D3DXCreateBuffer(DWORD size, Buffer** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  try {
    *out = new Buffer(size);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// The optimisation bits are cleared and 32-bit indices are forced, since indices_ always holds
// DWORDs. The device is referenced for the mesh's lifetime.
Mesh::Mesh(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, Device* device)
    : numFaces_(numFaces),
      numVertices_(numVertices),
      options_((options & ~D3DXMESHOPT_MASK) | D3DXMESH_32BIT),
      fvf_(fvf),
      stride_(FvfVertexSize(fvf)),
      device_(device),
      vertices_(static_cast<size_t>(numVertices) * FvfVertexSize(fvf)),
      indices_(static_cast<size_t>(numFaces) * 3),
      attributes_(numFaces) {
  if (device_) device_->AddRef();
}

Mesh::~Mesh() {
  if (device_) device_->Release();
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, Device* device, Mesh** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (numFaces == 0 || numVertices == 0) return E_INVALIDARG;
  DWORD pos = fvf & D3DFVF_POSITION_MASK;
  // Only the XYZ and XYZB1 to XYZB3 position forms are accepted.
  if (pos != D3DFVF_XYZ && pos != D3DFVF_XYZB1 && pos != D3DFVF_XYZB2 && pos != D3DFVF_XYZB3) return E_INVALIDARG;
  try {
    *out = new Mesh(numFaces, numVertices, options, fvf, device);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT Mesh::GetDevice(Device** device) const {
  if (!device) return D3DERR_INVALIDCALL;
  *device = device_;
  if (device_) device_->AddRef();
  // Without a device, *device is set to null and the call fails.
  return device_ ? S_OK : D3DERR_INVALIDCALL;
}

Vec3 Mesh::Position(DWORD i) const {
  Vec3 p;
  // Position occupies the first 12 bytes of every vertex.
  std::memcpy(&p.x, vertices_.data() + static_cast<size_t>(i) * stride_, 12);
  return p;
}

// Converts vertex by vertex through CopyVertex into the new layout, copies indices and attributes
// unchanged, and falls back to this mesh's device when none is given.
HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, Device* device, Mesh** out) const {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  Mesh* m = nullptr;
  HRESULT hr = D3DXCreateMeshFVF(numFaces_, numVertices_, options, fvf, device ? device : device_, &m);
  if (FAILED(hr)) return hr;
  const VertexLayout from(fvf_), to(fvf);
  for (DWORD i = 0; i < numVertices_; ++i) {
    const unsigned char* s = vertices_.data() + static_cast<size_t>(i) * stride_;
    unsigned char* d = m->vertices_.data() + static_cast<size_t>(i) * m->stride_;
    CopyVertex(from, s, to, d);
  }
  m->indices_ = indices_;
  m->attributes_ = attributes_;
  *out = m;
  return S_OK;
}

// A vertex lock leaves the draw lists valid, because they hold only indices.
HRESULT Mesh::LockVertexBuffer(DWORD, void** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = vertices_.data();
  return S_OK;
}
HRESULT Mesh::UnlockVertexBuffer() { return S_OK; }
HRESULT Mesh::LockIndexBuffer(DWORD, void** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = indices_.data();
  subsetsValid_ = false;
  return S_OK;
}
HRESULT Mesh::UnlockIndexBuffer() {
  subsetsValid_ = false;
  return S_OK;
}
HRESULT Mesh::LockAttributeBuffer(DWORD, DWORD** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = attributes_.data();
  subsetsValid_ = false;
  return S_OK;
}
HRESULT Mesh::UnlockAttributeBuffer() {
  subsetsValid_ = false;
  return S_OK;
}

// Reports one range per run of equal attribute ids in face order, so the same id in two separate
// runs yields two entries: attributes 0,0,1,0 give three ranges. A null table only counts, and a
// table shorter than the runs fails.
HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) const {
  if (!size) return D3DERR_INVALIDCALL;
  DWORD count = 0;
  DWORD f = 0;
  while (f < numFaces_) {
    DWORD start = f;
    DWORD id = attributes_[f];
    DWORD lo = 0xFFFFFFFFu, hi = 0;
    while (f < numFaces_ && attributes_[f] == id) {
      for (int k = 0; k < 3; ++k) {
        DWORD v = indices_[static_cast<size_t>(f) * 3 + k];
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
      ++f;
    }
    if (table) {
      if (count >= *size) return D3DERR_INVALIDCALL;
      // The vertex range spans from the lowest to the highest index the run uses, inclusive.
      table[count] = D3DXATTRIBUTERANGE{id, start, f - start, lo, hi - lo + 1};
    }
    ++count;
  }
  *size = count;
  return S_OK;
}

// Groups the indices of each attribute id's faces in face order and records whether every index
// falls inside the vertex array.
void Mesh::RebuildSubsets() {
  subsets_.clear();
  indicesValid_ = true;
  for (DWORD i : indices_)
    if (i >= numVertices_) indicesValid_ = false;
  for (DWORD f = 0; f < numFaces_; ++f) {
    DWORD id = attributes_[f];
    // Attribute ids are small in practice; an absurd one would only waste a slot table, so such faces are
    // simply never drawn.
    if (id >= (1u << 16)) continue;
    if (id >= subsets_.size()) subsets_.resize(static_cast<size_t>(id) + 1);
    const DWORD* tri = &indices_[static_cast<size_t>(f) * 3];
    subsets_[id].insert(subsets_[id].end(), tri, tri + 3);
  }
  subsetsValid_ = true;
}

HRESULT Mesh::DrawSubset(DWORD attribId) {
  if (!device_) return D3DERR_INVALIDCALL;
  if (!subsetsValid_) RebuildSubsets();
  // An index past the vertex array (a caller wrote a bad index buffer) must not reach the device.
  if (!indicesValid_) return D3DERR_INVALIDCALL;
  // An attribute with no faces draws nothing and still succeeds.
  if (attribId >= subsets_.size() || subsets_[attribId].empty()) return S_OK;
  const std::vector<DWORD>& list = subsets_[attribId];
  device_->SetFVF(fvf_);
  return device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, numVertices_, static_cast<UINT>(list.size() / 3),
                                         list.data(), D3DFMT_INDEX32, vertices_.data(), stride_);
}

// Each face adds its unit normal to its three vertices, regardless of the face's area. Faces with
// an out-of-range index are skipped, and each sum is normalised at the end.
void ComputeVertexNormals(const Vec3* positions, DWORD numVertices, const DWORD* indices, DWORD numFaces,
                          Vec3* normals) {
  std::vector<Vec3> acc(numVertices);
  for (DWORD f = 0; f < numFaces; ++f) {
    DWORD a = indices[f * 3], b = indices[f * 3 + 1], c = indices[f * 3 + 2];
    if (a >= numVertices || b >= numVertices || c >= numVertices) continue;
    Vec3 e1 = positions[b] - positions[a], e2 = positions[c] - positions[a], n;
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&n, &n);
    acc[a] += n;
    acc[b] += n;
    acc[c] += n;
  }
  for (DWORD i = 0; i < numVertices; ++i) D3DXVec3Normalize(&normals[i], &acc[i]);
}

// The adjacency argument is ignored. Normals are recomputed from positions and faces and written
// into each vertex's normal slot, which the FVF must have.
HRESULT D3DXComputeNormals(Mesh* mesh, const DWORD*) {
  if (!mesh) return D3DERR_INVALIDCALL;
  const VertexLayout lay(mesh->GetFVF());
  if (lay.normal < 0) return D3DERR_INVALIDCALL;
  const DWORD nv = mesh->GetNumVertices();
  std::vector<Vec3> pos(nv), normals(nv);
  for (DWORD i = 0; i < nv; ++i) pos[i] = mesh->Position(i);
  ComputeVertexNormals(pos.data(), nv, mesh->IndexData(), mesh->GetNumFaces(), normals.data());
  unsigned char* v = mesh->VertexData();
  const DWORD stride = mesh->GetNumBytesPerVertex();
  for (DWORD i = 0; i < nv; ++i) std::memcpy(v + static_cast<size_t>(i) * stride + lay.normal, &normals[i].x, 12);
  return S_OK;
}

// Tests the ray against every in-range triangle, keeps the nearest hit, and optionally returns all
// hits in face order in a new buffer.
HRESULT D3DXIntersect(Mesh* mesh, const Vec3* rayPos, const Vec3* rayDir, BOOL* hit, DWORD* faceIndex, float* u,
                      float* v, float* dist, Buffer** allHits, DWORD* countOfHits) {
  if (hit) *hit = FALSE;
  if (faceIndex) *faceIndex = 0;
  if (u) *u = 0;
  if (v) *v = 0;
  if (dist) *dist = 0;
  if (allHits) *allHits = nullptr;
  if (countOfHits) *countOfHits = 0;
  if (!mesh || !rayPos || !rayDir) return D3DERR_INVALIDCALL;
  const DWORD nv = mesh->GetNumVertices(), nf = mesh->GetNumFaces();
  const DWORD* idx = mesh->IndexData();
  std::vector<D3DXINTERSECTINFO> hits;
  bool any = false;
  D3DXINTERSECTINFO best;
  for (DWORD f = 0; f < nf; ++f) {
    DWORD a = idx[f * 3], b = idx[f * 3 + 1], c = idx[f * 3 + 2];
    if (a >= nv || b >= nv || c >= nv) continue;
    Vec3 p0 = mesh->Position(a), p1 = mesh->Position(b), p2 = mesh->Position(c);
    float uu, vv, tt;
    if (!D3DXIntersectTri(&p0, &p1, &p2, rayPos, rayDir, &uu, &vv, &tt)) continue;
    D3DXINTERSECTINFO info{f, uu, vv, tt};
    // The hit list is kept only when the caller asked for the count or for the buffer.
    if (allHits || countOfHits) hits.push_back(info);
    // Strictly nearer only: of equally near faces the first in face order wins.
    if (!any || tt < best.Dist) {
      best = info;
      any = true;
    }
  }
  if (any) {
    if (hit) *hit = TRUE;
    if (faceIndex) *faceIndex = best.FaceIndex;
    if (u) *u = best.U;
    if (v) *v = best.V;
    if (dist) *dist = best.Dist;
  }
  if (countOfHits) *countOfHits = static_cast<DWORD>(hits.size());
  if (allHits && !hits.empty()) {
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(hits.size() * sizeof(D3DXINTERSECTINFO)), allHits);
    // On buffer failure the nearest-hit outputs and the count are already written.
    if (FAILED(hr)) return hr;
    std::memcpy((*allHits)->GetBufferPointer(), hits.data(), hits.size() * sizeof(D3DXINTERSECTINFO));
  }
  return S_OK;
}
