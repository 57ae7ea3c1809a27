// Drawing a unit model: the tracked frames picked in visit order, and the device calls of the two
// blending passes, seen through the null device's draw observer.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "skinmesh_test_util.h"

namespace {

// Tracked frame A of the tree model (four bones): R at visit position 0, or one later (A) for the unit
// named "ガルデン". Tracked frame B (position 7 or 8) is past the four frames and keeps its values.
struct NameCase {
  const char* label;  // how the case is named in the test list (the names are Shift-JIS bytes)
  const char* name;
  D3DXVECTOR3 posA;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label << " of " << std::strlen(c.name) << " bytes"; }

class TrackedFrameTest : public SkinMeshTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TrackedFrameTest, FrameAOfTheExampleHierarchy) {
  ASSERT_EQ(Load("skin_tree.x"), S_OK);
  ASSERT_EQ(model->MaxBones, 4u);
  const D3DXVECTOR3 keepPos(7, 8, 9), keepFront(4, 5, 6);
  const D3DXMATRIX keepMat = Translation(7, 8, 9);
  model->TrackPosB = keepPos;
  model->TrackFrontB = keepFront;
  model->TrackMatB = keepMat;

  model->DrawSkinMesh(Translation(10, 0, 0), GetParam().name);
  ExpectVecNear(model->TrackPosA, GetParam().posA);
  EXPECT_EQ(model->TrackPosB, keepPos);
  EXPECT_EQ(model->TrackFrontB, keepFront);
  EXPECT_EQ(model->TrackMatB, keepMat);
  EXPECT_EQ(model->FrameCount, GetParam().name == std::string("ガルデン") ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Names, TrackedFrameTest,
                         ::testing::Values(NameCase{"another unit", "Knight", {11, 0, 0}},
                                           NameCase{"the sword fighter", "ガルデン", {11, 2, 0}},
                                           // one trailing byte more is another unit
                                           NameCase{"one byte more", "ガルデンX", {11, 0, 0}},
                                           NameCase{"one character less", "ガルデ", {11, 0, 0}}));

TEST_F(SkinMeshTest, WithoutBonesFrameBIsTheFourthInVisitOrder) {
  ASSERT_EQ(Load("skin_static.x"), S_OK);
  ASSERT_EQ(model->MaxBones, 0u);
  // Visit order R, A, B, A1: the whole sibling chain before any child, so position 3 is A1, not B.
  D3DXMATRIX world, turn;
  D3DXMatrixRotationY(&turn, D3DX_PI / 2);
  world = turn * Translation(10, 0, 0);
  model->DrawSkinMesh(world, "Knight");

  // A1 sits at (1, 7, 0) in the model, turned a quarter about y, so its +z is the model's +x.
  ExpectVecNear(model->TrackPosB, D3DXVECTOR3(10, 7, -1));
  ExpectVecNear(model->TrackFrontB, D3DXVECTOR3(10, 7, -2));
  ExpectMatNear(model->TrackMatB, Frame("A1")->CombinedMatrix);
  ExpectMatNear(model->TrackMatB, Frame("A1")->TransformationMatrix * Translation(1, 2, 0) * world);
  EXPECT_EQ(model->TrackPosA, D3DXVECTOR3(0, 0, 0));  // position -4 never comes

  // "ガルデン" looks one frame further, and there is none.
  const D3DXVECTOR3 before = model->TrackPosB;
  model->DrawSkinMesh(Translation(50, 0, 0), "ガルデン");
  EXPECT_EQ(model->TrackPosB, before);
}

TEST_F(SkinMeshTest, TrackedPointsFollowTheAnimatedPose) {
  ASSERT_EQ(Load("skin_static.x"), S_OK);
  // Without a controller the pose is the file's; the same draw twice gives the same points.
  model->DrawSkinMesh(Translation(0, 0, 0), "Knight");
  const D3DXVECTOR3 first = model->TrackPosB;
  model->DrawSkinMesh(Translation(0, 0, 0), "Knight");
  EXPECT_EQ(model->TrackPosB, first);

  ASSERT_EQ(Load("skin_tree.x"), S_OK);
  // Four bones: frame A at position 0 (R). Moving A1 changes neither; R's world position does.
  model->SelectAnimetion(ANIM_WALK, PLAY_LOOP);
  bool flag = false;
  int frame = 0;
  for (int n = 0; n < 10; ++n) model->UpdateAnimetion(0.015f, &flag, &frame);
  model->DrawSkinMesh(Translation(0, 0, 5), "Knight");
  ExpectVecNear(model->TrackPosA, D3DXVECTOR3(1, 0, 5));
  ExpectVecNear(D3DXVECTOR3(Frame("A1")->CombinedMatrix(3, 0), Frame("A1")->CombinedMatrix(3, 1),
                            Frame("A1")->CombinedMatrix(3, 2)),
                D3DXVECTOR3(1, 7, 5 + 4 * 10 * static_cast<float>(static_cast<double>(0.015f))), 1e-4f);
}

// What the device held at one draw call.
struct Draw {
  DWORD blend;
  BOOL software;
  D3DXMATRIX world[4];
  bool materialSet;  // the material was set since the previous draw
  D3DMATERIAL9 material;
  const Texture* texture;
};

class DrawPassTest : public SkinMeshTest {
 protected:
  void SetUp() override {
    SkinMeshTest::SetUp();
    ASSERT_EQ(Load("skin_tree.x"), S_OK);
    AsRecorder(lpD3DDevice).onDraw = [this](const DrawEvent& e) {
      Draw d;
      lpD3DDevice->GetRenderState(D3DRS_VERTEXBLEND, &d.blend);
      d.software = lpD3DDevice->GetSoftwareVertexProcessing();
      for (DWORD j = 0; j < 4; ++j) lpD3DDevice->GetTransform(D3DTS_WORLDMATRIX(j), &d.world[j]);
      lpD3DDevice->GetMaterial(&d.material);
      d.materialSet = d.material.Power != kUnset.Power;
      d.texture = e.texture;
      draws.push_back(d);
      // Anything not set again before the next draw shows up as this marker.
      lpD3DDevice->SetMaterial(&kUnset);
    };
    lpD3DDevice->SetMaterial(&kUnset);
    lpD3DDevice->SetRenderState(D3DRS_VERTEXBLEND, 3);
  }

