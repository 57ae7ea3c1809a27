/*
 * Tests loading a frame hierarchy from .x files: the order in which allocator callbacks run and
 * frames are linked, the order of destruction, frame search, the merged bounding sphere, the
 * materials given to the container callback, and cleanup when a callback fails. Hierarchy loads on
 * a null device through a RecordingAllocator, whose log records each callback as F: or C: with the
 * name, and ~ for destruction. Its destructor requires alloc.live to be 0, so every test also
 * checks that nothing built through the allocator is left over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mesh_test_util.h"

namespace {

struct Hierarchy {
  Device* dev = CreateNullDevice();
  RecordingAllocator alloc;
  D3DXFRAME* root = nullptr;
  AnimationController* ctrl = nullptr;
  // Starts as a failure, so a test that never calls Load fails any status check.
  HRESULT hr = E_FAIL;
  void Load(const char* file) {
    hr = D3DXLoadMeshHierarchyFromXA(file, D3DXMESH_MANAGED, dev, &alloc, nullptr, &root, &ctrl);
  }
  // Frames are destroyed through the allocator that built them before live is checked and the
  // controller and device are released.
  ~Hierarchy() {
    if (root) {
      EXPECT_EQ(D3DXFrameDestroy(root, &alloc), S_OK);
    }
    EXPECT_EQ(alloc.live, 0);
    SafeRelease(ctrl);
    dev->Release();
  }
};

// Returns "(null)", the log's spelling for the unnamed frame, so EXPECT_STREQ is never given a
// null pointer.
const char* NameOf(const D3DXFRAME* f) { return f && f->Name ? f->Name : "(null)"; }

TEST(HierarchyLoad, FramesAndContainersInFileOrder) {
  Hierarchy h;
  h.Load("x/hierarchy.x");
  ASSERT_EQ(h.hr, S_OK);
  EXPECT_EQ(h.ctrl, nullptr);  // no animation in the file
  // Each frame comes before its containers, then its children, then its next sibling; R has no
  // container, A's MA comes before A's child A1.
  EXPECT_EQ(h.alloc.log, (std::vector<std::string>{"F:R", "F:A", "C:MA", "F:A1", "F:B", "C:MB1", "C:MB2", "F:S",
                                                   "F:(null)", "C:Loose"}));
  const D3DXFRAME* r = h.root;
  EXPECT_STREQ(NameOf(r), "R");
  EXPECT_STREQ(NameOf(r->pFrameFirstChild), "A");
  EXPECT_STREQ(NameOf(r->pFrameFirstChild->pFrameSibling), "B");
  EXPECT_EQ(r->pFrameFirstChild->pFrameSibling->pFrameSibling, nullptr);
  EXPECT_STREQ(NameOf(r->pFrameFirstChild->pFrameFirstChild), "A1");
  // Further top-level objects are the root's siblings; the loose mesh sits in an unnamed frame.
  ASSERT_NE(r->pFrameSibling, nullptr);
  EXPECT_STREQ(NameOf(r->pFrameSibling), "S");
  const D3DXFRAME* wrap = r->pFrameSibling->pFrameSibling;
  ASSERT_NE(wrap, nullptr);
  EXPECT_EQ(wrap->Name, nullptr);
  EXPECT_EQ(wrap->TransformationMatrix, Matrix::Identity());
  EXPECT_STREQ(wrap->pMeshContainer->Name, "Loose");
  // Two meshes of one frame chain in file order.
  const D3DXMESHCONTAINER* c = r->pFrameFirstChild->pFrameSibling->pMeshContainer;
  EXPECT_STREQ(c->Name, "MB1");
  EXPECT_STREQ(c->pNextMeshContainer->Name, "MB2");
  EXPECT_EQ(c->pNextMeshContainer->pNextMeshContainer, nullptr);
  // Transforms from the file; identity where a frame has none.
  EXPECT_EQ(r->TransformationMatrix.m[3][1], 1.0f);
  EXPECT_EQ(r->pFrameFirstChild->pFrameFirstChild->TransformationMatrix, Matrix::Identity());
  // What the container callback was given.
  auto* mc = static_cast<const RecordingAllocator::Container*>(r->pFrameFirstChild->pMeshContainer);
  EXPECT_EQ(mc->MeshData.Type, D3DXMESHTYPE_MESH);
  EXPECT_EQ(mc->NumMaterials, 0u);
  EXPECT_EQ(mc->pSkinInfo, nullptr);
  // Three entries per face, 0xFFFFFFFF where an edge has no neighbour: faces 0 and 1 share one
  // edge.
  EXPECT_EQ(mc->adjacency, (std::vector<DWORD>{0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}));
  EXPECT_EQ(mc->MeshData.pMesh->RefCount(), 1u);  // only the container's reference is left
}

TEST(HierarchyLoad, DestroyHandsEverythingBackChildrenFirst) {
  Hierarchy h;
  h.Load("x/hierarchy.x");
  ASSERT_EQ(h.hr, S_OK);
  h.alloc.log.clear();
  ASSERT_EQ(D3DXFrameDestroy(h.root, &h.alloc), S_OK);
  h.root = nullptr;
  // Within a frame: its children first, then its containers, then the frame itself; R's siblings S
  // and the unnamed frame follow R.
  EXPECT_EQ(h.alloc.log, (std::vector<std::string>{"~F:A1", "~C:MA", "~F:A", "~C:MB1", "~C:MB2", "~F:B", "~F:R",
                                                   "~F:S", "~C:Loose", "~F:(null)"}));
}

TEST(HierarchyLoad, FrameFindSearchesSiblingsAndChildren) {
  Hierarchy h;
  h.Load("x/hierarchy.x");
  ASSERT_EQ(h.hr, S_OK);
  for (const char* name : {"R", "A", "A1", "B", "S"}) {
    const D3DXFRAME* f = D3DXFrameFind(h.root, name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_STREQ(f->Name, name);
  }
  EXPECT_EQ(D3DXFrameFind(h.root, "a"), nullptr);
  EXPECT_EQ(D3DXFrameFind(h.root, "MA"), nullptr);  // containers are not frames
  // A null name finds nothing, even though one frame has no name.
  EXPECT_EQ(D3DXFrameFind(h.root, nullptr), nullptr);
}

TEST(HierarchyLoad, BoundingSphereMergesMeshSpheresInTheLoadedPose) {
  Hierarchy h;
  h.Load("x/hierarchy.x");
  ASSERT_EQ(h.hr, S_OK);
  Vec3 c;
  float r = 0;
  ASSERT_EQ(D3DXFrameCalculateBoundingSphere(h.root, &c, &r), S_OK);
  // Mesh spheres: (2,1,0) r 1; (0,1,-4) r 3 twice; (0,0,0) r 1. Centre = their mean.
  EXPECT_FLOAT_EQ(c.x, 0.5f);
  EXPECT_FLOAT_EQ(c.y, 0.75f);
  EXPECT_FLOAT_EQ(c.z, -2.0f);
  EXPECT_FLOAT_EQ(r, 3.0f + std::sqrt(4.3125f));
}

TEST(HierarchyLoad, BoundingSphereOfNothingIsEmpty) {
  Vec3 c(1, 2, 3);
  float r = 5;
  // A null root still succeeds and overwrites the outputs with zeros.
  EXPECT_EQ(D3DXFrameCalculateBoundingSphere(nullptr, &c, &r), S_OK);
  EXPECT_EQ(c, Vec3());
  EXPECT_EQ(r, 0.0f);
}

TEST(HierarchyLoad, MaterialsReachTheCallbackWithTheirTextureNames) {
  Hierarchy h;
  h.Load("x/static_scene.x");
  ASSERT_EQ(h.hr, S_OK);
  auto* c = static_cast<const RecordingAllocator::Container*>(h.root->pMeshContainer);
  ASSERT_EQ(c->NumMaterials, 2u);
  // Names reach the callback as written, backslash and trailing dot included; the second
  // material's entry is empty.
  EXPECT_EQ(c->textures, (std::vector<std::string>{"BMP\\Red.PNG.", ""}));
  EXPECT_EQ(c->materials[1].MatD3D.Diffuse.a, 0.5f);
  // The hierarchy keeps each mesh in its own frame's space.
  EXPECT_EQ(c->MeshData.pMesh->Position(2), Vec3(1, 1, 0));
  EXPECT_EQ(h.root->TransformationMatrix.m[3][0], 10.0f);
}

// Zero-based index of the frame or container callback that fails, -1 for none; in the file's order
// frame 3 is B, frame 5 the unnamed frame, container 2 is MB2 and container 3 is Loose.
struct FailCase {
  const char* what;
  int failFrameAt, failContainerAt;
};
// Lets gtest show the case's description in failure messages.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.what; }

class CallbackFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(CallbackFailure, AbortsWithItsStatusAndHandsBackWhatWasBuilt) {
  const FailCase& fc = GetParam();
  Hierarchy h;
  h.alloc.failFrameAt = fc.failFrameAt;
  h.alloc.failContainerAt = fc.failContainerAt;
  h.alloc.failStatus = E_OUTOFMEMORY;
  h.Load("x/hierarchy.x");
  EXPECT_EQ(h.hr, E_OUTOFMEMORY) << fc.what;
  EXPECT_EQ(h.root, nullptr);
  EXPECT_EQ(h.ctrl, nullptr);
  // With root and ctrl null, live at 0 shows that everything built before the failing callback was
  // handed back.
  EXPECT_EQ(h.alloc.live, 0) << fc.what;
}

INSTANTIATE_TEST_SUITE_P(Hierarchy, CallbackFailure,
                         ::testing::Values(FailCase{"first frame", 0, -1}, FailCase{"a child frame", 3, -1},
                                           FailCase{"the wrapping frame", 5, -1},
                                           FailCase{"first container", -1, 0},
                                           FailCase{"second container of a frame", -1, 2},
                                           FailCase{"last container", -1, 3}));

// Even with animation in the file, a failure at the first container leaves no controller behind.
TEST(HierarchyLoad, AnimatedFileFailingLateLeavesNoController) {
  Hierarchy h;
  h.alloc.failContainerAt = 0;
  h.Load("x/bones2.x");
  EXPECT_EQ(h.hr, E_OUTOFMEMORY);
  EXPECT_EQ(h.ctrl, nullptr);
  EXPECT_EQ(h.alloc.live, 0);
}

}  // namespace
