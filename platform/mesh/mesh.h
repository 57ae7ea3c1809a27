// Triangle meshes as the game uses them: loaded from .x model files, drawn one subset (material) at a time,
// ray-tested, and re-laid-out for vertex blending.
//
// A mesh keeps everything on the CPU: vertices in the byte layout of its vertex format, 32-bit indices (three
// per face) and one attribute id per face. Drawing goes through the device it was created on.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/refcount.h"
#include "platform/core/status.h"
#include "platform/gfx/device.h"

// ---- Creation options (only the ones the game passes or reads back) ----
constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_MANAGED = 0x220;
constexpr DWORD D3DXMESH_SOFTWAREPROCESSING = 0x18000;
// Optimisation requests: accepted and ignored (they never become part of a mesh's options).
constexpr DWORD D3DXMESHOPT_VERTEXCACHE = 0x4000000;
constexpr DWORD D3DXMESHOPT_MASK = 0xFF000000;

constexpr DWORD D3DXMESHTYPE_MESH = 1;

// A block of bytes handed out by the loaders (materials, adjacency, bone-combination tables, ...).
class Buffer : public RefCounted {
 public:
  explicit Buffer(size_t size) : bytes_(size) {}
  void* GetBufferPointer() { return bytes_.empty() ? nullptr : bytes_.data(); }
  DWORD GetBufferSize() const { return static_cast<DWORD>(bytes_.size()); }

 private:
  std::vector<unsigned char> bytes_;
};
using ID3DXBuffer = Buffer;
using LPD3DXBUFFER = Buffer*;

// A zero-filled buffer of `size` bytes.
HRESULT D3DXCreateBuffer(DWORD size, Buffer** out);

// A material as stored in a model file. The texture name is the file's text, byte for byte (or null when
// the material names none); it points into the buffer (or loader call) that delivered the material.
struct D3DXMATERIAL {
  D3DMATERIAL9 MatD3D;
  char* pTextureFilename = nullptr;
};
using LPD3DXMATERIAL = D3DXMATERIAL*;

// Effect instances: model files never carry effects here, so every instance is empty.
struct D3DXEFFECTDEFAULT {
  char* pParamName = nullptr;
  DWORD Type = 0;
  DWORD NumBytes = 0;
  void* pValue = nullptr;
};
struct D3DXEFFECTINSTANCE {
  char* pEffectFilename = nullptr;
  DWORD NumDefaults = 0;
  D3DXEFFECTDEFAULT* pDefaults = nullptr;
};
using LPD3DXEFFECTINSTANCE = D3DXEFFECTINSTANCE*;

// A run of faces sharing one attribute id, and the vertex range they use.
struct D3DXATTRIBUTERANGE {
  DWORD AttribId = 0;
  DWORD FaceStart = 0;
  DWORD FaceCount = 0;
  DWORD VertexStart = 0;
  DWORD VertexCount = 0;
};

// One ray hit (see D3DXIntersect).
struct D3DXINTERSECTINFO {
  DWORD FaceIndex = 0;
  float U = 0, V = 0;
  float Dist = 0;
};

class Mesh : public RefCounted {
 public:
  // Prefer D3DXCreateMeshFVF. `device` may be null (the mesh then cannot draw); it is AddRef'd otherwise.
  Mesh(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, Device* device);

  // Draws the faces whose attribute id is `attribId` as a triangle list with the mesh's vertex format and
  // the device's current state. A subset without faces draws nothing and succeeds.
  HRESULT DrawSubset(DWORD attribId);

  DWORD GetFVF() const { return fvf_; }
  DWORD GetNumFaces() const { return numFaces_; }
  DWORD GetNumVertices() const { return numVertices_; }
  DWORD GetNumBytesPerVertex() const { return stride_; }
  DWORD GetOptions() const { return options_; }
  // The device with a reference added (null for a mesh made without one).
  HRESULT GetDevice(Device** device) const;

