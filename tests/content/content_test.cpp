// The generated models, pictures, sounds and music: present at their sizes, readable by our own loaders,
// shaped the way the battle uses them, and written the same way on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/music_length.h"
#include "platform/core/math.h"
#include "platform/gfx/image.h"
#include "platform/mesh/anim.h"
#include "platform/mesh/hierarchy.h"
#include "platform/mesh/mesh.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// ---------------------------------------------------------------------------------------------
// Unit records: model path and number of special skills, read from the unit data file.

struct UnitRecord {
  std::string key;  // Shift-JIS bytes
  std::string model;
  int skills = 0;
};

std::vector<UnitRecord> ReadUnitRecords() {
  std::vector<UnitRecord> out;
  std::istringstream in(ReadAll("DATA/chardata000.data"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
    lines.push_back(l);
  }
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    size_t at = l.find("XFILE/");
    if (at == std::string::npos) continue;
    std::vector<std::string> fields;
    std::stringstream ss(l);
    for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
    if (fields.size() < 17) continue;
    out.push_back({lines[i - 2], l.substr(at), std::atoi(fields[13].c_str())});
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// A plain allocator: frames and containers that keep the loader's mesh and skin information.

struct Alloc : ID3DXAllocateHierarchy {
  HRESULT CreateFrame(const char* name, D3DXFRAME** out) override {
    auto* f = new D3DXFRAME{};
    f->Name = name ? strdup(name) : nullptr;
    f->TransformationMatrix = Matrix::Identity();
    *out = f;
    return S_OK;
  }
  HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* data, const D3DXMATERIAL* mats,
                              const D3DXEFFECTINSTANCE*, DWORD numMats, const DWORD*, SkinInfo* skin,
                              D3DXMESHCONTAINER** out) override {
    auto* c = new D3DXMESHCONTAINER{};
    c->Name = name ? strdup(name) : nullptr;
    c->MeshData = *data;
    c->MeshData.pMesh->AddRef();
    c->NumMaterials = numMats;
    c->pMaterials = new D3DXMATERIAL[numMats ? numMats : 1];
    for (DWORD i = 0; i < numMats; ++i) {
      c->pMaterials[i].MatD3D = mats[i].MatD3D;
      c->pMaterials[i].pTextureFilename = mats[i].pTextureFilename ? strdup(mats[i].pTextureFilename) : nullptr;
    }
    c->pSkinInfo = skin;
    if (skin) skin->AddRef();
    *out = c;
    return S_OK;
  }
  HRESULT DestroyFrame(D3DXFRAME* f) override {
    free(f->Name);
    delete f;
    return S_OK;
  }
  HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override {
    free(c->Name);
    for (DWORD i = 0; i < c->NumMaterials; ++i) free(c->pMaterials[i].pTextureFilename);
    delete[] c->pMaterials;
    SafeRelease(c->MeshData.pMesh);
    SafeRelease(c->pSkinInfo);
    delete c;
    return S_OK;
  }
};

struct Loaded {
  Alloc alloc;
  D3DXFRAME* root = nullptr;
  AnimationController* ctrl = nullptr;
  HRESULT hr = E_FAIL;
  explicit Loaded(const std::string& path) {
    hr = D3DXLoadMeshHierarchyFromXA(path.c_str(), D3DXMESH_MANAGED, nullptr, &alloc, nullptr, &root, &ctrl);
  }
  ~Loaded() {
    if (root) D3DXFrameDestroy(root, &alloc);
    SafeRelease(ctrl);
  }
  template <class F>
  void EachFrame(const F& fn, D3DXFRAME* f = nullptr, bool top = true) const {
    if (top) f = root;
    for (; f; f = f->pFrameSibling) {
      fn(f);
      if (f->pFrameFirstChild) EachFrame(fn, f->pFrameFirstChild, false);
    }
  }
  std::vector<D3DXMESHCONTAINER*> Containers() const {
    std::vector<D3DXMESHCONTAINER*> out;
    EachFrame([&](D3DXFRAME* f) {
      for (auto* c = f->pMeshContainer; c; c = c->pNextMeshContainer) out.push_back(c);
    });
    return out;
  }
  DWORD MaxBones() const {
    DWORD m = 0;
    for (auto* c : Containers())
      if (c->pSkinInfo) m = std::max(m, c->pSkinInfo->GetNumBones());
    return m;
  }
};

// The battle's frame walk: process a frame, then its sibling chain, then its first child.
struct Tracked {
  std::string nameA, nameB;
  Vec3 posA, posB, frontB;
};
Tracked WalkTracked(const Loaded& m, bool shifted) {
  Tracked t;
  int count = shifted ? -4 : -3;
  const int maxBones = int(m.MaxBones());
  std::function<void(D3DXFRAME*, const Matrix&)> visit = [&](D3DXFRAME* f, const Matrix& parent) {
    Matrix combined = f->TransformationMatrix * parent;
    const Vec3 o(0, 0, 0), fz(0, 0, 1);
    if (count == maxBones - 7) {
      t.nameA = f->Name ? f->Name : "";
      D3DXVec3TransformCoord(&t.posA, &o, &combined);
    }
    if (count == maxBones) {
      t.nameB = f->Name ? f->Name : "";
      D3DXVec3TransformCoord(&t.posB, &o, &combined);
      D3DXVec3TransformCoord(&t.frontB, &fz, &combined);
    }
    ++count;
    if (f->pFrameSibling) visit(f->pFrameSibling, parent);
    if (f->pFrameFirstChild) visit(f->pFrameFirstChild, combined);
  };
  visit(m.root, Matrix::Identity());
  return t;
}

Matrix ComposeSrt(const Vec3& s, const Quat& q, const Vec3& t) {
  Matrix ms, mr, mt;
  D3DXMatrixScaling(&ms, s.x, s.y, s.z);
  D3DXMatrixRotationQuaternion(&mr, &q);
  D3DXMatrixTranslation(&mt, t.x, t.y, t.z);
  return ms * mr * mt;
}

float MaxDiff(const Matrix& a, const Matrix& b) {
  float d = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) d = std::max(d, std::fabs(a.m[i][j] - b.m[i][j]));
  return d;
}

