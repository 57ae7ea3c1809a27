// The two .x loaders (one flattened mesh; a frame hierarchy through the program's allocator) and the
// frame helpers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/file.h"
#include "platform/core/loading.h"
#include "platform/core/log.h"
#include "platform/mesh/anim.h"
#include "platform/mesh/hierarchy.h"
#include "platform/mesh/mesh.h"
#include "platform/mesh/vertex_layout.h"
#include "platform/mesh/xfile.h"

namespace {

constexpr std::string_view kModelKind = "model";

// The parse of `contents`, kept by the bytes (every battle loads the same models again, and parsing the
// text is most of the loading); a file load gives its own copy of the text as `owned` (same bytes) for the
// cache to keep rather than copy, and must not use it afterwards.
std::shared_ptr<const xfile::Scene> ParseScene(std::string_view contents, std::string* owned, std::string* why) {
  auto parse = [](std::string_view text, std::string* reason) -> std::shared_ptr<const void> {
    auto scene = std::make_shared<xfile::Scene>();
    if (!xfile::ReadScene(text, scene.get(), reason)) return nullptr;
    return scene;
  };
  return std::static_pointer_cast<const xfile::Scene>(ParsedContents(kModelKind, contents, owned, parse, why));
}

// Waits for the prefetch of `file`, if a worker is at it, and forgets it. The parse lands among the kept
// parses, so the load reads the file again and finds its scene there while the file holds the same bytes.
void WaitForPrefetch(const char* file) {
  bool parsed = false;
  TakePrefetchedFile(kModelKind, file, &parsed);
}

// Position, normal and one UV set are always present; a diffuse colour is added only when the mesh
// carries vertex colours, so meshes without them get the smaller vertex.
DWORD MeshFvf(bool colors) { return D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 | (colors ? D3DFVF_DIFFUSE : 0); }

// Writes vertices i of the given arrays in the layout `lay` at `dst`.
void PutVertex(const VertexLayout& lay, unsigned char* dst, const Vec3& p, const Vec3& n, const Vec2& uv,
               D3DCOLOR color) {
  // Position always sits at offset 0. Each other element is written only where the layout gives it
  // a non-negative offset; for example, there is no diffuse write when the FVF lacks
  // D3DFVF_DIFFUSE.
  std::memcpy(dst, &p.x, 12);
  if (lay.normal >= 0) std::memcpy(dst + lay.normal, &n.x, 12);
  if (lay.diffuse >= 0) std::memcpy(dst + lay.diffuse, &color, 4);
  if (lay.uv >= 0) std::memcpy(dst + lay.uv, &uv.x, 8);
}

// Creates a mesh with d's face and vertex counts and fills its vertex, index and attribute buffers
// from d. The raw copies assume d.indices holds three entries per face and d.attributes one per
// face, matching the sizes the mesh allocates, and that normals and uvs run parallel to positions.
HRESULT MakeMesh(const xfile::MeshData& d, DWORD options, Device* device, Mesh** out) {
  const bool colors = !d.colors.empty();
  const DWORD fvf = MeshFvf(colors);
  // D3DXCreateMeshFVF rejects zero faces or zero vertices with E_INVALIDARG, which is why callers
  // screen out faceless meshes before reaching this call.
  HRESULT hr = D3DXCreateMeshFVF(d.NumFaces(), d.NumVertices(), options, fvf, device, out);
  if (FAILED(hr)) return hr;
  Mesh* m = *out;
  const VertexLayout lay(fvf);
  unsigned char* v = nullptr;
  m->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  for (DWORD i = 0; i < d.NumVertices(); ++i)
    PutVertex(lay, v + static_cast<size_t>(i) * lay.stride, d.positions[i], d.normals[i], d.uvs[i],
              colors ? d.colors[i] : 0xFFFFFFFFu);
  m->UnlockVertexBuffer();
  DWORD* idx = nullptr;
  m->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
  // Locking the index and attribute buffers marks the mesh's per-attribute draw lists stale, so
  // the next DrawSubset regroups the faces copied here.
  std::memcpy(idx, d.indices.data(), d.indices.size() * sizeof(DWORD));
  m->UnlockIndexBuffer();
  DWORD* attr = nullptr;
  m->LockAttributeBuffer(0, &attr);
  std::memcpy(attr, d.attributes.data(), d.attributes.size() * sizeof(DWORD));
  m->UnlockAttributeBuffer();
  return S_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Static load.

struct Flat {
  // All meshes of the scene merged into one, with positions and normals already in root space.
  xfile::MeshData mesh;
  // Materials of every mesh, in the order of the merged attribute ids.
  std::vector<xfile::Material> materials;
  // True when at least one merged mesh had a material list; LoadStatic reports no materials when
  // this is false.
  bool anyMaterialList = false;
};

// Walks the tree depth-first and pairs each mesh with its frame's transform times the parent's. In
// row-vector order this applies the frame's own transform first, then its ancestors'.
void CollectMeshes(const xfile::Frame& f, const Matrix& parent, std::vector<std::pair<const xfile::MeshData*, Matrix>>* out) {
  Matrix combined = f.transform * parent;
  for (const xfile::MeshData& m : f.meshes) out->push_back({&m, combined});
  for (const xfile::Frame& c : f.children) CollectMeshes(c, combined, out);
}

// Every mesh of the scene in one, moved by its frame, with the materials of all of them in file order.
void MergeMeshes(const xfile::Scene& scene, Flat* flat) {
  std::vector<std::pair<const xfile::MeshData*, Matrix>> parts;
  for (const xfile::Frame& f : scene.roots) CollectMeshes(f, Matrix::Identity(), &parts);
  xfile::MeshData& all = flat->mesh;
  std::vector<xfile::Material>& mats = flat->materials;
  // A first pass decides for the whole scene whether attributes index materials and whether a
  // colour array exists. Every mesh is then merged the same way, and the arrays stay parallel to
  // positions.
  bool anyList = false, anyColors = false;
  for (const auto& [m, world] : parts) {
    anyList = anyList || m->hasMaterialList;
    anyColors = anyColors || !m->colors.empty();
  }
  flat->anyMaterialList = anyList;
  DWORD posBase = 0;  // file positions of the meshes so far, so that edges never join two meshes
  for (const auto& [m, world] : parts) {
    // The offset added to this mesh's indices. For example, after a first mesh of 8 vertices, the
    // second mesh's index 0 becomes 8.
    const DWORD base = static_cast<DWORD>(all.positions.size());
    // Where this mesh's materials begin in the merged list. If the first mesh brought 2 materials,
    // a following mesh without a list gets its white material at index 2.
    DWORD matBase = static_cast<DWORD>(mats.size());
    if (m->hasMaterialList) {
      mats.insert(mats.end(), m->materials.begin(), m->materials.end());
    } else if (anyList) {
      // A mesh without materials among meshes with them draws in plain white.
      xfile::Material white;
      white.mat.Diffuse = ColorF(1, 1, 1, 1);
      mats.push_back(white);
    }
    for (DWORD i = 0; i < m->NumVertices(); ++i) {
      Vec3 p, n;
      // TransformCoord applies translation and TransformNormal ignores it; the normal is
      // renormalised because scaling in the frame transform changes its length.
      D3DXVec3TransformCoord(&p, &m->positions[i], &world);
      D3DXVec3TransformNormal(&n, &m->normals[i], &world);
      D3DXVec3Normalize(&n, &n);
      all.positions.push_back(p);
      all.normals.push_back(n);
      all.uvs.push_back(m->uvs[i]);
      // The colour array exists only if some mesh had colours; meshes without colours fill in
      // white so the array stays the length of positions.
      if (anyColors) all.colors.push_back(m->colors.empty() ? 0xFFFFFFFFu : m->colors[i]);
      // Offsetting by posBase keeps the shared-position numbers of different meshes from
      // coinciding.
      all.sourcePosition.push_back(posBase + m->sourcePosition[i]);
    }
    for (DWORD i : m->indices) all.indices.push_back(base + i);
    DWORD used = 0;
    // The count of source positions this mesh used is its highest value plus one. For example,
    // values up to 5 advance posBase by 6.
    for (DWORD p : m->sourcePosition) used = std::max(used, p + 1);
    posBase += used;
    // Without any material list every face gets 0. A mesh with a list maps attribute a to matBase
    // + a. A mesh without one maps every face to matBase, its white entry.
    for (DWORD a : m->attributes) all.attributes.push_back(anyList ? matBase + (m->hasMaterialList ? a : 0) : 0);
  }
}

// Builds a DWORD buffer holding the adjacency of the merged mesh, computed from its parsed data
// rather than from the created mesh object.
HRESULT MakeAdjacencyBuffer(const xfile::MeshData& mesh, Buffer** out) {
  std::vector<DWORD> a = mesh.Adjacency();
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(a.size() * sizeof(DWORD)), out);
  if (SUCCEEDED(hr)) std::memcpy((*out)->GetBufferPointer(), a.data(), a.size() * sizeof(DWORD));
  return hr;
}

// The material records first, then the texture names they point at.
HRESULT MakeMaterialBuffer(const std::vector<xfile::Material>& mats, Buffer** out) {
  const DWORD n = static_cast<DWORD>(mats.size());
  // The size covers n records plus each texture name with its terminator. For example, two
  // materials with one texture named "a.png" add 6 bytes.
  size_t size = n * sizeof(D3DXMATERIAL);
  for (const xfile::Material& m : mats)
    if (m.hasTexture) size += m.texture.size() + 1;
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(size), out);
  if (FAILED(hr)) return hr;
  auto* base = static_cast<unsigned char*>((*out)->GetBufferPointer());
  auto* rec = reinterpret_cast<D3DXMATERIAL*>(base);
  char* text = reinterpret_cast<char*>(base + n * sizeof(D3DXMATERIAL));
  for (DWORD i = 0; i < n; ++i) {
    // Each record is constructed in the raw buffer before its fields are assigned; records without
    // a texture keep the filename pointer this construction set.
    new (&rec[i]) D3DXMATERIAL();
    rec[i].MatD3D = mats[i].mat;
    if (mats[i].hasTexture) {
      std::memcpy(text, mats[i].texture.c_str(), mats[i].texture.size() + 1);
      // The name pointers point into the same buffer, so they stay valid exactly as long as the
      // buffer does.
      rec[i].pTextureFilename = text;
      text += mats[i].texture.size() + 1;
    }
  }
  return hr;
}

