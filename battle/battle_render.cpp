// Drawing the battle field: backdrop, ground and walls, pointer, units, trees, rings, the attack area and
// target signs, then the overlay of the phase, help, cut-in and the effects.
#include "battle/battle.h"
#include "battle/run_state.h"

#include "skinmesh/skinmesh.h"

namespace {

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

D3DXMATRIX TurnY(float degrees) {
  D3DXMATRIX m;
  D3DXMatrixRotationY(&m, degrees * kDegToRad);
  return m;
}

D3DXMATRIX Trans(const D3DXVECTOR3& p) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, p.x, p.y, p.z);
  return m;
}

D3DXMATRIX Scale(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, x, y, z);
  return m;
}

void SetWorld(const D3DXMATRIX& m) { lpD3DDevice->SetTransform(D3DTS_WORLD, &m); }

float SphereRadiusOf(const CHARDATA_2& unit) { return unit.lpSkinMesh ? unit.lpSkinMesh->SphereRadius : 0.0f; }

}  // namespace

// The forest backdrop is opaque and so are the ground and its walls: drawn after them with the depth test
// it shows exactly where it showed when drawn first, but the rasteriser no longer shades the backdrop's
// floor and hills behind the field only to cover them. Everything blended comes after both.
void Battle::GameRenderProc(D3DXMATRIX* mView, D3DXMATRIX* mProj, D3DXVECTOR3* LookPos) {
  // The picked unit; the rings and signs are drawn only in phases where there is one.
  const CHARDATA_2* picked = (ActionChar >= 0 && ActionChar < CharNum) ? &lpCharData[ActionChar] : nullptr;

  lpD3DDevice->SetFVF(D3DFVF_TLVERTEX);
  lpD3DDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  SetWorld(Identity());
  lpD3DDevice->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);

  RenderGround();
  DrawBackdrop();
  lpD3DDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
  DrawGroundPointer(picked);
  lpD3DDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  DrawUnits();
  lpD3DDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
  DrawTrees();
  DrawSelectionRing(picked);
  DrawMoveRing(picked);
  DrawAimingArea(picked);
  DrawPhaseOverlay(mView, mProj);

  lpD3DDevice->SetDrawTag("help");
  if (HelpFlg) RenderHelp();
  lpD3DDevice->SetDrawTag("cutin");
  if (CutInNo != CUTIN_NONE) CutIn(static_cast<short>(CutInNo));

  DrawEffects(LookPos);
  lpD3DDevice->SetDrawTag(nullptr);
}

void Battle::DrawBackdrop() {
  lpD3DDevice->SetDrawTag("backdrop");
  mMori = Scale(50.0f, 50.0f, 50.0f) * Trans(D3DXVECTOR3(100.0f, 0.0f, 100.0f));
  SetWorld(mMori);
  DrawMesh(&MoriMesh);
}

// Shown while a unit is being picked or a menu is open over the field; it rises toward the picked unit's
// head as the cursor nears it.
void Battle::DrawGroundPointer(const CHARDATA_2* picked) {
  if (!(Phase == PHASE_SELECT || Phase == PHASE_MOVE_SELECT || Phase == PHASE_STATUS || Phase == PHASE_TURN_MENU))
    return;
  FieldDrawingState& st = GameRenderProcState;
  lpD3DDevice->SetDrawTag("pointer");
  st.PRot = static_cast<int16_t>(st.PRot + 2);
  float h = 0.0f;
  if (picked) {
    const D3DXVECTOR3 diff = CursorPos - picked->Pos;
    const float dist = D3DXVec3Length(&diff);
    if (dist < 3.0f) {
      const float r = SphereRadiusOf(*picked);
      h = 2.0f * r - 2.0f * r * dist / 3.0f;
    }
  }
  mPoint = TurnY(static_cast<float>(st.PRot)) * Trans(CursorPos + D3DXVECTOR3(0.0f, h, 0.0f));
  SetWorld(mPoint);
  DrawMesh(&PointMesh);
}

void Battle::DrawUnits() {
  const D3DXMATRIX I = Identity();
  lpD3DDevice->SetDrawTag("unit");
  for (int i = 0; i < CharNum; ++i) {
    CHARDATA_2& unit = lpCharData[i];
    if (unit.LiveFlg == 1 && unit.lpSkinMesh)
      unit.lpSkinMesh->DrawSkinMesh(TurnY(static_cast<float>(unit.Rot)) * Trans(unit.Pos), unit.Name);
    SetWorld(I);
  }
}