  // World matrix of each bone frame for the tree model drawn at (10, 0, 0) in its file pose.
  std::map<std::string, D3DXMATRIX> BoneWorlds() const {
    return {{"R", Translation(11, 0, 0)},
            {"A", Translation(11, 2, 0)},
            {"A1", Translation(11, 7, 0)},
            {"B", Translation(11, 0, 3)}};
  }

  // Checks one draw against set s of a skinned container: bone matrices, blend index and material.
  void ExpectSet(const Draw& d, D3DXMESHCONTAINER_DERIVED* mc, DWORD s, bool materialChange) {
    const auto* combs = static_cast<const D3DXBONECOMBINATION*>(mc->pBoneCombBuf->GetBufferPointer());
    const auto worlds = BoneWorlds();
    DWORD highest = 0;
    for (DWORD j = 0; j < mc->MaxFaceInfl; ++j) {
      const DWORD b = combs[s].BoneId[j];
      if (b == 0xFFFFFFFF) continue;
      highest = j;
      const D3DXMATRIX want = mc->pBoneOffsets[b] * worlds.at(mc->pSkinInfo->GetBoneName(b));
      ExpectMatNear(d.world[j], want);
    }
    EXPECT_EQ(d.blend, highest) << "set " << s;
    EXPECT_EQ(d.materialSet, materialChange) << "set " << s;
    if (materialChange) {
      EXPECT_EQ(d.material.Diffuse.r, mc->pMaterials[combs[s].AttribId].MatD3D.Diffuse.r);
      EXPECT_EQ(d.texture, mc->ppTextures[combs[s].AttribId]);
    }
  }