// Makes n default-constructed effect-instance records, one per reported material.
HRESULT MakeEffectBuffer(DWORD n, Buffer** out) {
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(n * sizeof(D3DXEFFECTINSTANCE)), out);
  if (SUCCEEDED(hr)) {
    auto* rec = static_cast<D3DXEFFECTINSTANCE*>((*out)->GetBufferPointer());
    for (DWORD i = 0; i < n; ++i) new (&rec[i]) D3DXEFFECTINSTANCE();
  }
  return hr;
}

// Parses the scene (or reuses a kept parse), merges it flat, builds the mesh, then builds the
// optional buffers.
HRESULT LoadStatic(std::string_view contents, std::string* owned, DWORD options, Device* device, Buffer** adjacency, Buffer** materials,
                   Buffer** effectInstances, DWORD* numMaterials, Mesh** mesh, std::string* why) {
  const std::shared_ptr<const xfile::Scene> parsed = ParseScene(contents, owned, why);
  if (!parsed) return E_FAIL;
  Flat flat;
  MergeMeshes(*parsed, &flat);
  // A faceless result would make D3DXCreateMeshFVF fail without a reason, so it is caught here
  // with one.
  if (flat.mesh.NumFaces() == 0) {
    *why = "the file holds no faces";
    return E_FAIL;
  }

  Mesh* out = nullptr;
  HRESULT hr = MakeMesh(flat.mesh, options, device, &out);
  if (FAILED(hr)) return hr;

  Buffer* adj = nullptr;
  Buffer* matBuf = nullptr;
  Buffer* fx = nullptr;
  // n is 0 unless some mesh had a material list; then no material or effect buffer is made, even
  // when one is asked for.
  const DWORD n = flat.anyMaterialList ? static_cast<DWORD>(flat.materials.size()) : 0;
  if (adjacency) hr = MakeAdjacencyBuffer(flat.mesh, &adj);
  if (SUCCEEDED(hr) && materials && n > 0) hr = MakeMaterialBuffer(flat.materials, &matBuf);
  if (SUCCEEDED(hr) && effectInstances && n > 0) hr = MakeEffectBuffer(n, &fx);
  // On any failure everything made so far is released. The out-parameters keep the nulls
  // LoadMeshFromMemory wrote before calling.
  if (FAILED(hr)) {
    SafeRelease(adj);
    SafeRelease(matBuf);
    SafeRelease(fx);
    out->Release();
    return hr;
  }
  // Outputs are written only after every step has succeeded, so a caller never receives part of a
  // result.
  if (adjacency) *adjacency = adj;
  if (materials) *materials = matBuf;
  if (effectInstances) *effectInstances = fx;
  if (numMaterials) *numMaterials = n;
  *mesh = out;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Hierarchy load.

class HierarchyBuilder {
 public:
  // Holds the creation options, device and allocator shared by every frame and mesh container of
  // one hierarchy load.
  HierarchyBuilder(DWORD options, Device* device, ID3DXAllocateHierarchy* alloc)
      : options_(options), device_(device), alloc_(alloc) {}

  // Builds `f` and links it after `*slot`'s chain position; status of the first failure.
  HRESULT BuildFrame(const xfile::Frame& f, D3DXFRAME** slot) {
    D3DXFRAME* frame = nullptr;
    // The allocator creates the frame object; frames without a name pass null.
    HRESULT hr = alloc_->CreateFrame(f.hasName ? f.name.c_str() : nullptr, &frame);
    if (FAILED(hr)) return hr;
    // A success that hands back no frame is still treated as a failure, since there is nothing to
    // link.
    if (!frame) return E_FAIL;
    frame->TransformationMatrix = f.transform;
    // The builder sets the links itself, overwriting whatever the allocator left in them.
    frame->pMeshContainer = nullptr;
    frame->pFrameSibling = nullptr;
    frame->pFrameFirstChild = nullptr;
    *slot = frame;  // linked at once, so a later failure can destroy it with the rest

    // A tail pointer appends containers in file order without walking the chain again.
    D3DXMESHCONTAINER** tail = &frame->pMeshContainer;
    for (const xfile::MeshData& m : f.meshes) {
      // A mesh without faces cannot become a mesh object; it contributes nothing to draw.
      if (m.NumFaces() == 0) continue;
      D3DXMESHCONTAINER* c = nullptr;
      hr = BuildContainer(m, &c);
      if (FAILED(hr)) return hr;
      // A successful create that returns no container is skipped, and the chain stays as it was.
      if (c) {
        c->pNextMeshContainer = nullptr;
        *tail = c;
        tail = &c->pNextMeshContainer;
      }
    }
    D3DXFRAME** child = &frame->pFrameFirstChild;
    for (const xfile::Frame& c : f.children) {
      hr = BuildFrame(c, child);
      if (FAILED(hr)) return hr;
      // BuildFrame stores into *child before any later failure can return, so after success this
      // moves to the new child's sibling link and children keep file order.
      child = &(*child)->pFrameSibling;
    }
    return S_OK;
  }

 private:
  // Makes the mesh, adds skin info when the mesh has bones, and hands both with the materials and
  // adjacency to the allocator, which produces the container.
  HRESULT BuildContainer(const xfile::MeshData& m, D3DXMESHCONTAINER** out) {
    Mesh* mesh = nullptr;
    HRESULT hr = MakeMesh(m, options_, device_, &mesh);
    if (FAILED(hr)) return hr;
    SkinInfo* skin = nullptr;
    if (!m.bones.empty()) {
      // Bone b of the skin info is bone b of the file's list. Any failing step stops the loop and
      // leaves hr failed.
      hr = D3DXCreateSkinInfoFVF(m.NumVertices(), mesh->GetFVF(), static_cast<DWORD>(m.bones.size()), &skin);
      for (DWORD b = 0; SUCCEEDED(hr) && b < m.bones.size(); ++b) {
        const xfile::Bone& bone = m.bones[b];
        hr = skin->SetBoneName(b, bone.name.c_str());
        if (SUCCEEDED(hr)) hr = skin->SetBoneOffsetMatrix(b, &bone.offset);
        if (SUCCEEDED(hr))
          hr = skin->SetBoneInfluence(b, static_cast<DWORD>(bone.vertices.size()), bone.vertices.data(),
                                      bone.weights.data());
      }
      // On failure the partly filled skin info and the mesh are released; nothing has reached the
      // allocator yet.
      if (FAILED(hr)) {
        SafeRelease(skin);
        mesh->Release();
        return hr;
      }
    }
    std::vector<D3DXMATERIAL> mats(m.materials.size());
    for (size_t i = 0; i < mats.size(); ++i) {
      mats[i].MatD3D = m.materials[i].mat;
      // These filename pointers point into the parsed scene, which LoadHierarchy holds for the
      // whole build.
      mats[i].pTextureFilename = m.materials[i].hasTexture ? const_cast<char*>(m.materials[i].texture.c_str()) : nullptr;
    }
    const std::vector<DWORD> adjacency = m.Adjacency();
    D3DXMESHDATA data;
    data.Type = D3DXMESHTYPE_MESH;
    data.pMesh = mesh;
    // Effect instances are never passed, and the material array is null when the mesh has no
    // materials.
    hr = alloc_->CreateMeshContainer(m.hasName ? m.name.c_str() : nullptr, &data, mats.empty() ? nullptr : mats.data(),
                                     nullptr, static_cast<DWORD>(mats.size()), adjacency.data(), skin, out);
    // The allocator took its own references to whatever it keeps.
    SafeRelease(skin);
    mesh->Release();
    // Nulled on failure so the caller never links a container from a failed create.
    if (FAILED(hr)) *out = nullptr;
    return hr;
  }

  DWORD options_;
  Device* device_;
  ID3DXAllocateHierarchy* alloc_;
};

// Makes one AnimationSet per parsed set, with every animation aimed at its frame's matrix. A scene
// without sets gives a null controller and S_OK.
HRESULT MakeController(const xfile::Scene& scene, D3DXFRAME* root, AnimationController** out) {
  *out = nullptr;
  if (scene.sets.empty()) return S_OK;
  std::vector<AnimationSet*> sets;
  try {
    for (const xfile::AnimationSetData& s : scene.sets) {
      std::vector<AnimationSet::Animation> anims;
      for (const xfile::Animation& a : s.animations) {
        AnimationSet::Animation x;
        x.frameName = a.frameName;
        // The target points into the built hierarchy, so the controller writes straight into the
        // frames. It is null when no frame has that name.
        D3DXFRAME* f = D3DXFrameFind(root, a.frameName.c_str());
        x.target = f ? &f->TransformationMatrix : nullptr;
        x.scale = a.scale;
        x.rotation = a.rotation;
        x.translation = a.translation;
        anims.push_back(std::move(x));
      }
      // Allocation can throw here or when the controller is made; the catch releases every set
      // created so far.
      sets.push_back(new AnimationSet(s.name, scene.ticksPerSecond, std::move(anims)));
    }
    *out = new AnimationController(sets);
  } catch (const std::bad_alloc&) {
    for (AnimationSet* s : sets) s->Release();
    return E_OUTOFMEMORY;
  }
  for (AnimationSet* s : sets) s->Release();  // the controller holds its own references
  return S_OK;
}

HRESULT LoadHierarchy(std::string_view contents, std::string* owned, DWORD options, Device* device, ID3DXAllocateHierarchy* alloc,
                      D3DXFRAME** root, AnimationController** controller, std::string* why) {
  const std::shared_ptr<const xfile::Scene> parsed = ParseScene(contents, owned, why);
  if (!parsed) return E_FAIL;
  const xfile::Scene& scene = *parsed;
  if (scene.roots.empty()) {
    *why = "the file holds no frames";
    return E_FAIL;
  }

  HierarchyBuilder builder(options, device, alloc);
  D3DXFRAME* top = nullptr;
  // slot walks the root sibling chain so that roots keep file order.
  D3DXFRAME** slot = &top;
  HRESULT hr = S_OK;
  for (const xfile::Frame& f : scene.roots) {
    hr = builder.BuildFrame(f, slot);
    if (FAILED(hr)) break;
    slot = &(*slot)->pFrameSibling;
  }
  AnimationController* ctrl = nullptr;
  // The controller is made only after every frame exists, because it looks frames up by name.
  if (SUCCEEDED(hr)) hr = MakeController(scene, top, &ctrl);
  if (FAILED(hr)) {
    // BuildFrame links each frame as soon as it is created, so destroying top also frees a
    // hierarchy left half-built by a failure.
    if (top) D3DXFrameDestroy(top, alloc);
    return hr;
  }
  *root = top;
  if (controller) {
    *controller = ctrl;
  } else if (ctrl) {
    ctrl->Release();
  }
  return S_OK;
}

// The loads from memory, with the reason of a failure for the loads from a file to report.
HRESULT LoadMeshFromMemory(const void* data, DWORD size, std::string* owned, DWORD options, Device* device, Buffer** adjacency,
                           Buffer** materials, Buffer** effectInstances, DWORD* numMaterials, Mesh** mesh,
                           std::string* why) {
  // Outputs are cleared first so every return path, including the invalid-call ones, leaves
  // defined values.
  if (adjacency) *adjacency = nullptr;
  if (materials) *materials = nullptr;
  if (effectInstances) *effectInstances = nullptr;
  if (numMaterials) *numMaterials = 0;
  if (!mesh) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  // Null data is accepted only with zero size, which gives an empty text.
  if (!data && size) return D3DERR_INVALIDCALL;
  try {
    return LoadStatic(std::string_view(static_cast<const char*>(data), size), owned, options, device, adjacency, materials,
                      effectInstances, numMaterials, mesh, why);
  } catch (const std::bad_alloc&) {
    *why = "out of memory";
    return E_OUTOFMEMORY;
  }
}

HRESULT LoadHierarchyFromMemory(const void* data, DWORD size, std::string* owned, DWORD options, Device* device,
                                ID3DXAllocateHierarchy* alloc, void* userDataLoader, D3DXFRAME** root,
                                AnimationController** controller, std::string* why) {
  if (controller) *controller = nullptr;
  if (!root) return D3DERR_INVALIDCALL;
  *root = nullptr;
  // A user-data loader is rejected, since this load has no way to use it.
  if (!alloc || userDataLoader || (!data && size)) return D3DERR_INVALIDCALL;
  try {
    return LoadHierarchy(std::string_view(static_cast<const char*>(data), size), owned, options, device, alloc, root,
                         controller, why);
  } catch (const std::bad_alloc&) {
    *why = "out of memory";
    return E_OUTOFMEMORY;
  }
}

// Reads a model file whole; false (with the reason logged) when it cannot be read.
bool ReadModelFile(const char* file, std::string* contents) {
  if (!file) return false;
  if (!*file) {
    LogFailure("model", "", "no file name given");
    return false;
  }
  // Waiting lets a parse of this file already in progress land among the kept parses, so the load
  // below finds it instead of parsing twice.
  WaitForPrefetch(file);
  std::string why;
  if (!ReadGameFile(file, kMaxModelFileBytes, contents, &why)) {
    LogFailure("model", file, why);
    return false;
  }
  return true;
}

void LogModelFailure(const char* file, HRESULT hr, const std::string& why) {
  if (SUCCEEDED(hr)) return;
  // The parser's reason comes first; otherwise out of memory or a generic reason is chosen from
  // the status.
  LogFailure("model", file, !why.empty() ? why : hr == E_OUTOFMEMORY ? "out of memory" : "cannot be built from its contents");
}

}  // namespace

