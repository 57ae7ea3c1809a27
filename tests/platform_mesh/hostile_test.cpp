// Damaged and hostile model files: every one must fail cleanly, leaving nothing allocated or linked.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "mesh_test_util.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// Loads `text` both ways. Returns the hierarchy loader's status; checks that the two loaders agree on
// failing for broken files and that a failed load leaves nothing behind.
HRESULT LoadBothWays(const std::string& text, bool* staticOk = nullptr) {
  Device* dev = CreateNullDevice();
  RecordingAllocator alloc;
  // Both outputs start as the non-null value 1, so the null checks after a failure show that the
  // loader cleared them rather than leaving them untouched.
  D3DXFRAME* root = reinterpret_cast<D3DXFRAME*>(1);
  AnimationController* ctrl = reinterpret_cast<AnimationController*>(1);
  HRESULT hr = D3DXLoadMeshHierarchyFromXInMemory(text.data(), static_cast<DWORD>(text.size()), D3DXMESH_MANAGED,
                                                  dev, &alloc, nullptr, &root, &ctrl);
  if (FAILED(hr)) {
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(ctrl, nullptr);
    // The allocator's live count must be back to zero, meaning everything handed out during the
    // failed load was given back before returning.
    EXPECT_EQ(alloc.live, 0);
  } else {
    // Whatever loaded must be consistent enough to walk, draw and destroy.
    for (D3DXFRAME* f = root; f; f = f->pFrameSibling) EXPECT_NE(f, nullptr);
    Vec3 c;
    float r;
    // The centre and radius are not checked; the call only proves that the loaded frame tree can
    // be walked without crashing.
    D3DXFrameCalculateBoundingSphere(root, &c, &r);
    if (ctrl) {
      // The time step of 0.37 only drives the controller through whatever animation keys were
      // loaded, however few or odd.
      ctrl->AdvanceTime(0.37, nullptr);
      ctrl->Release();
    }
    // Destroying through the same allocator must return every allocation the load made, so the
    // live count reaches zero again.
    D3DXFrameDestroy(root, &alloc);
    EXPECT_EQ(alloc.live, 0);
  }

  // These outputs, and n = 99, are seeded with non-null and non-zero values, so the checks on
  // failure prove the static loader overwrote each one.
  Buffer *adj = reinterpret_cast<Buffer*>(1), *mats = reinterpret_cast<Buffer*>(1);
  DWORD n = 99;
  Mesh* mesh = reinterpret_cast<Mesh*>(1);
  HRESULT hs = D3DXLoadMeshFromXInMemory(text.data(), static_cast<DWORD>(text.size()), D3DXMESH_MANAGED, dev, &adj,
                                         &mats, nullptr, &n, &mesh);
  if (FAILED(hs)) {
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(adj, nullptr);
    EXPECT_EQ(mats, nullptr);
    EXPECT_EQ(n, 0u);
  } else {
    const DWORD* idx = mesh->IndexData();
    // Every index must be below the vertex count; a loaded mesh with an index past its vertices
    // would make the draws and the ray test below read outside the vertex data.
    for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i) EXPECT_LT(idx[i], mesh->GetNumVertices());
    for (DWORD i = 0; i < n; ++i) mesh->DrawSubset(i);
    Vec3 p(0, 0, -10), d(0, 0, 1);
    BOOL hit;
    float dist;
    // A ray from z = -10 along +z is cast only to run intersection over the loaded faces; its
    // result is not checked.
    D3DXIntersect(mesh, &p, &d, &hit, nullptr, nullptr, nullptr, &dist, nullptr, nullptr);
    SafeRelease(adj);
    SafeRelease(mats);
    mesh->Release();
  }
  // The return value is the hierarchy loader's status, so the static loader's success is reported
  // separately through this pointer.
  if (staticOk) *staticOk = SUCCEEDED(hs);
  dev->Release();
  return hr;
}

// This is a valid text model: a frame holding a mesh of three vertices and one face with corners
// 0, 1, 2. Both loaders must accept it.
const char* kTriangle =
    "xof 0302txt 0032\nFrame F { Mesh M { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; } }\n";