// First update n at which a play-once set of period p ends (n x 0.0165f > p).
int UpdatesOf(double p) {
  int n = 1;
  while (!(double(n * 0.0165f) > p)) ++n;
  return n;
}

// Bounding box of a mesh's vertices (bind pose: the mesh frame is the identity).
void MeshBounds(Mesh* mesh, Vec3* lo, Vec3* hi) {
  *lo = Vec3(1e9f, 1e9f, 1e9f);
  *hi = Vec3(-1e9f, -1e9f, -1e9f);
  for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
    Vec3 p = mesh->Position(i);
    lo->x = std::min(lo->x, p.x), lo->y = std::min(lo->y, p.y), lo->z = std::min(lo->z, p.z);
    hi->x = std::max(hi->x, p.x), hi->y = std::max(hi->y, p.y), hi->z = std::max(hi->z, p.z);
  }
}

// Fronts are clockwise seen from outside (the device culls counter-clockwise faces): the winding's normal
// cross(b - a, c - a) must agree with the normals stored for the face's corners. Returns the faces that do not.
int FacesWoundInward(Mesh* mesh) {
  if (!(mesh->GetFVF() & D3DFVF_NORMAL)) return -1;
  const DWORD stride = mesh->GetNumBytesPerVertex();
  auto normal = [&](DWORD i) {
    Vec3 n;
    std::memcpy(&n, mesh->VertexData() + size_t(i) * stride + 12, sizeof n);
    return n;
  };
  int bad = 0;
  for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
    const DWORD* ix = mesh->IndexData() + 3 * f;
    Vec3 a = mesh->Position(ix[0]), b = mesh->Position(ix[1]), c = mesh->Position(ix[2]);
    Vec3 e1 = b - a, e2 = c - a, w;
    D3DXVec3Cross(&w, &e1, &e2);
    if (D3DXVec3Length(&w) < 1e-7f) continue;  // degenerate
    Vec3 n = normal(ix[0]) + normal(ix[1]) + normal(ix[2]);
    if (D3DXVec3Dot(&w, &n) <= 0) ++bad;
  }
  return bad;
}

bool IsHeroModel(const std::string& path) { return path.find("hero_") != std::string::npos; }

class UnitModels : public ::testing::TestWithParam<int> {};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pictures