void Battle::DrawTrees() {
  lpD3DDevice->SetDrawTag("tree");
  const int trees = TreeNum < 0 ? 0 : (TreeNum > kMaxTrees ? kMaxTrees : TreeNum);
  for (int i = 0; i < trees; ++i) {
    mTree = Trans(TreePos[i]);
    SetWorld(mTree);
    DrawMesh(&TreeMesh);
  }
}

// Pulses while the camera glides to the hovered unit and in the command menu. The alpha is turned only once
// it has left 0..0.8, so it overshoots a little both ways.
void Battle::DrawSelectionRing(const CHARDATA_2* picked) {
  FieldDrawingState& st = GameRenderProcState;
  lpD3DDevice->SetDrawTag("select");
  bool ring = false;
  if (Phase == PHASE_SELECT) {
    if (Camera == CAMERA_TO_HOVER) {
      ring = true;
    } else {
      st.regul = 0.02f;
      st.alpha = 0.5f;
    }
  } else if (Phase == PHASE_COMMAND) {
    ring = true;
  }
  if (ring && picked) {
    st.alpha += st.regul;
    if (st.alpha < 0.0f || st.alpha > 0.8f) st.regul = -st.regul;
    mSelect = Scale(1.0f, 1.0f, 1.0f) * Trans(picked->Pos);
    SetWorld(mSelect);
    RenderMatsetMesh(&SelectMesh, st.alpha, 1.0f, 1.0f, 1.0f);
  }
}

// Opens over successive frames to the walking allowance that is left.
void Battle::DrawMoveRing(const CHARDATA_2* picked) {
  FieldDrawingState& st = GameRenderProcState;
  lpD3DDevice->SetDrawTag("move");
  const bool stepping = Phase == PHASE_TARGET && Input.StepFlg && picked && !(picked->State & ST_MOVED);
  if ((Phase == PHASE_MOVE_SELECT || stepping) && picked) {
    st.MoveRot += 0.5f;
    if (st.MoveRot > 360.0f) st.MoveRot = 0.0f;
    st.Scl += 2.0f;
    const float left = picked->MOVE - picked->MoveUse;
    if (st.Scl > left) st.Scl = left;
    const D3DXVECTOR3 centre = stepping ? Input.SaveCharPos + D3DXVECTOR3(0.0f, 1.0f, 0.0f)
                                        : D3DXVECTOR3(picked->Pos.x, CursorPos.y + 1.0f, picked->Pos.z);
    SetWorld(Scale(st.Scl, 20.0f, st.Scl) * TurnY(st.MoveRot) * Trans(centre));
    DrawMesh(&MoveMesh);
  } else if (Phase == PHASE_COMMAND || Phase == PHASE_MOVING || (Phase == PHASE_TARGET && !Input.StepFlg)) {
    st.Scl = 0.0f;
  }
}

// While aiming: the attack area, then a sign over every target and candidate. Every sign stands at twice the
// actor's radius, whatever the target's own size.
void Battle::DrawAimingArea(const CHARDATA_2* picked) {
  if (Phase != PHASE_TARGET) return;
  FieldDrawingState& st = GameRenderProcState;
  const D3DXMATRIX I = Identity();
  lpD3DDevice->SetDrawTag("area");
  lpD3DDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  RenderTargetSelect(&Atk);
  lpD3DDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
  SetWorld(I);

  lpD3DDevice->SetDrawTag("sign");
  const float r = picked ? SphereRadiusOf(*picked) : 0.0f;
  for (int i = 0; i < CharNum; ++i) {
    const CHARDATA_2& unit = lpCharData[i];
    if (!(unit.State & (ST_TARGET | ST_CANDIDATE))) continue;
    SetWorld(TurnY(static_cast<float>(st.SignRot)) * Trans(unit.Pos + D3DXVECTOR3(0.0f, 2.0f * r, 0.0f)));
    if (unit.State & ST_TARGET) {
      if (Atk.AtkType == ATK_HEAL)
        RenderMatsetMesh(&CursorMesh, 1.0f, 0.0f, 1.0f, 0.0f);
      else
        RenderMatsetMesh(&CursorMesh, 1.0f, 1.0f, 0.0f, 0.0f);
    } else {
      RenderMatsetMesh(&CursorMesh, 0.4f, 1.0f, 1.0f, 1.0f);
    }
    st.SignRot = static_cast<int16_t>(st.SignRot + 1);
  }
  lpD3DDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  SetWorld(I);
}

