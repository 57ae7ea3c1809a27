// Skin information and its conversion into vertex-blended meshes.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/mesh/hierarchy.h"
#include "platform/mesh/vertex_layout.h"

namespace {
// The device blends at most four matrices per vertex.
constexpr DWORD kMaxBlendMatrices = 4;
// Marks unused bone slots, unmapped vertices and missing neighbours; its value is never a valid
// index for these tables.
constexpr DWORD kEmptySlot = 0xFFFFFFFFu;

using VertexInfluences = std::vector<std::vector<std::pair<DWORD, float>>>;

// Faces of one material that share at most MaxFaceInfl bones, with the vertex copies they own.
struct BoneSet {
  // Attribute (material) id of the set's faces, copied into the bone combination record.
  DWORD attrib;
  // faceStart counts positions in the material-sorted order, which is also the face index in the
  // blended mesh.
  DWORD faceStart, faceCount = 0;
  // Bone ids in the order they joined the set; this order becomes the slot order for both the
  // weights and the table.
  std::vector<DWORD> bones;
  DWORD vertexStart = 0, vertexCount = 0;
};

// The faces, vertex numbering and attribute ids of the blended mesh, in new face order.
struct BlendedFaces {
  // For each vertex of the blended mesh, the source vertex it copies.
  std::vector<DWORD> newToOld;
  std::vector<DWORD> indices;
  std::vector<DWORD> attr;
};

// Distinct bones per face, in bone order; `maxInfl` gets the most on one face, at least 1.
std::vector<std::vector<DWORD>> FaceBones(const DWORD* idx, DWORD nf, const VertexInfluences& infl, DWORD* maxInfl) {
  // Example: a face whose corners have bones {2}, {2, 5} and {7} gets {2, 5, 7}.
  std::vector<std::vector<DWORD>> faceBones(nf);
  DWORD most = 1;
  for (DWORD f = 0; f < nf; ++f) {
    auto& fb = faceBones[f];
    for (int k = 0; k < 3; ++k)
      for (const auto& e : infl[idx[f * 3 + k]]) fb.push_back(e.first);
    std::sort(fb.begin(), fb.end());
    fb.erase(std::unique(fb.begin(), fb.end()), fb.end());
    most = std::max(most, static_cast<DWORD>(fb.size()));
  }
  *maxInfl = most;
  return faceBones;
}

// Faces grouped by material, face order kept inside a material.
std::vector<DWORD> OrderByMaterial(const DWORD* attr, DWORD nf) {
  std::vector<DWORD> order(nf);
  for (DWORD f = 0; f < nf; ++f) order[f] = f;
  // Stable sort keeps original face order within each material, so faceRemap stays predictable.
  std::stable_sort(order.begin(), order.end(), [attr](DWORD a, DWORD b) { return attr[a] < attr[b]; });
  return order;
}

// Greedy sets: a face joins the open set when the set's bones plus its own still fit.
std::vector<BoneSet> GroupFaces(const std::vector<DWORD>& order, const DWORD* attr,
                                const std::vector<std::vector<DWORD>>& faceBones, DWORD maxInfl) {
  std::vector<BoneSet> sets;
  // Example with maxInfl 3: faces of one material with bones {1, 2}, {2, 3} and {4} give sets {1,
  // 2, 3} and {4}. A change of material always opens a new set.
  for (DWORD i = 0; i < order.size(); ++i) {
    const DWORD f = order[i];
    bool fits = !sets.empty() && sets.back().attrib == attr[f];
    std::vector<DWORD> merged;
    if (fits) {
      merged = sets.back().bones;
      for (DWORD b : faceBones[f])
        if (std::find(merged.begin(), merged.end(), b) == merged.end()) merged.push_back(b);
      fits = merged.size() <= maxInfl;
    }
    if (!fits) {
      // A new set's own face bones never exceed maxInfl, since maxInfl is the most of any face.
      sets.push_back(BoneSet{attr[f], i, 0, faceBones[f]});
    } else {
      sets.back().bones = std::move(merged);
    }
    ++sets.back().faceCount;
  }
  return sets;
}

// Vertices: each set gets its own copies, numbered in order of first use.
BlendedFaces SplitVertices(std::vector<BoneSet>& sets, const std::vector<DWORD>& order, const DWORD* idx,
                           DWORD nv) {
  BlendedFaces out;
  out.indices.resize(order.size() * 3);
  out.attr.resize(order.size());
  std::vector<DWORD> local(nv, kEmptySlot);
  for (size_t s = 0; s < sets.size(); ++s) {
    // Cleared per set, so a vertex used by two sets gets a copy in each; a set's vertices are then
    // contiguous and its weights refer to its own slots.
    std::fill(local.begin(), local.end(), kEmptySlot);
    sets[s].vertexStart = static_cast<DWORD>(out.newToOld.size());
    for (DWORD i = sets[s].faceStart; i < sets[s].faceStart + sets[s].faceCount; ++i) {
      const DWORD f = order[i];
      for (int k = 0; k < 3; ++k) {
        DWORD old = idx[f * 3 + k];
        if (local[old] == kEmptySlot) {
          local[old] = static_cast<DWORD>(out.newToOld.size());
          out.newToOld.push_back(old);
        }
        out.indices[static_cast<size_t>(i) * 3 + k] = local[old];
      }
      // Attribute ids of the blended mesh are set indices, so each set is its own subset.
      out.attr[i] = static_cast<DWORD>(s);
    }
    sets[s].vertexCount = static_cast<DWORD>(out.newToOld.size()) - sets[s].vertexStart;
  }
  return out;
}

DWORD BlendedFVF(DWORD srcFvf, DWORD numWeights) {
  // Indexed by numWeights, which is 0 to 3 because the caller limits maxInfl to 4.
  static const DWORD kPosition[] = {D3DFVF_XYZ, D3DFVF_XYZB1, D3DFVF_XYZB2, D3DFVF_XYZB3};
  // Only normal, diffuse and one texture set carry over; other bits of the source format are
  // dropped.
  return kPosition[numWeights] | (srcFvf & (D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1));
}

HRESULT CreateBlendedMesh(Mesh* src, DWORD nf, DWORD nv, DWORD options, DWORD fvf, Mesh** m) {
  Device* device = nullptr;
  // GetDevice adds a reference and the new mesh takes its own, so this one is released after
  // creation.
  src->GetDevice(&device);
  HRESULT hr = D3DXCreateMeshFVF(nf, nv, options, fvf, device, m);
  if (device) device->Release();
  return hr;
}

void WriteBlendedVertices(Mesh* src, Mesh* m, const std::vector<BoneSet>& sets, const std::vector<DWORD>& newToOld,
                          const VertexInfluences& infl, DWORD numWeights) {
  const VertexLayout from(src->GetFVF()), to(m->GetFVF());
  const unsigned char* sv = src->VertexData();
  unsigned char* dv = m->VertexData();
  for (const BoneSet& set : sets) {
    const std::vector<DWORD>& slots = set.bones;
    for (DWORD v = set.vertexStart; v < set.vertexStart + set.vertexCount; ++v) {
      const DWORD old = newToOld[v];
      unsigned char* d = dv + static_cast<size_t>(v) * to.stride;
      CopyVertex(from, sv + static_cast<size_t>(old) * from.stride, to, d);
      // Weights renormalised over the set's slots; the device implies the last used slot's weight as one
      // minus the others, so a vertex without influence (all stored weights zero) follows that slot alone.
      float total = 0;
      for (const auto& e : infl[old]) total += e.second;
      // Example: a vertex with bone 3 at 0.6 and bone 5 at 0.2 in a set with slots [3, 5, 8] and
      // two stored weights gets 0.75 and 0.25, leaving 0 implied for bone 8.
      for (DWORD j = 0; j < numWeights; ++j) {
        float w = 0;
        if (j < slots.size() && total > 0) {
          for (const auto& e : infl[old])
            if (e.first == slots[j]) w = e.second / total;
        }
        std::memcpy(d + to.weight + 4 * j, &w, 4);
      }
    }
  }
}

void WriteFaces(Mesh* m, const BlendedFaces& faces) {
  DWORD* mi = nullptr;
  // Unlocking after writing rebuilds the per-subset index lists.
  m->LockIndexBuffer(0, reinterpret_cast<void**>(&mi));
  std::copy(faces.indices.begin(), faces.indices.end(), mi);
  m->UnlockIndexBuffer();
  DWORD* ma = nullptr;
  m->LockAttributeBuffer(0, &ma);
  std::copy(faces.attr.begin(), faces.attr.end(), ma);
  m->UnlockAttributeBuffer();
}

// The table, then every set's bone slots, in one buffer.
HRESULT CreateCombinationTable(const std::vector<BoneSet>& sets, DWORD maxInfl, Buffer** out) {
  const size_t tableBytes = sets.size() * sizeof(D3DXBONECOMBINATION);
  Buffer* table = nullptr;
  // Records first, then maxInfl slot ids per set; the record pointers aim into the same buffer, so
  // they stay valid as long as the buffer.
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(tableBytes + sets.size() * maxInfl * sizeof(DWORD)), &table);
  if (FAILED(hr)) return hr;
  auto* base = static_cast<unsigned char*>(table->GetBufferPointer());
  auto* rec = reinterpret_cast<D3DXBONECOMBINATION*>(base);
  auto* ids = reinterpret_cast<DWORD*>(base + tableBytes);
  for (size_t s = 0; s < sets.size(); ++s) {
    DWORD* slot = ids + s * maxInfl;
    // Example with maxInfl 3: bones {4, 9} give slots {4, 9, 0xFFFFFFFF}.
    for (DWORD j = 0; j < maxInfl; ++j) slot[j] = j < sets[s].bones.size() ? sets[s].bones[j] : kEmptySlot;
    rec[s] = D3DXBONECOMBINATION{sets[s].attrib, sets[s].faceStart, sets[s].faceCount, sets[s].vertexStart,
                                 sets[s].vertexCount, slot};
  }
  *out = table;
  return S_OK;
}