TEST(Pictures, EveryPictureHasItsExactSize) {
  struct Case {
    const char* path;
    UINT w, h;
    ImageFormat fmt;
  } cases[] = {
      {"BMP/Ground3.jpg", 1024, 1024, ImageFormat::Jpeg}, {"BMP/hs3.jpg", 256, 256, ImageFormat::Jpeg},
      {"BMP/Effect.png", 1024, 1024, ImageFormat::Png},   {"XFILE/mori.png", 256, 256, ImageFormat::Png},
      {"XFILE/hero_sword.png", 256, 256, ImageFormat::Png},
      // title, settings, loading and result pictures
      {"BMP/rogo.bmp", 1024, 512, ImageFormat::Bmp},      {"BMP/select.png", 256, 256, ImageFormat::Png},
      {"BMP/title.bmp", 1024, 512, ImageFormat::Bmp},     {"BMP/back.bmp", 2048, 1024, ImageFormat::Bmp},
      {"BMP/White.bmp", 1, 1, ImageFormat::Bmp},          {"BMP/staff.bmp", 512, 512, ImageFormat::Bmp},
      {"BMP/setting2.png", 2048, 1024, ImageFormat::Png}, {"BMP/face3.png", 2048, 512, ImageFormat::Png},
      {"BMP/Load.bmp", 1024, 1024, ImageFormat::Bmp},     {"BMP/Result.png", 1024, 1024, ImageFormat::Png},
      // battle menus, panels and banners
      {"BMP/Menu.png", 512, 512, ImageFormat::Png},       {"BMP/Help.png", 512, 256, ImageFormat::Png},
      {"BMP/status.bmp", 1024, 1024, ImageFormat::Bmp},   {"BMP/cutin2.bmp", 1024, 512, ImageFormat::Bmp},
      {"BMP/StartEnd.png", 1024, 1024, ImageFormat::Png}, {"BMP/face.png", 2048, 512, ImageFormat::Png},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(fs::exists(c.path));  // exact case on disk
    std::string bytes = ReadAll(c.path);
    auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(DetectImageFormat(data, bytes.size()), c.fmt);
    Image img;
    std::string err;
    ASSERT_TRUE(DecodeImage(data, bytes.size(), &img, &err)) << err;
    EXPECT_EQ(img.width, c.w);
    EXPECT_EQ(img.height, c.h);
  }
}

TEST(Pictures, FadeTexelAndItsNeighboursAreOneOpaqueBlack) {
  Image img;
  ASSERT_TRUE(LoadImageFile("BMP/Effect.png.", &img));
  for (UINT y = 996; y <= 1004; ++y)
    for (UINT x = 0; x <= 6; ++x) EXPECT_EQ(img.At(x, y), 0xFF000000u) << x << "," << y;
  // The flash block beside it is solid white.
  for (UINT y = 990; y <= 1000; ++y)
    for (UINT x = 90; x <= 100; ++x) EXPECT_EQ(img.At(x, y), 0xFFFFFFFFu);
}

TEST(Pictures, EffectCellsHoldSoftArtInsideTheirBorders) {
  Image img;
  ASSERT_TRUE(LoadImageFile("BMP/Effect.png", &img));
  // Cells in use per row of the 8 x 8 grid of 128-texel cells (see docs/content.md).
  const int used[8] = {6, 8, 6, 6, 5, 4, 7, 0};
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      SCOPED_TRACE(testing::Message() << "cell " << col << "," << row);
      const UINT x0 = UINT(col * 128), y0 = UINT(row * 128);
      int opaque = 0, soft = 0, magenta = 0, borderVisible = 0;
      for (UINT y = y0; y < y0 + 128; ++y)
        for (UINT x = x0; x < x0 + 128; ++x) {
          uint32_t p = img.At(x, y), a = p >> 24;
          if (p == 0xFFFF00FFu) ++magenta;
          else if (a > 200) ++opaque;
          else if (a > 0) ++soft;
          bool border = x == x0 || y == y0 || x == x0 + 127 || y == y0 + 127;
          if (border && a > 0 && p != 0xFFFF00FFu) ++borderVisible;
        }
      if (col < used[row]) {
        EXPECT_EQ(magenta, 0);
        EXPECT_GT(opaque + soft, 300);  // some art
        EXPECT_GT(soft, 100);           // with soft edges, since blending is never additive
        EXPECT_EQ(borderVisible, 0);    // nothing bleeds into the neighbour under filtering
      } else if (row < 7) {
        EXPECT_EQ(magenta, 128 * 128);  // unused cells are pure key colour
      }
    }
}