// Starts a background read and parse of each non-empty path so that a later load of the same bytes
// finds its scene already kept.
void PrefetchModelFiles(const std::vector<std::string>& files) {
  for (const std::string& path : files) {
    if (path.empty()) continue;
    // Failures stay quiet here: the load parses again and says why.
    PrefetchFile<bool>(kModelKind, path, [](const std::string& p) {
      std::string contents, why;
      // `contents` is passed both as the text and as the copy the cache keeps. The lambda returns
      // right after, so it is not used afterwards.
      return ReadGameFile(p, kMaxModelFileBytes, &contents, &why) && ParseScene(contents, &contents, &why) != nullptr;
    });
  }
}

HRESULT D3DXLoadMeshFromXInMemory(const void* data, DWORD size, DWORD options, Device* device, Buffer** adjacency,
                                  Buffer** materials, Buffer** effectInstances, DWORD* numMaterials, Mesh** mesh) {
  // Memory loads offer no copy of their own, so the kept parse cannot take over the caller's
  // bytes. The reason is dropped because nothing is logged.
  std::string why;
  return LoadMeshFromMemory(data, size, nullptr, options, device, adjacency, materials, effectInstances, numMaterials, mesh,
                            &why);
}

HRESULT D3DXLoadMeshFromXA(const char* file, DWORD options, Device* device, Buffer** adjacency, Buffer** materials,
                           Buffer** effectInstances, DWORD* numMaterials, Mesh** mesh) {
  std::string contents;
  // ReadModelFile has already logged why; the outputs are cleared here because LoadMeshFromMemory
  // is never reached.
  if (!ReadModelFile(file, &contents)) {
    if (adjacency) *adjacency = nullptr;
    if (materials) *materials = nullptr;
    if (effectInstances) *effectInstances = nullptr;
    if (numMaterials) *numMaterials = 0;
    if (mesh) *mesh = nullptr;
    return E_FAIL;
  }
  std::string why;
  // The read text is offered to the cache as `owned`, and `contents` is not touched after this
  // call.
  const HRESULT hr = LoadMeshFromMemory(contents.data(), static_cast<DWORD>(contents.size()), &contents, options, device,
                                        adjacency, materials, effectInstances, numMaterials, mesh, &why);
  LogModelFailure(file, hr, why);
  return hr;
}

HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* data, DWORD size, DWORD options, Device* device,
                                           ID3DXAllocateHierarchy* alloc, void* userDataLoader, D3DXFRAME** root,
                                           AnimationController** controller) {
  std::string why;
  return LoadHierarchyFromMemory(data, size, nullptr, options, device, alloc, userDataLoader, root, controller, &why);
}

HRESULT D3DXLoadMeshHierarchyFromXA(const char* file, DWORD options, Device* device, ID3DXAllocateHierarchy* alloc,
                                    void* userDataLoader, D3DXFRAME** root, AnimationController** controller) {
  std::string contents;
  // As for the static load: a failed read is already logged, so only the outputs are cleared.
  if (!ReadModelFile(file, &contents)) {
    if (controller) *controller = nullptr;
    if (root) *root = nullptr;
    return E_FAIL;
  }
  std::string why;
  const HRESULT hr = LoadHierarchyFromMemory(contents.data(), static_cast<DWORD>(contents.size()), &contents, options, device,
                                             alloc, userDataLoader, root, controller, &why);
  LogModelFailure(file, hr, why);
  return hr;
}

// ---------------------------------------------------------------------------------------------------------
// Frame helpers. Sibling chains are walked in loops; only children recurse, so depth is that of the tree.

D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name) {
  // Searches depth-first, trying each frame before its children and those before its later
  // siblings; the first name match in that order wins. Unnamed frames never match.
  if (!name) return nullptr;
  for (const D3DXFRAME* f = root; f; f = f->pFrameSibling) {
    if (f->Name && std::strcmp(f->Name, name) == 0) return const_cast<D3DXFRAME*>(f);
    if (D3DXFRAME* found = D3DXFrameFind(f->pFrameFirstChild, name)) return found;
  }
  return nullptr;
}

HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* alloc) {
  if (!alloc) return D3DERR_INVALIDCALL;
  HRESULT result = S_OK;
  D3DXFRAME* f = root;
  while (f) {
    // The next sibling is saved first because DestroyFrame frees f.
    D3DXFRAME* next = f->pFrameSibling;
    if (f->pFrameFirstChild) {
      // Children and containers are destroyed before their frame. Failures do not stop the walk;
      // the last failing status is returned.
      HRESULT hr = D3DXFrameDestroy(f->pFrameFirstChild, alloc);
      if (FAILED(hr)) result = hr;
    }
    D3DXMESHCONTAINER* c = f->pMeshContainer;
    while (c) {
      D3DXMESHCONTAINER* nextC = c->pNextMeshContainer;
      HRESULT hr = alloc->DestroyMeshContainer(c);
      if (FAILED(hr)) result = hr;
      c = nextC;
    }
    HRESULT hr = alloc->DestroyFrame(f);
    if (FAILED(hr)) result = hr;
    f = next;
  }
  return result;
}

namespace {

// A bounding sphere in root space.
struct Sphere {
  Vec3 center;
  float radius;
};

// Gives each mesh container a sphere centred at the average of its vertices. Its radius is the
// farthest vertex from that centre, scaled by the frame's largest axis scale.
void CollectSpheres(const D3DXFRAME* first, const Matrix& parent, std::vector<Sphere>* out) {
  for (const D3DXFRAME* f = first; f; f = f->pFrameSibling) {
    const Matrix combined = f->TransformationMatrix * parent;
    for (const D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
      const Mesh* m = c->MeshData.pMesh;
      if (!m || m->GetNumVertices() == 0) continue;
      const DWORD n = m->GetNumVertices();
      Vec3 sum;
      for (DWORD i = 0; i < n; ++i) sum += m->Position(i);
      const Vec3 centre = sum / static_cast<float>(n);
      float r2 = 0;
      for (DWORD i = 0; i < n; ++i) {
        Vec3 d = m->Position(i) - centre;
        r2 = std::max(r2, D3DXVec3LengthSq(&d));
      }
      // Uses the longest of the first three rows of the combined transform as the scale. For a
      // scale of (2,1,1) it is 2, which doubles the radius.
      float scale = 0;
      for (int row = 0; row < 3; ++row) {
        Vec3 axis(combined.m[row][0], combined.m[row][1], combined.m[row][2]);
        scale = std::max(scale, D3DXVec3Length(&axis));
      }
      Sphere s;
      D3DXVec3TransformCoord(&s.center, &centre, &combined);
      s.radius = fsqrt(r2) * scale;
      out->push_back(s);
    }
    CollectSpheres(f->pFrameFirstChild, combined, out);
  }
}

}  // namespace

// Centres the result at the average of the part centres, with a radius reaching the far edge of
// the farthest part sphere. Null or meshless input gives a zero centre, a zero radius and S_OK.
HRESULT D3DXFrameCalculateBoundingSphere(const D3DXFRAME* root, Vec3* center, float* radius) {
  if (!center || !radius) return D3DERR_INVALIDCALL;
  std::vector<Sphere> spheres;
  CollectSpheres(root, Matrix::Identity(), &spheres);
  *center = Vec3();
  *radius = 0;
  if (spheres.empty()) return S_OK;
  Vec3 sum;
  for (const Sphere& s : spheres) sum += s.center;
  const Vec3 c = sum / static_cast<float>(spheres.size());
  float r = 0;
  for (const Sphere& s : spheres) {
    Vec3 d = s.center - c;
    // For example, spheres at (0,0,0) and (4,0,0) with radius 1 give centre (2,0,0) and radius 2 +
    // 1 = 3.
    r = std::max(r, D3DXVec3Length(&d) + s.radius);
  }
  *center = c;
  *radius = r;
  return S_OK;
}