HRESULT CreateVertexRemap(const std::vector<DWORD>& newToOld, Buffer** out) {
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(newToOld.size() * sizeof(DWORD)), out);
  if (FAILED(hr)) return hr;
  std::memcpy((*out)->GetBufferPointer(), newToOld.data(), newToOld.size() * sizeof(DWORD));
  return S_OK;
}

void RemapAdjacency(const std::vector<DWORD>& order, const DWORD* adjacencyIn, DWORD* adjacencyOut) {
  const DWORD nf = static_cast<DWORD>(order.size());
  std::vector<DWORD> oldToNew(nf);
  // Inverts the face order: order[i] is the old face of new face i.
  for (DWORD i = 0; i < nf; ++i) oldToNew[order[i]] = i;
  for (DWORD i = 0; i < nf; ++i)
    for (int e = 0; e < 3; ++e) {
      DWORD n = adjacencyIn ? adjacencyIn[order[i] * 3 + e] : kEmptySlot;
      // Missing input adjacency, out-of-range neighbours and the empty marker all become
      // kEmptySlot.
      adjacencyOut[i * 3 + e] = n < nf ? oldToNew[n] : kEmptySlot;
    }
}
}  // namespace

SkinInfo::SkinInfo(DWORD numVertices, DWORD fvf, DWORD numBones)
    : numVertices_(numVertices), fvf_(fvf), bones_(numBones) {}

HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, SkinInfo** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  try {
    *out = new SkinInfo(numVertices, fvf, numBones);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

const char* SkinInfo::GetBoneName(DWORD bone) const {
  return bone < bones_.size() ? bones_[bone].name.c_str() : nullptr;
}

// The pointer lets callers edit the matrix in place; it is null for a bone out of range.
Matrix* SkinInfo::GetBoneOffsetMatrix(DWORD bone) { return bone < bones_.size() ? &bones_[bone].offset : nullptr; }

DWORD SkinInfo::GetNumBoneInfluences(DWORD bone) const {
  return bone < bones_.size() ? static_cast<DWORD>(bones_[bone].vertices.size()) : 0;
}

HRESULT SkinInfo::GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) const {
  if (bone >= bones_.size() || !vertices || !weights) return D3DERR_INVALIDCALL;
  const Bone& b = bones_[bone];
  // The output arrays must hold GetNumBoneInfluences(bone) entries.
  std::copy(b.vertices.begin(), b.vertices.end(), vertices);
  std::copy(b.weights.begin(), b.weights.end(), weights);
  return S_OK;
}

HRESULT SkinInfo::GetMaxVertexInfluences(DWORD* maxVertexInfluences) const {
  if (!maxVertexInfluences) return D3DERR_INVALIDCALL;
  // Counts per vertex the distinct bones with a positive weight on it.
  std::vector<DWORD> count(numVertices_, 0);
  for (const Bone& b : bones_) {
    // A bone listing one vertex twice still counts once for it.
    std::vector<DWORD> seen;
    for (size_t i = 0; i < b.vertices.size(); ++i)
      if (b.weights[i] > 0.0f) seen.push_back(b.vertices[i]);
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    for (DWORD v : seen) ++count[v];
  }
  DWORD m = 0;
  for (DWORD c : count) m = std::max(m, c);
  *maxVertexInfluences = m;
  return S_OK;
}

HRESULT SkinInfo::SetBoneName(DWORD bone, const char* name) {
  if (bone >= bones_.size() || !name) return D3DERR_INVALIDCALL;
  bones_[bone].name = name;
  return S_OK;
}

HRESULT SkinInfo::SetBoneOffsetMatrix(DWORD bone, const Matrix* offset) {
  if (bone >= bones_.size() || !offset) return D3DERR_INVALIDCALL;
  bones_[bone].offset = *offset;
  return S_OK;
}