TEST(Pictures, KeyedPicturesKeepTheirArtApartFromTheKey) {
  // White-keyed pictures hold no pure white inside their art, and the white fill texel is white.
  struct Case {
    const char* path;
    uint32_t key;
    UINT x0, y0, x1, y1;  // a cell that must hold art
  } cases[] = {
      {"BMP/rogo.bmp", 0xFFFFFFFFu, 0, 0, 300, 300},     {"BMP/title.bmp", 0xFFFFFFFFu, 0, 0, 600, 250},
      {"BMP/staff.bmp", 0xFF000000u, 0, 0, 400, 465},    {"BMP/select.png", 0xFFFF00FFu, 0, 0, 150, 50},
      {"BMP/Menu.png", 0xFFFF00FFu, 0, 320, 190, 444},   {"BMP/status.bmp", 0xFFFF00FFu, 0, 0, 600, 450},
      {"BMP/cutin2.bmp", 0xFFFF00FFu, 0, 0, 800, 100},   {"BMP/StartEnd.png", 0xFFFF00FFu, 0, 400, 600, 600},
      {"BMP/Result.png", 0xFFFF00FFu, 0, 300, 250, 350}, {"BMP/Help.png", 0xFFFF00FFu, 0, 0, 100, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Image img;
    ASSERT_TRUE(LoadImageFile(c.path, &img));
    int art = 0;
    for (UINT y = c.y0; y < c.y1; ++y)
      for (UINT x = c.x0; x < c.x1; ++x) art += img.At(x, y) != c.key ? 1 : 0;
    EXPECT_GT(art, int((c.x1 - c.x0) * (c.y1 - c.y0) / 20));
  }
  // The status pages are opaque to their corners (the other page lies beneath).
  Image status;
  ASSERT_TRUE(LoadImageFile("BMP/status.bmp", &status));
  for (UINT y : {0u, 449u, 450u, 899u})
    for (UINT x : {0u, 599u}) EXPECT_NE(status.At(x, y), 0xFFFF00FFu) << x << "," << y;
  Image white;
  ASSERT_TRUE(LoadImageFile("BMP/White.bmp", &white));
  EXPECT_EQ(white.At(0, 0), 0xFFFFFFFFu);
  // Cut-in text rows stay transparent beyond column 800, where the slide-out reads past the text.
  Image cut;
  ASSERT_TRUE(LoadImageFile("BMP/cutin2.bmp", &cut));
  for (UINT y = 200; y < 400; y += 7)
    for (UINT x = 800; x < 1024; x += 11) EXPECT_EQ(cut.At(x, y), 0xFFFF00FFu);
}

// Cells that other pictures are drawn over, or that serve two screens, keep their art where it shows.
TEST(Pictures, OverlaidCellsKeepTheirArtWhereItShows) {
  // The opening draws the logo body (345, 85)-(585, 295) at (217, 206) after the pieces: where each piece
  // comes to rest the body is key colour, so the landed pieces show; around the windows it is opaque.
  Image logo;
  ASSERT_TRUE(LoadImageFile("BMP/rogo.bmp", &logo));
  auto body = [&](float screenX, float screenY) { return logo.At(UINT(screenX) - 217 + 345, UINT(screenY) - 206 + 85); };
  EXPECT_EQ(body(331 + 27.5f, 206 + 27.5f), 0xFFFFFFFFu);  // first piece's centre
  EXPECT_EQ(body(400 + 32.5f, 224 + 40), 0xFFFFFFFFu);     // second piece, inside its triangle
  EXPECT_EQ(body(364 + 12.5f, 280 + 12.5f), 0xFFFFFFFFu);  // the ball
  EXPECT_NE(body(260, 260), 0xFFFFFFFFu);
  EXPECT_NE(body(400, 380), 0xFFFFFFFFu);

  // The confirmation panel (110, 26)-(300, 150) of Menu.png is the middle of the skill list panel: inside
  // its side frames every row is one colour, and the rows change only by the panel's gentle gradient.
  Image menu;
  ASSERT_TRUE(LoadImageFile("BMP/Menu.png", &menu));
  auto channelsClose = [](uint32_t a, uint32_t b, int tol) {
    for (int shift : {0, 8, 16, 24})
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tol) return false;
    return true;
  };
  for (UINT y = 26; y < 150; ++y)
    for (UINT x = 116; x < 294; ++x) {
      ASSERT_EQ(menu.At(x, y), menu.At(116, y)) << x << "," << y;
      if (y > 26) {
        ASSERT_TRUE(channelsClose(menu.At(x, y), menu.At(x, y - 1), 3)) << x << "," << y;
      }
    }

  // The sortie badge (200, 50)-(560, 180) of setting2.png, drawn at (40 + 170 i, 80), lies under the profile
  // and the portrait from screen row 175 (badge row 95) and over the next name from badge column 180: its
  // art keeps to the part above and left of them, and it has some there.
  Image setting;
  ASSERT_TRUE(LoadImageFile("BMP/setting2.png", &setting));
  int shown = 0;
  for (UINT y = 50; y < 180; ++y)
    for (UINT x = 200; x < 560; ++x) {
      const bool art = setting.At(x, y) != 0xFFFF00FFu;
      if (y >= 50 + 95 || x >= 200 + 175) {
        ASSERT_FALSE(art) << x << "," << y;
      }
      shown += art ? 1 : 0;
    }
  EXPECT_GT(shown, 1500);
}