  // A copy with the same faces and attributes in another vertex layout. Elements both layouts have are
  // copied; elements only the new one has start at zero (blend weights, normals, texture coordinates) or
  // opaque white (diffuse colour). `device` null keeps this mesh's device.
  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, Device* device, Mesh** out) const;

  // Plain CPU pointers; the lock flags are accepted and ignored. Unlock after writing indices or attributes
  // so that the per-subset index lists are rebuilt.
  HRESULT LockVertexBuffer(DWORD flags, void** data);
  HRESULT UnlockVertexBuffer();
  HRESULT LockIndexBuffer(DWORD flags, void** data);  // DWORD indices, 3 per face
  HRESULT UnlockIndexBuffer();
  HRESULT LockAttributeBuffer(DWORD flags, DWORD** data);  // one attribute id per face
  HRESULT UnlockAttributeBuffer();

  // Runs of consecutive faces with the same attribute id, in face order. Pass table null to get the count.
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) const;

  // Direct read access for the platform's own code and tests.
  const unsigned char* VertexData() const { return vertices_.data(); }
  unsigned char* VertexData() { return vertices_.data(); }
  const DWORD* IndexData() const { return indices_.data(); }
  const DWORD* AttributeData() const { return attributes_.data(); }
  // Position of vertex i (the first three floats of every layout).
  Vec3 Position(DWORD i) const;

 protected:
  ~Mesh() override;

 private:
  void RebuildSubsets();

  DWORD numFaces_, numVertices_, options_, fvf_, stride_;
  Device* device_;
  std::vector<unsigned char> vertices_;
  std::vector<DWORD> indices_;
  std::vector<DWORD> attributes_;
  // Per attribute id, the indices of its faces (3 per face), built on first draw.
  std::vector<std::vector<DWORD>> subsets_;
  bool subsetsValid_ = false;
  bool indicesValid_ = false;
};
using ID3DXMesh = Mesh;
using ID3DXBaseMesh = Mesh;
using LPD3DXMESH = Mesh*;
using LPD3DXBASEMESH = Mesh*;

// A mesh with zeroed vertices, indices and attributes. Fails (E_INVALIDARG) for a vertex format without
// a position, or zero faces or vertices.
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, Device* device, Mesh** out);

// Loads every mesh of a text .x file into one mesh, each mesh moved by its frame's combined transform.
// Materials of all meshes are listed in file order and each one is its own subset (attribute id = material
// index). A file without any material list reports 0 materials and returns no material buffer.
// The vertex format is XYZ | NORMAL | TEX1, plus DIFFUSE when the file gives vertex colours; normals missing
// from the file are computed. `materials` receives D3DXMATERIAL[numMaterials] (texture names point into the
// same buffer), `effectInstances` one empty instance per material, `adjacency` 3 DWORDs per face
// (0xFFFFFFFF = no neighbour). Any output may be null. On failure: a negative status, every output
// null or 0. The path goes through ResolveGamePath.
HRESULT D3DXLoadMeshFromXA(const char* file, DWORD options, Device* device, Buffer** adjacency, Buffer** materials,
                           Buffer** effectInstances, DWORD* numMaterials, Mesh** mesh);
// The same from file contents in memory.
HRESULT D3DXLoadMeshFromXInMemory(const void* data, DWORD size, DWORD options, Device* device, Buffer** adjacency,
                                  Buffer** materials, Buffer** effectInstances, DWORD* numMaterials, Mesh** mesh);

// Queues the named .x files to be read and parsed by the loading service's workers (platform/core/loading.h),
// in the order given. A later load of the same path (as written here) waits for that parse when a worker is
// at it and uses it when the file still holds the same bytes, so the parsing overlaps whatever the caller
// does meanwhile. Nothing is logged ahead: a file that cannot be read or parsed is reported by its load, as
// without the prefetch.
void PrefetchModelFiles(const std::vector<std::string>& files);

// Vertex normals from the faces around each vertex (unit face normals summed, then normalised; a vertex
// no face uses gets a zero normal). The mesh must have normals in its layout. The adjacency is not needed.
HRESULT D3DXComputeNormals(Mesh* mesh, const DWORD* adjacency);

// The nearest face the ray meets at dist >= 0 (both sides of every face, edges included; dist in units of
// rayDir's length; a zero direction meets nothing). hit = FALSE and the other outputs 0 when nothing is met.
// allHits receives every hit (D3DXINTERSECTINFO, face order) or null when none; all outputs may be null.
HRESULT D3DXIntersect(Mesh* mesh, const Vec3* rayPos, const Vec3* rayDir, BOOL* hit, DWORD* faceIndex, float* u,
                      float* v, float* dist, Buffer** allHits, DWORD* countOfHits);