TEST(HostileFiles, TheBaseCaseLoads) {
  bool staticOk = false;
  EXPECT_EQ(LoadBothWays(kTriangle, &staticOk), S_OK);
  EXPECT_TRUE(staticOk);
}

struct BadCase {
  const char* what;
  const char* text;
};
// Makes gtest print the case's description instead of dumping the struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class Rejected : public ::testing::TestWithParam<BadCase> {};

TEST_P(Rejected, FailsCleanly) {
  const BadCase& bc = GetParam();
  // Starting at true means the check below passes only if LoadBothWays wrote false, that is, only
  // if the static loader failed.
  bool staticOk = true;
  // The hierarchy loader must return exactly E_FAIL, not just any failing status.
  EXPECT_EQ(LoadBothWays(bc.text, &staticOk), E_FAIL) << bc.what;
  EXPECT_FALSE(staticOk) << bc.what;
}

// This is kTriangle's mesh left open inside frame F. Each case appends one child object, and the
// trailing "} } }" closes the child, the mesh and the frame.
#define MESH_HEAD "xof 0302txt 0032\nFrame F { Mesh M { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; "

// Each text becomes a std::string from a const char*, which stops at the first NUL, so the
// "compressed" case is loaded as its header alone. The huge-count cases declare far more items
// than the text holds.
INSTANTIATE_TEST_SUITE_P(
    Files, Rejected,
    ::testing::Values(
        BadCase{"empty", ""}, BadCase{"header only", "xof 0302txt 0032"},
        BadCase{"no frame and no mesh", "xof 0302txt 0032\nHeader { 1; 0; 1; }\n"},
        BadCase{"binary encoding", "xof 0302bin 0032\x01\x02\x03"},
        BadCase{"compressed", "xof 0303tzip0032\x00\x00"}, BadCase{"bad float size", "xof 0302txt 0016\nFrame F {}"},
        BadCase{"not a model", "hello world, this is not a model"},
        BadCase{"missing closing brace", "xof 0302txt 0032\nFrame F { Mesh M { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }"},
        BadCase{"stray closing brace", "xof 0302txt 0032\n}\nFrame F { }"},
        BadCase{"unterminated string", MESH_HEAD "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
                                                 "TextureFilename { \"abc; } } } } }"},
        BadCase{"huge vertex count", "xof 0302txt 0032\nMesh { 4000000000; 0;0;0;; 1; 3;0,0,0;; }"},
        BadCase{"huge face count", "xof 0302txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1000000000; 3;0,1,2;; }"},
        BadCase{"huge face size", "xof 0302txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 4294967295;0,1,2;; }"},
        BadCase{"count beyond 32 bits", "xof 0302txt 0032\nMesh { 99999999999; 0;0;0;; 1; 3;0,0,0;; }"},
        BadCase{"face index out of range", "xof 0302txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,3;; }"},
        BadCase{"two-cornered face", "xof 0302txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 2;0,1;; }"},
        BadCase{"negative index", "xof 0302txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,-1,2;; }"},
        BadCase{"malformed number", "xof 0302txt 0032\nMesh { 3; 0;0;0.0.1;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }"},
        BadCase{"number out of float range", "xof 0302txt 0032\nMesh { 3; 0;0;1e99;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }"},
        BadCase{"string where a number goes", "xof 0302txt 0032\nMesh { \"3\"; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }"},
        BadCase{"truncated vertex list", "xof 0302txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;; }"},
        BadCase{"normal index out of range", MESH_HEAD "MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } } }"},
        BadCase{"normal faces differ", MESH_HEAD "MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } } }"},
        BadCase{"material index out of range",
                MESH_HEAD "MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } } }"},
        BadCase{"fewer materials than listed",
                MESH_HEAD "MeshMaterialList { 2; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } } }"},
        BadCase{"reference to a missing material", MESH_HEAD "MeshMaterialList { 1; 1; 0;; { Nowhere } } } }"},
        BadCase{"short material", MESH_HEAD "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; } } } }"},
        BadCase{"colour index out of range", MESH_HEAD "MeshVertexColors { 1; 3; 1;1;1;1;;; } } }"},
        BadCase{"skin vertex out of range",
                MESH_HEAD "SkinWeights { \"F\"; 1; 3; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } } }"},
        BadCase{"skin weights without offset", MESH_HEAD "SkinWeights { \"F\"; 1; 0; 1.0; } } }"},
        BadCase{"unknown key type", "xof 0302txt 0032\nFrame F { }\nAnimationSet A { Animation { { F } "
                                    "AnimationKey { 7; 1; 0; 3; 0,0,0;;; } } }"},
        BadCase{"key with the wrong size", "xof 0302txt 0032\nFrame F { }\nAnimationSet A { Animation { { F } "
                                           "AnimationKey { 0; 1; 0; 3; 0,0,0;;; } } }"},
        BadCase{"huge key count", "xof 0302txt 0032\nFrame F { }\nAnimationSet A { Animation { { F } "
                                  "AnimationKey { 2; 100000000; 0; 3; 0,0,0;;; } } }"},
        BadCase{"zero ticks per second", "xof 0302txt 0032\nAnimTicksPerSecond { 0; }\nFrame F { }"},
        BadCase{"word where data goes", "xof 0302txt 0032\nFrame F { FrameTransformMatrix { one; } }"},
        BadCase{"unterminated template", "xof 0302txt 0032\ntemplate T { <ABC> DWORD x;"},
        BadCase{"unterminated reference", "xof 0302txt 0032\nFrame F { { G "}));