TEST(Pictures, GroundFollowsTheHeightFileTransposed) {
  // Under each tree the ground is shaded darker than the open grass around it; the picture is transposed
  // (texel x runs along world z), so the shade sits at texel (z, x).
  std::istringstream in(ReadAll("DATA/mdata.data"));
  std::string tok;
  std::vector<float> nums;
  std::string all = in.str();
  for (char& c : all)
    if (c == ',') c = ' ';
  std::istringstream is(all);
  for (float v; is >> v;) nums.push_back(v);
  ASSERT_GT(nums.size(), 2u + 441u + 1u);
  const size_t n = size_t(nums[2 + 441]);
  ASSERT_GT(n, 0u);
  Image img;
  ASSERT_TRUE(LoadImageFile("BMP/Ground3.jpg", &img));
  auto lum = [&](float x, float z) {
    UINT px = UINT(z / 200 * 1024), py = UINT(x / 200 * 1024);
    float s = 0;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        uint32_t p = img.At(std::min(1023u, px + dx), std::min(1023u, py + dy));
        s += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
      }
    return s;
  };
  int darker = 0;
  for (size_t k = 0; k < n; ++k) {
    float x = nums[2 + 441 + 1 + 4 * k], z = nums[2 + 441 + 1 + 4 * k + 2];
    float ring = (lum(x + 12, z) + lum(x - 12, z) + lum(x, z + 12) + lum(x, z - 12)) / 4;
    if (lum(x + 1, z + 1) < ring * 0.92f) ++darker;
  }
  EXPECT_GE(darker, int(n) - 1);
}

// ---------------------------------------------------------------------------------------------
// Unit models, one per unit record

TEST(UnitRecords, EveryRecordNamesAGeneratedModel) {
  auto recs = ReadUnitRecords();
  ASSERT_EQ(recs.size(), 18u);
  for (auto& r : recs) EXPECT_TRUE(fs::exists(r.model)) << r.model;
}

TEST_P(UnitModels, LoadWithTheirSetsAndPeriods) {
  auto recs = ReadUnitRecords();
  ASSERT_LT(size_t(GetParam()), recs.size());
  const UnitRecord& r = recs[size_t(GetParam())];
  SCOPED_TRACE(r.model);
  Loaded m(r.model);
  ASSERT_GE(m.hr, 0);
  ASSERT_NE(m.ctrl, nullptr);
  const UINT sets = m.ctrl->GetMaxNumAnimationSets();
  EXPECT_GE(sets, UINT(5 + r.skills));
  for (UINT i = 0; i < sets; ++i) {
    AnimationSet* s = nullptr;
    ASSERT_GE(m.ctrl->GetAnimationSet(i, &s), 0);
    const double p = s->GetPeriod();
    if (i >= 2) {
      // Play-once sets outlast 0.165 s so the controller never wraps them, and leave room for cue frames.
      EXPECT_GT(p, 0.165) << i;
      EXPECT_GE(UpdatesOf(p), 25) << i;
    } else {
      EXPECT_GT(p, 0.2) << i;
    }
    s->Release();
  }
}

TEST_P(UnitModels, TrackedFramesAreTheAnchors) {
  auto recs = ReadUnitRecords();
  const UnitRecord& r = recs[size_t(GetParam())];
  SCOPED_TRACE(r.model);
  Loaded m(r.model);
  ASSERT_GE(m.hr, 0);
  const bool shifted = r.key == "ガルデン";
  Tracked t = WalkTracked(m, shifted);
  EXPECT_EQ(t.nameA, "TrackA");
  EXPECT_EQ(t.nameB, "TrackB");
  Vec3 lo, hi;
  auto cs = m.Containers();
  ASSERT_EQ(cs.size(), 1u);
  MeshBounds(cs[0]->MeshData.pMesh, &lo, &hi);
  EXPECT_NEAR(lo.y, 0.0f, 0.02f);  // feet on the ground
  const float height = hi.y - lo.y;
  if (IsHeroModel(r.model)) {
    EXPECT_GT(height, 4.5f);
    EXPECT_LT(height, 6.0f);
  } else {
    EXPECT_GT(height, 2.0f);
    EXPECT_LT(height, 3.3f);
  }
  // A in front of the body (weapon tip, casting hand, mouth); B at eye level in front of the head.
  EXPECT_GT(t.posA.z, 0.4f);
  EXPECT_GT(t.posA.y, 0.5f);
  EXPECT_GT(t.posB.z, 0.3f);
  EXPECT_GT(t.posB.y, 0.5f * height);
  EXPECT_LT(t.posB.y, height);
  EXPECT_NEAR(t.posB.x, 0.0f, 1e-4f);
  // B's local +z is the model's forward, one world unit long.
  EXPECT_NEAR(t.frontB.x - t.posB.x, 0.0f, 1e-4f);
  EXPECT_NEAR(t.frontB.y - t.posB.y, 0.0f, 1e-4f);
  EXPECT_NEAR(t.frontB.z - t.posB.z, 1.0f, 1e-4f);
}