HRESULT SkinInfo::SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD* vertices, const float* weights) {
  if (bone >= bones_.size() || (numInfluences && (!vertices || !weights))) return D3DERR_INVALIDCALL;
  // Every vertex is checked before anything is stored, so a failure keeps the bone's previous
  // influences.
  for (DWORD i = 0; i < numInfluences; ++i)
    if (vertices[i] >= numVertices_) return D3DERR_INVALIDCALL;
  bones_[bone].vertices.assign(vertices, vertices + numInfluences);
  bones_[bone].weights.assign(weights, weights + numInfluences);
  return S_OK;
}

// Influences per vertex, by bone (weights of repeated entries add up); only positive weights count.
std::vector<std::vector<std::pair<DWORD, float>>> SkinInfo::CollectInfluences() const {
  // Indexing by vertex relies on SetBoneInfluence having rejected vertices past numVertices_.
  VertexInfluences infl(numVertices_);
  for (DWORD b = 0; b < bones_.size(); ++b) {
    const Bone& bone = bones_[b];
    for (size_t i = 0; i < bone.vertices.size(); ++i) {
      // The negated test also skips NaN weights along with zero and negative ones.
      if (!(bone.weights[i] > 0.0f)) continue;
      auto& list = infl[bone.vertices[i]];
      auto it = std::find_if(list.begin(), list.end(), [b](const auto& e) { return e.first == b; });
      if (it != list.end()) {
        it->second += bone.weights[i];
      } else {
        list.push_back({b, bone.weights[i]});
      }
    }
  }
  return infl;
}

HRESULT SkinInfo::ConvertToBlendedMesh(Mesh* src, DWORD options, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                       DWORD* faceRemap, Buffer** vertexRemap, DWORD* maxFaceInfl,
                                       DWORD* numBoneCombinations, Buffer** boneCombinationTable, Mesh** out) {
  // Outputs are cleared first so every failure path leaves them null.
  if (vertexRemap) *vertexRemap = nullptr;
  if (boneCombinationTable) *boneCombinationTable = nullptr;
  if (out) *out = nullptr;
  if (!src || !out || !maxFaceInfl || !numBoneCombinations || !boneCombinationTable) return D3DERR_INVALIDCALL;
  if (src->GetNumVertices() != numVertices_) return D3DERR_INVALIDCALL;
  const DWORD nv = numVertices_, nf = src->GetNumFaces();
  const DWORD* idx = src->IndexData();
  // Every index must name a vertex, since the influence list and split tables are indexed by it.
  for (DWORD i = 0; i < nf * 3; ++i)
    if (idx[i] >= nv) return D3DERR_INVALIDCALL;

  try {
    const VertexInfluences infl = CollectInfluences();
    DWORD maxInfl = 1;
    const std::vector<std::vector<DWORD>> faceBones = FaceBones(idx, nf, infl, &maxInfl);
    // A face needing more than four bones cannot be blended, and the whole conversion fails.
    if (maxInfl > kMaxBlendMatrices) return E_FAIL;

    const DWORD* attr = src->AttributeData();
    const std::vector<DWORD> order = OrderByMaterial(attr, nf);
    std::vector<BoneSet> sets = GroupFaces(order, attr, faceBones, maxInfl);
    const BlendedFaces faces = SplitVertices(sets, order, idx, nv);

    // One weight less than the bones per face: the last weight is implied as one minus the others.
    const DWORD numWeights = maxInfl - 1;
    Mesh* m = nullptr;
    HRESULT hr = CreateBlendedMesh(src, nf, static_cast<DWORD>(faces.newToOld.size()), options,
                                   BlendedFVF(src->GetFVF(), numWeights), &m);
    if (FAILED(hr)) return hr;
    WriteBlendedVertices(src, m, sets, faces.newToOld, infl, numWeights);
    WriteFaces(m, faces);

    Buffer* table = nullptr;
    hr = CreateCombinationTable(sets, maxInfl, &table);
    if (FAILED(hr)) {
      m->Release();
      return hr;
    }
    if (vertexRemap) {
      hr = CreateVertexRemap(faces.newToOld, vertexRemap);
      if (FAILED(hr)) {
        table->Release();
        m->Release();
        return hr;
      }
    }
    // faceRemap[i] is the source face of new face i; the caller's array must hold one entry per
    // face.
    if (faceRemap) std::copy(order.begin(), order.end(), faceRemap);
    if (adjacencyOut) RemapAdjacency(order, adjacencyIn, adjacencyOut);
    *maxFaceInfl = maxInfl;
    *numBoneCombinations = static_cast<DWORD>(sets.size());
    *boneCombinationTable = table;
    *out = m;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