// The overlay follows the phase as it stands now; what it changes is seen by help and cut-in after it.
void Battle::DrawPhaseOverlay(D3DXMATRIX* mView, D3DXMATRIX* mProj) {
  lpD3DDevice->SetDrawTag("overlay");
  switch (Phase) {
    case PHASE_START:
      RenderStart();
      break;
    case PHASE_SELECT:
      RenderSubStatus(lpCharData, ActionChar);
      RenderCameraMode(BattleCamera);
      break;
    case PHASE_COMMAND:
      RenderCommandMenu();
      RenderSubStatus(lpCharData, ActionChar);
      RenderCameraMode(BattleCamera);
      break;
    case PHASE_TARGET:
      RenderSubStatus(lpCharData, ActionChar);
      RenderCameraMode(BattleCamera);
      break;
    case PHASE_ACTION:
      RenderCameraMode(BattleCamera);
      break;
    case PHASE_DAMAGE:
      RenderDamege(lpCharData, &Atk, ActionChar, mView, mProj);
      break;
    case PHASE_STATUS:
      RenderStatus();
      break;
    case PHASE_TURN_MENU:
      RenderTranMenu();
      break;
    case PHASE_END:
      RenderEnd(&TarnFlg);
      break;
    default:
      break;
  }
}

// Blended last over everything, without writing depth, so that particles do not cut each other.
void Battle::DrawEffects(D3DXVECTOR3* LookPos) {
  lpD3DDevice->SetDrawTag("effect");
  lpD3DDevice->SetFVF(D3DFVF_TLVERTEX);
  lpD3DDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  SetWorld(Identity());
  lpD3DDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  const D3DXMATRIX mCamera = Trans(CameraPos);
  Effect.RenderEffect(&mCamera, LookPos);
  lpD3DDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

void Battle::RenderGround() {
  // Each cell is the fan P0 P1 P2, P0 P2 P3 with its corners placed on the field directly rather than
  // through a world transform of its own: the same triangles, sent as one list for the ground and one for
  // the walls, since every draw of its own costs the device far more than its few vertices.
  TLVERTEX* const ground = GameRenderProcState.ground;
  TLVERTEX* const wall = GameRenderProcState.wall;
  TLVERTEX* out = ground;
  auto emit = [&out](const TLVERTEX (&q)[4]) {
    *out++ = q[0];
    *out++ = q[1];
    *out++ = q[2];
    *out++ = q[0];
    *out++ = q[2];
    *out++ = q[3];
  };

  lpD3DDevice->SetDrawTag("ground");
  lpD3DDevice->SetFVF(D3DFVF_TLVERTEX);
  TLVERTEX v[4];
  for (TLVERTEX& p : v) p.Color = 0xFFFFFFFF;
  lpD3DDevice->SetTexture(0, lpGroundTex);

  // The texture covers the field once, transposed: u runs along z and v along x.
  for (int iz = 0; iz < kFieldCells; ++iz) {
    for (int ix = 0; ix < kFieldCells; ++ix) {
      const float u0 = static_cast<float>(iz) / 20.0f, u1 = static_cast<float>(iz + 1) / 20.0f;
      const float v0 = static_cast<float>(ix) / 20.0f, v1 = static_cast<float>(ix + 1) / 20.0f;
      const float x0 = static_cast<float>(10 * ix), x1 = static_cast<float>(10 * ix + 10);
      const float z0 = static_cast<float>(10 * iz), z1 = static_cast<float>(10 * iz + 10);
      v[0].Pos = D3DXVECTOR3(x0, Height[ix][iz], z0);
      v[1].Pos = D3DXVECTOR3(x0, Height[ix][iz + 1], z1);
      v[2].Pos = D3DXVECTOR3(x1, Height[ix + 1][iz + 1], z1);
      v[3].Pos = D3DXVECTOR3(x1, Height[ix + 1][iz], z0);
      v[0].Tex = D3DXVECTOR2(u0, v0);
      v[1].Tex = D3DXVECTOR2(u1, v0);
      v[2].Tex = D3DXVECTOR2(u1, v1);
      v[3].Tex = D3DXVECTOR2(u0, v1);
      emit(v);
    }
  }
  SetWorld(Identity());
  lpD3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, kFieldCells * kFieldCells * 2, ground, sizeof(TLVERTEX));

  lpD3DDevice->SetDrawTag("wall");
  lpD3DDevice->SetTexture(0, lpWallTex);
  v[0].Tex = D3DXVECTOR2(0.0f, 0.0f);
  v[1].Tex = D3DXVECTOR2(1.0f, 0.0f);
  v[2].Tex = D3DXVECTOR2(1.0f, 0.4921875f);
  v[3].Tex = D3DXVECTOR2(0.0f, 0.4921875f);
  out = wall;
  constexpr float kBottom = -3.0f;
  for (int i = 0; i < kFieldCells; ++i) {
    const float a = static_cast<float>(10 * i), b = static_cast<float>(10 * i + 10);
    v[0].Pos = D3DXVECTOR3(a, Height[i][0], 0.0f);
    v[1].Pos = D3DXVECTOR3(b, Height[i + 1][0], 0.0f);
    v[2].Pos = D3DXVECTOR3(b, kBottom, 0.0f);
    v[3].Pos = D3DXVECTOR3(a, kBottom, 0.0f);
    emit(v);
    v[0].Pos = D3DXVECTOR3(0.0f, Height[0][i + 1], b);
    v[1].Pos = D3DXVECTOR3(0.0f, Height[0][i], a);
    v[2].Pos = D3DXVECTOR3(0.0f, kBottom, a);
    v[3].Pos = D3DXVECTOR3(0.0f, kBottom, b);
    emit(v);
    v[0].Pos = D3DXVECTOR3(200.0f, Height[20][i], a);
    v[1].Pos = D3DXVECTOR3(200.0f, Height[20][i + 1], b);
    v[2].Pos = D3DXVECTOR3(200.0f, kBottom, b);
    v[3].Pos = D3DXVECTOR3(200.0f, kBottom, a);
    emit(v);
    v[0].Pos = D3DXVECTOR3(b, Height[i + 1][20], 200.0f);
    v[1].Pos = D3DXVECTOR3(a, Height[i][20], 200.0f);
    v[2].Pos = D3DXVECTOR3(a, kBottom, 200.0f);
    v[3].Pos = D3DXVECTOR3(b, kBottom, 200.0f);
    emit(v);
  }
  lpD3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, kFieldCells * 4 * 2, wall, sizeof(TLVERTEX));
}