TEST_P(UnitModels, EverySetStartsAtTheRestPoseAndPlayOnceSetsEndThere) {
  auto recs = ReadUnitRecords();
  const UnitRecord& r = recs[size_t(GetParam())];
  SCOPED_TRACE(r.model);
  Loaded m(r.model);
  ASSERT_GE(m.hr, 0);
  std::map<std::string, Matrix> rest;
  m.EachFrame([&](D3DXFRAME* f) {
    if (f->Name) rest[f->Name] = f->TransformationMatrix;
  });
  std::set<std::string> firstFrames;
  for (UINT i = 0; i < m.ctrl->GetMaxNumAnimationSets(); ++i) {
    AnimationSet* s = nullptr;
    ASSERT_GE(m.ctrl->GetAnimationSet(i, &s), 0);
    SCOPED_TRACE(s->GetName());
    std::set<std::string> frames;
    const double p = s->GetPeriod();
    const int n = UpdatesOf(p);
    for (UINT a = 0; a < s->GetNumAnimations(); ++a) {
      const char* name = nullptr;
      ASSERT_GE(s->GetAnimationNameByIndex(a, &name), 0);
      frames.insert(name);
      ASSERT_TRUE(rest.count(name)) << name;
      Vec3 sc, tr;
      Quat q;
      ASSERT_GE(s->GetSRT(0.0, a, &sc, &q, &tr), 0);
      EXPECT_LT(MaxDiff(ComposeSrt(sc, q, tr), rest[name]), 1e-5f) << name;
      // Where a play-once play is cut (the controller has run n x 0.015 s), the motion is over.
      if (i == 2 || i >= 4) {
        ASSERT_GE(s->GetSRT(n * 0.015, a, &sc, &q, &tr), 0);
        EXPECT_LT(MaxDiff(ComposeSrt(sc, q, tr), rest[name]), 2e-3f) << name;
      }
      if (i == 3) {  // down: the held pose is the final lying pose
        Vec3 sc2, tr2;
        Quat q2;
        ASSERT_GE(s->GetSRT(p, a, &sc2, &q2, &tr2), 0);
        int k = 1;
        while (double(k * 0.0165f) < p) ++k;
        ASSERT_GE(s->GetSRT(k * 0.015, a, &sc, &q, &tr), 0);
        EXPECT_LT(MaxDiff(ComposeSrt(sc, q, tr), ComposeSrt(sc2, q2, tr2)), 2e-3f) << name;
      }
    }
    if (i == 0) firstFrames = frames;
    EXPECT_EQ(frames, firstFrames);  // every set drives the same frames
    EXPECT_EQ(frames.size(), rest.size());
    s->Release();
  }
}