// Loads from a file say on stderr, once per load, which model failed and why; loads from memory have no
// file to name and say nothing.
TEST(HostileFiles, AFailedLoadFromAFileLogsItsPathAndTheParsersReason) {
  const TempDir dir("hostile_x");
  const std::string broken = dir.File("broken.x");
  const std::string missing = dir.File("missing.x");
  // Face index 3 is out of range for three vertices; "missing.x" is never created, so opening it
  // fails.
  std::ofstream(broken, std::ios::binary) << "xof 0302txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,3;; }";
  Device* dev = CreateNullDevice();
  struct Case {
    const std::string* file;
    const char* why;
  };
  for (const Case& c : {Case{&broken, "index"}, Case{&missing, "cannot open: No such file"}}) {
    SCOPED_TRACE(*c.file);
    LogCapture log;
    Mesh* mesh = nullptr;
    // EXPECT_LT against 0 accepts any failing HRESULT, since the file loaders' exact codes are not
    // pinned here.
    EXPECT_LT(D3DXLoadMeshFromXA(c.file->c_str(), D3DXMESH_MANAGED, dev, nullptr, nullptr, nullptr, nullptr, &mesh), 0);
    RecordingAllocator alloc;
    D3DXFRAME* root = nullptr;
    EXPECT_LT(D3DXLoadMeshHierarchyFromXA(c.file->c_str(), D3DXMESH_MANAGED, dev, &alloc, nullptr, &root, nullptr), 0);
    // Both loaders fail for the same reason: one line.
    ASSERT_EQ(log.Lines().size(), 1u);
    // rfind with position 0 only matches at the start, so this is a prefix test: the line must
    // begin with the tag, the quoted path and a colon.
    EXPECT_EQ(log.Lines()[0].rfind("kaldo: model \"" + *c.file + "\": ", 0), 0u) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(c.why), std::string::npos) << log.Lines()[0];
  }
  // A load from memory that fails for the same kind of reason must log nothing at all.
  LogCapture log;
  EXPECT_EQ(LoadBothWays("not a model"), E_FAIL);
  EXPECT_TRUE(log.Lines().empty());
  dev->Release();
}

TEST(HostileFiles, DeepNestingIsRefused) {
  std::string text = "xof 0302txt 0032\n";
  // 5000 nested unnamed frames with balanced braces must be refused by both loaders.
  for (int i = 0; i < 5000; ++i) text += "Frame {";
  for (int i = 0; i < 5000; ++i) text += "}";
  EXPECT_EQ(LoadBothWays(text), E_FAIL);
}