void Battle::RenderTargetSelect(ATK* atk) {
  lpD3DDevice->SetFVF(D3DFVF_TLVERTEX);
  SetWorld(Identity());
  // The area is seen from both sides and in its vertex colours alone.
  lpD3DDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  lpD3DDevice->SetTexture(0, nullptr);
  const int quads = atk->AreaQuadNum < 0 ? 0 : (atk->AreaQuadNum > 12 ? 12 : atk->AreaQuadNum);
  for (int q = 0; q < quads; ++q) {
    SetWorld(TurnY(static_cast<float>(atk->AreaRot)) * Trans(atk->ActionPos));
    lpD3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, &atk->AreaVtx[4 * q], sizeof(TLVERTEX));
  }
  lpD3DDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

void Battle::RenderMatsetMesh(XFILE* XFile, float ma, float mr, float mg, float mb) {
  if (!XFile->lpMesh) return;
  // The colours stay in the model's materials until the next call changes them.
  for (DWORD i = 0; i < XFile->NumMaterials; ++i) {
    D3DMATERIAL9& mat = XFile->lpMaterials[i];
    if (ma != -1.0f) mat.Diffuse.a = ma;
    if (mr != -1.0f) mat.Diffuse.r = mr;
    if (mg != -1.0f) mat.Diffuse.g = mg;
    if (mb != -1.0f) mat.Diffuse.b = mb;
    lpD3DDevice->SetMaterial(&mat);
    lpD3DDevice->SetTexture(0, XFile->lpTextures[i]);
    XFile->lpMesh->DrawSubset(i);
  }
}