TEST_P(UnitModels, SkinWeightsCoverEveryVertexAndBlendWithFourBonesAtMost) {
  auto recs = ReadUnitRecords();
  const UnitRecord& r = recs[size_t(GetParam())];
  SCOPED_TRACE(r.model);
  Loaded m(r.model);
  ASSERT_GE(m.hr, 0);
  for (auto* c : m.Containers()) {
    ASSERT_NE(c->pSkinInfo, nullptr);
    SkinInfo* skin = c->pSkinInfo;
    std::vector<float> sum(c->MeshData.pMesh->GetNumVertices(), 0.0f);
    for (DWORD b = 0; b < skin->GetNumBones(); ++b) {
      ASSERT_NE(D3DXFrameFind(m.root, skin->GetBoneName(b)), nullptr) << skin->GetBoneName(b);
      DWORD n = skin->GetNumBoneInfluences(b);
      EXPECT_GT(n, 0u) << skin->GetBoneName(b);
      std::vector<DWORD> v(n);
      std::vector<float> w(n);
      ASSERT_GE(skin->GetBoneInfluence(b, v.data(), w.data()), 0);
      for (DWORD k = 0; k < n; ++k) sum[v[k]] += w[k];
    }
    for (size_t i = 0; i < sum.size(); ++i) ASSERT_NEAR(sum[i], 1.0f, 1e-4f) << "vertex " << i;
    DWORD maxInfl = 0, numSets = 0;
    Buffer* table = nullptr;
    Mesh* blended = nullptr;
    ASSERT_GE(skin->ConvertToBlendedMesh(c->MeshData.pMesh, 0x4000220, c->pAdjacency, nullptr, nullptr, nullptr,
                                         &maxInfl, &numSets, &table, &blended),
              0);
    EXPECT_LE(maxInfl, 4u);
    EXPECT_EQ(FacesWoundInward(c->MeshData.pMesh), 0);
    SafeRelease(table);
    SafeRelease(blended);
    // Every material names a texture that exists, power-of-two sized.
    for (DWORD i = 0; i < c->NumMaterials; ++i) {
      ASSERT_NE(c->pMaterials[i].pTextureFilename, nullptr);
      Image img;
      ASSERT_TRUE(LoadImageFile(c->pMaterials[i].pTextureFilename, &img));
      EXPECT_EQ(img.width & (img.width - 1), 0u);
      EXPECT_EQ(img.height & (img.height - 1), 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Records, UnitModels, ::testing::Range(0, 18));

// ---------------------------------------------------------------------------------------------
// Static models

namespace {
struct StaticModel {
  Mesh* mesh = nullptr;
  DWORD numMaterials = 0;
  HRESULT hr = E_FAIL;
  std::vector<D3DXMATERIAL> mats;
  explicit StaticModel(const char* path) {
    Buffer* m = nullptr;
    hr = D3DXLoadMeshFromXA(path, D3DXMESH_MANAGED, nullptr, nullptr, &m, nullptr, &numMaterials, &mesh);
    if (m) {
      auto* p = static_cast<D3DXMATERIAL*>(m->GetBufferPointer());
      mats.assign(p, p + numMaterials);
      for (auto& x : mats) x.pTextureFilename = nullptr;
      m->Release();
    }
  }
  ~StaticModel() { SafeRelease(mesh); }
};
}  // namespace

TEST(StaticModels, LoadWithMaterialsNormalsAndTheirSizes) {
  struct Case {
    const char* path;
    float minY, maxY, maxRadius;  // bounds in model space
  } cases[] = {
      {"XFILE/Point.x", 0.0f, 2.0f, 0.7f},  {"XFILE/Cursor.x", 0.0f, 1.5f, 0.6f},
      {"XFILE/select.x", 0.05f, 0.2f, 2.6f}, {"XFILE/Tree.x", -2.0f, 13.0f, 4.0f},
      {"XFILE/mori.x", -0.07f, 10.0f, 16.0f}, {"XFILE/move.x", -0.05f, 0.05f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(fs::exists(c.path));
    StaticModel m(c.path);
    ASSERT_GE(m.hr, 0);
    EXPECT_GE(m.numMaterials, 1u);
    EXPECT_NE(m.mesh->GetFVF() & D3DFVF_NORMAL, 0u);
    EXPECT_EQ(FacesWoundInward(m.mesh), 0);
    Vec3 lo, hi;
    MeshBounds(m.mesh, &lo, &hi);
    EXPECT_NEAR(lo.y, c.minY, 0.03f);
    EXPECT_LE(hi.y, c.maxY + 1e-4f);
    float r = 0;
    for (DWORD i = 0; i < m.mesh->GetNumVertices(); ++i) {
      Vec3 p = m.mesh->Position(i);
      r = std::max(r, std::sqrt(p.x * p.x + p.z * p.z));
    }
    EXPECT_LE(r, c.maxRadius + 1e-4f);
  }
}

TEST(StaticModels, SignIsWhiteSoTintsShow) {
  StaticModel m("XFILE/Cursor.x");
  ASSERT_GE(m.hr, 0);
  for (auto& mat : m.mats) {
    EXPECT_FLOAT_EQ(mat.MatD3D.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(mat.MatD3D.Diffuse.g, 1.0f);
    EXPECT_FLOAT_EQ(mat.MatD3D.Diffuse.b, 1.0f);
  }
}

TEST(StaticModels, TreeTrunkStopsRaysNearTheGroundAtTheCursorDistances) {
  StaticModel m("XFILE/Tree.x");
  ASSERT_GE(m.hr, 0);
  struct Ray {
    Vec3 from, dir;
    bool hit;
    float lo, hi;
  } rays[] = {
      {{6, 0, 0}, {-1, 0, 0}, true, 4.9f, 5.1f},      // at foot level: the trunk's surface about 1 from its axis
      {{0, -1.5f, -6}, {0, 0, 1}, true, 4.9f, 5.1f},  // below the ground on a slope
      {{4, 1.5f, 4}, {-1, 0, -1}, true, 4.5f, 4.9f},  // diagonal
      {{0, 0.2f, 9}, {1, 0, 0}, false, 0, 0},         // passing beside it
      {{2, 0.5f, 0}, {1, 0, 0}, false, 0, 0},         // heading away
  };
  for (const Ray& r : rays) {
    BOOL hit = FALSE;
    float dist = 0;
    Vec3 dir;
    D3DXVec3Normalize(&dir, &r.dir);
    ASSERT_GE(D3DXIntersect(m.mesh, &r.from, &dir, &hit, nullptr, nullptr, nullptr, &dist, nullptr, nullptr), 0);
    EXPECT_EQ(bool(hit), r.hit) << r.from.x << "," << r.from.y << "," << r.from.z;
    if (r.hit) {
      EXPECT_GE(dist, r.lo);
      EXPECT_LE(dist, r.hi);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Sounds and music

TEST(Sounds, WavFilesAre16BitPcmAt44100WithoutClipping) {
  const char* names[] = {"WAV/decide2.wav", "WAV/CLEAR2.WAV", "WAV/ohit02.wav", "WAV/ShockB@11.wav",
                         "WAV/slash.wav",   "WAV/swing.wav",  "WAV/hit.wav",    "WAV/magic.wav",
                         "WAV/fire.wav",    "WAV/ice.wav",    "WAV/thunder.wav", "WAV/heal.wav",
                         "WAV/slime.wav",   "WAV/splash.wav", "WAV/down.wav",   "WAV/arrow.wav"};
  for (const char* n : names) {
    SCOPED_TRACE(n);
    EXPECT_LE(std::strlen(n), 22u);  // cue sound names fit their field
    ASSERT_TRUE(fs::exists(n));
    std::string b = ReadAll(n);
    ASSERT_GE(b.size(), 44u);
    auto u16 = [&](size_t o) { return unsigned(uint8_t(b[o])) | unsigned(uint8_t(b[o + 1])) << 8; };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(4), b.size() - 8);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1u);  // PCM
    EXPECT_TRUE(u16(22) == 1 || u16(22) == 2);
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u16(34), 16u);
    ASSERT_EQ(b.substr(36, 4), "data");
    const size_t size = u32(40);
    EXPECT_EQ(size, b.size() - 44);
    EXPECT_GT(size, 44100u / 10);  // at least a tenth of a second
    int peak = 0;
    for (size_t o = 44; o + 1 < b.size(); o += 2) peak = std::max(peak, std::abs(int(int16_t(u16(o)))));
    EXPECT_LT(peak, 32000);
    EXPECT_GT(peak, 8000);  // audible
    // Starts and ends quietly: no click.
    EXPECT_LT(std::abs(int(int16_t(u16(b.size() - 2)))), 200);
  }
}

TEST(Music, Mp3FilesStartWithAFrameAndLastTheirLength) {
  struct Case {
    const char* path;
    uint32_t minMs, maxMs;
  } cases[] = {{"SOUND/totheHeaven.mp3", 63000, 65500}, {"SOUND/k12.mp3", 35000, 50000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string b = ReadAll(c.path);
    ASSERT_GT(b.size(), 4u);
    const auto* d = reinterpret_cast<const uint8_t*>(b.data());
    EXPECT_TRUE((d[0] == 0xFF && (d[1] & 0xE0) == 0xE0) || b.substr(0, 3) == "ID3");
    uint32_t ms = 0;
    ASSERT_TRUE(Mp3LengthMs(d, b.size(), &ms));
    EXPECT_GE(ms, c.minMs);
    EXPECT_LE(ms, c.maxMs);
  }
}

// ---------------------------------------------------------------------------------------------
// Reproducibility

// The second folder's name has an apostrophe and a space: the generator hands its paths to no shell.
TEST(Generator, TwoRunsWriteTheSameBytes) {
  const fs::path base = fs::temp_directory_path() / ("kaldo_content_test_" + std::to_string(::getpid()));
  fs::remove_all(base);
  std::vector<fs::path> runs = {base / "a", base / "the player's b"};
  for (auto& r : runs) {
    fs::create_directories(r / "DATA");
    if (fs::exists("DATA/mdata.data")) fs::copy_file("DATA/mdata.data", r / "DATA/mdata.data");
    const ChildResult run = RunChild({KALDO_GEN_EXE, r.string(), KALDO_FONT_FILE});
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  size_t files = 0;
  for (auto& e : fs::recursive_directory_iterator(runs[0])) {
    if (!e.is_regular_file()) continue;
    fs::path rel = fs::relative(e.path(), runs[0]);
    ASSERT_TRUE(fs::exists(runs[1] / rel)) << rel;
    EXPECT_EQ(ReadAll(e.path()), ReadAll(runs[1] / rel)) << rel;
    ++files;
  }
  EXPECT_GT(files, 40u);
  fs::remove_all(base);
}

// Pictures without their words are worse than none: without its font the generator writes nothing and
// says which package is missing.
TEST(Generator, WithoutItsFontWritesNothingAndNamesThePackage) {
  TempDir dir("kaldo_content_nofont");
  const fs::path data = dir.Path() / "data";
  fs::create_directories(data / "DATA");
  const ChildResult run = RunChild({KALDO_GEN_EXE, data.string(), (dir.Path() / "ipag.ttf").string()});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("fonts-ipafont-gothic"), std::string::npos) << run.output;
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  size_t written = 0;
  for (auto& e : fs::recursive_directory_iterator(data)) written += e.is_regular_file();
  EXPECT_EQ(written, 0u);
}