TEST(HostileFiles, ModerateNestingStillLoads) {
  std::string text = "xof 0302txt 0032\n";
  // 60 named nested frames must still load, so the depth limit lies somewhere between 60 and 5000.
  for (int i = 0; i < 60; ++i) text += "Frame F" + std::to_string(i) + " {";
  for (int i = 0; i < 60; ++i) text += "}";
  EXPECT_EQ(LoadBothWays(text), S_OK);
}

// An unknown template, an object of that template with a nested unknown child, and unknown
// children of the frame and mesh must all be skipped, leaving the triangle loadable by both
// loaders.
TEST(HostileFiles, UnknownObjectsAndTemplatesAreSkipped) {
  const std::string text =
      "xof 0302txt 0032\n"
      "template Odd { <11111111-2222-3333-4444-555555555555> DWORD n; array FLOAT v[n]; [...] }\n"
      "Odd Thing { 2; 1.0, 2.0;; Nested { \"x\"; } }\n"
      "Frame F { SomethingElse { 1; } Mesh M { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; "
      "VertexDuplicationIndices { 3; 3; 0, 1, 2; } XSkinMeshHeader { 1; 1; 0; } } }\n";
  bool staticOk = false;
  EXPECT_EQ(LoadBothWays(text, &staticOk), S_OK);
  EXPECT_TRUE(staticOk);
}

// Random damage to every fixture: flipped bytes, cut files, dropped or repeated pieces, digits changed into
// large numbers. Nothing may crash or leak; failures must be clean (checked inside LoadBothWays).
TEST(HostileFiles, RandomMutationsOfTheFixturesFailCleanly) {
  const char* fixtures[] = {"static_scene.x", "plain_triangle.x", "walls.x", "hierarchy.x", "bones2.x"};
  // The fixed seed makes every run produce the same mutations, so a failure reported by fixture
  // name and iteration can be reproduced.
  std::mt19937 rng(20261214);
  const char* inserts[] = {"{", "}", ";", ",", "\"", "9999999999", "-1", "4294967295", "1e38", "<", "//", "#",
                           "Frame", "Mesh {", "{ Hip }", "0.", "\n"};
  int loaded = 0, total = 0;
  for (const char* name : fixtures) {
    const std::string base = ReadFixture(name);
    ASSERT_FALSE(base.empty()) << name;
    for (int iter = 0; iter < 1500; ++iter) {
      std::string s = base;
      const int edits = 1 + static_cast<int>(rng() % 4);
      // The !s.empty() guard stops rng() % s.size() from dividing by zero after a cut or erase has
      // emptied the text.
      for (int e = 0; e < edits && !s.empty(); ++e) {
        const size_t at = rng() % s.size();
        switch (rng() % 6) {
          case 0: s[at] = static_cast<char>(rng() & 0xFF); break;
          // This cuts the file at `at`; when at is 0 the text becomes empty and the remaining
          // edits are skipped.
          case 1: s.resize(at); break;
          case 2: s.erase(at, 1 + rng() % 16); break;
          case 3: s.insert(at, inserts[rng() % (sizeof inserts / sizeof *inserts)]); break;
          case 4: {
            const size_t len = 1 + rng() % 64;
            // This copies up to 64 bytes from a random start to `at`; substr shortens len if it
            // runs past the end, and the start is always below size, so it stays in range.
            s.insert(at, s.substr(rng() % s.size(), len));
            break;
          }
          case 5:
            // A digit is replaced by another random digit; any other character is left alone.
            if (s[at] >= '0' && s[at] <= '9') s[at] = static_cast<char>('0' + rng() % 10);
            break;
        }
      }
      const HRESULT hr = LoadBothWays(s);
      // Each mutated text must give exactly S_OK or E_FAIL; any other status fails the test.
      EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << name << " iteration " << iter << " status " << hr;
      loaded += SUCCEEDED(hr);
      ++total;
    }
  }
  // The mutations must not all be trivially fatal, or the loaders' deeper paths go untested.
  EXPECT_GT(loaded, total / 20);
}

}  // namespace