  static constexpr D3DMATERIAL9 kUnset{{}, {}, {}, {}, -1.0f};
  std::vector<Draw> draws;
};

TEST_F(DrawPassTest, EachSetBlendsItsBonesAndMaterialsChangeOnlyWithTheAttribute) {
  D3DXMESHCONTAINER_DERIVED* body = Container("R", 0);
  D3DXMESHCONTAINER_DERIVED* cape = Container("R", 1);
  const auto* combs = static_cast<const D3DXBONECOMBINATION*>(body->pBoneCombBuf->GetBufferPointer());
  // The body's faces split into several sets of two bones, the first ones sharing material 0.
  ASSERT_EQ(body->MaxFaceInfl, 2u);
  ASSERT_GE(body->NumAttribSets, 3u);
  ASSERT_EQ(combs[0].AttribId, combs[1].AttribId);
  ASSERT_NE(combs[0].AttribId, combs[body->NumAttribSets - 1].AttribId);

  model->DrawSkinMesh(Translation(10, 0, 0), "Knight");

  // Body sets, cape sets (frame R), then the plain shield of frame B.
  ASSERT_EQ(draws.size(), body->NumAttribSets + cape->NumAttribSets + 1);
  size_t at = 0;
  for (D3DXMESHCONTAINER_DERIVED* mc : {body, cape}) {
    const auto* c = static_cast<const D3DXBONECOMBINATION*>(mc->pBoneCombBuf->GetBufferPointer());
    for (DWORD s = 0; s < mc->NumAttribSets; ++s, ++at) {
      SCOPED_TRACE(at);
      ExpectSet(draws[at], mc, s, s == 0 || c[s].AttribId != c[s - 1].AttribId);
      EXPECT_FALSE(draws[at].software);
    }
  }
  // The shield draws with its frame's matrix and no blending: the skinned containers set it back to 0.
  const Draw& shield = draws.back();
  EXPECT_EQ(shield.blend, 0u);
  ExpectMatNear(shield.world[0], Translation(11, 0, 3));
  EXPECT_TRUE(shield.materialSet);
  EXPECT_FLOAT_EQ(shield.material.Diffuse.g, 0.6f);
  EXPECT_EQ(shield.texture, nullptr);

  DWORD blend = 99;
  lpD3DDevice->GetRenderState(D3DRS_VERTEXBLEND, &blend);
  EXPECT_EQ(blend, 0u);
  EXPECT_FALSE(lpD3DDevice->GetSoftwareVertexProcessing());
  // The caller's world transform is overwritten, never set to the unit's matrix itself.
  D3DXMATRIX world;
  lpD3DDevice->GetTransform(D3DTS_WORLD, &world);
  ExpectMatNear(world, Translation(11, 0, 3));
}

TEST_F(DrawPassTest, SetsBeyondTheDeviceBlendLimitDrawAfterwardsInSoftware) {
  // A device that blends one matrix: a one-bone set still fits (index 0 + 1 = 1), two-bone sets do not.
  model->DevCaps.MaxVertexBlendMatrices = 1;
  D3DXMESHCONTAINER_DERIVED* body = Container("R", 0);
  D3DXMESHCONTAINER_DERIVED* cape = Container("R", 1);
  ASSERT_EQ(model->GenerateSkinnedMesh(body), S_OK);
  ASSERT_EQ(model->GenerateSkinnedMesh(cape), S_OK);
  EXPECT_EQ(model->MaxBones, 4u);
  EXPECT_TRUE(body->MeshData.pMesh->GetOptions() & D3DXMESH_SOFTWAREPROCESSING);

  const auto* combs = static_cast<const D3DXBONECOMBINATION*>(body->pBoneCombBuf->GetBufferPointer());
  std::vector<DWORD> fitting, others;
  for (DWORD s = 0; s < body->NumAttribSets; ++s)
    (combs[s].BoneId[1] == 0xFFFFFFFF ? fitting : others).push_back(s);
  ASSERT_EQ(fitting.size(), 1u);
  ASSERT_FALSE(others.empty());
  EXPECT_EQ(body->FirstSwSet, others.front());

  model->DrawSkinMesh(Translation(10, 0, 0), "Knight");

  ASSERT_EQ(draws.size(), body->NumAttribSets + cape->NumAttribSets + 1);
  // Hardware pass first (the fitting set), then the others with software processing on.
  size_t at = 0;
  {
    SCOPED_TRACE("fitting set");
    ExpectSet(draws[at], body, fitting[0], true);
    EXPECT_FALSE(draws[at].software);
    ++at;
  }
  for (size_t i = 0; i < others.size(); ++i, ++at) {
    SCOPED_TRACE(at);
    // The software pass forgets the hardware pass's material.
    ExpectSet(draws[at], body, others[i],
              i == 0 || combs[others[i]].AttribId != combs[others[i - 1]].AttribId);
    EXPECT_TRUE(draws[at].software);
  }
  for (DWORD s = 0; s < cape->NumAttribSets; ++s, ++at) EXPECT_TRUE(draws[at].software);
  EXPECT_FALSE(draws.back().software);
  EXPECT_FALSE(lpD3DDevice->GetSoftwareVertexProcessing());
  DWORD blend = 99;
  lpD3DDevice->GetRenderState(D3DRS_VERTEXBLEND, &blend);
  EXPECT_EQ(blend, 0u);
}

}  // namespace
