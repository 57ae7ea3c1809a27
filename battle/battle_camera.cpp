// The battle camera: the eye and the look-at point of every frame, from the mode the phases ask for, and the
// small indicator of the player's choice of action view.
#include "battle/battle.h"
#include "battle/run_state.h"
#include "skinmesh/skinmesh.h"

namespace {

// The eye (0, 0, dis) behind the centre, turned by pitch and then yaw, both in degrees.
D3DXVECTOR3 Circle(const D3DXVECTOR3& centre, float rotX, float rotY, float dis) {
  D3DXMATRIX turn, place, m;
  D3DXMatrixRotationYawPitchRoll(&turn, rotY * kDegToRad, rotX * kDegToRad, 0.0f);
  D3DXMatrixTranslation(&place, centre.x, centre.y, centre.z);
  D3DXMatrixMultiply(&m, &turn, &place);
  const D3DXVECTOR3 back(0.0f, 0.0f, dis);
  D3DXVECTOR3 eye;
  D3DXVec3TransformCoord(&eye, &back, &m);
  return eye;
}

// The last unit in unit order that holds the state bit, or -1.
int LastWith(const CHARDATA_2* units, int count, int16_t bit) {
  int found = -1;
  for (int i = 0; i < count; ++i) {
    if (units[i].State & bit) found = i;
  }
  return found;
}

// The opening's pan: the eye stays where it is and turns, a little every frame, unless the right button
// holds it so that the player can look around.
void Pan(const D3DXVECTOR3& eye, float rotX, float* rotY, D3DXVECTOR3* look) {
  if (!(GetAsyncKeyState(VK_RBUTTON) & 0x8000)) {
    *rotY += 0.2f;
    if (*rotY >= 360.0f) *rotY = 0.0f;
  }
  D3DXMATRIX turn, place, m;
  D3DXMatrixRotationYawPitchRoll(&turn, *rotY * kDegToRad, rotX * kDegToRad, 0.0f);
  D3DXMatrixTranslation(&place, eye.x, eye.y, eye.z);
  D3DXMatrixMultiply(&m, &turn, &place);
  const D3DXVECTOR3 ahead(0.0f, 0.0f, 1.0f);
  D3DXVec3TransformCoord(look, &ahead, &m);
}

}  // namespace

void Battle::UpdateCamera(D3DXVECTOR3* LookPos) {
  int& SaveCamera = CameraRun.SaveCamera;
  float& s = CameraRun.s;
  D3DXVECTOR3& LastLook = CameraRun.LastLook;

  if (Camera != SaveCamera) s = 0.0f;

  // The modes that follow the acting unit need one; should none be set, they behave as the cursor camera.
  int16_t mode = Camera;
  const bool needsActor = mode == CAMERA_TO_ACTOR || mode == CAMERA_TO_CURSOR || mode == CAMERA_ACTOR ||
                          mode == CAMERA_ACTION;
  if (needsActor && (ActionChar < 0 || ActionChar >= CharNum || !lpCharData[ActionChar].lpSkinMesh)) {
    mode = CAMERA_CURSOR;
  }
  const SkinMesh* actor = needsActor && mode != CAMERA_CURSOR ? lpCharData[ActionChar].lpSkinMesh : nullptr;
  const D3DXVECTOR3 aboveCursor = CursorPos + D3DXVECTOR3(0.0f, 5.0f, 0.0f);

  bool wrote = true;
  switch (mode) {
    case CAMERA_CURSOR:
      *LookPos = CursorPos;
      CameraPos = Circle(aboveCursor, RotX, RotY, CameraDis);
      break;
    case CAMERA_TO_HOVER: {
      if (s < 1.0f) s += 0.1f;
      if (SaveCamera == CAMERA_ACTOR) s = 1.0f;
      const int hover = LastWith(lpCharData, CharNum, ST_HOVER);
      if (hover >= 0 && lpCharData[hover].lpSkinMesh) {
        D3DXVec3Lerp(LookPos, &aboveCursor, &lpCharData[hover].lpSkinMesh->TrackPosB, s);
      } else {
        *LookPos = LastLook;
      }
      CameraPos = Circle(*LookPos, RotX, RotY, CameraDis);
      break;
    }
    case CAMERA_TO_ACTOR:
      if (s < 1.0f) s += 0.1f;
      D3DXVec3Lerp(LookPos, &aboveCursor, &actor->TrackPosB, s);
      CameraPos = Circle(*LookPos, RotX, RotY, CameraDis);
      break;
    case CAMERA_TO_CURSOR:
      if (s < 1.0f) s += 0.1f;
      D3DXVec3Lerp(LookPos, &actor->TrackPosB, &aboveCursor, s);
      CameraPos = Circle(*LookPos, RotX, RotY, CameraDis);
      break;
    case CAMERA_ACTOR:
      *LookPos = actor->TrackPosB;
      CameraPos = Circle(*LookPos, RotX, RotY, CameraDis);
      break;
    case CAMERA_ACTION: {
      D3DXMATRIX turn;
      D3DXMatrixRotationY(&turn, static_cast<float>(lpCharData[ActionChar].Rot) * kDegToRad);
      const D3DXVECTOR3 ahead(0.0f, 0.0f, 0.27f);
      D3DXVECTOR3 offset;
      D3DXVec3TransformCoord(&offset, &ahead, &turn);
      CameraPos = actor->TrackPosB + offset;
      if (Atk.MultiFlg) {
        *LookPos = actor->TrackFrontB;
      } else {
        const int target = LastWith(lpCharData, CharNum, ST_TARGET);
        if (target >= 0 && lpCharData[target].lpSkinMesh) {
          *LookPos = lpCharData[target].lpSkinMesh->TrackPosA;
        } else {
          *LookPos = LastLook;
        }
      }
      break;
    }
    case CAMERA_START:
      Pan(CameraPos, RotX, &RotY, LookPos);
      break;
    default:
      wrote = false;
      break;
  }
  if (wrote) LastLook = *LookPos;

  SaveCamera = Camera;
}

void Battle::RenderCameraMode(bool BattleCamera) {
  bool& Changeflg = CameraRun.Changeflg;
  float& SclX = CameraRun.SclX;
  float& SclY = CameraRun.SclY;

  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  lpSprite->SetTransform(&identity);
  lpSprite->Begin(D3DXSPRITE_ALPHABLEND);

  if (Input.CameraChangeFlg && !Changeflg) {
    BattleCameraDisp = !BattleCamera;
    Changeflg = true;
  }
  if (Changeflg) {
    // The name narrows to nothing, turns to the other choice, and widens again.
    if (BattleCameraDisp != BattleCamera) {
      SclX -= 0.2f;
      if (SclX <= 0.0f) BattleCameraDisp = !BattleCameraDisp;
    } else {
      SclX += 0.2f;
      if (SclX >= 1.0f) {
        Changeflg = false;
        Input.CameraChangeFlg = false;
      }
    }
  }

  const RECT label{200, 320, 400, 350};
  const D3DXVECTOR3 labelAt(20.0f, 500.0f, 0.0f);
  lpSprite->Draw(lpMenuTex, &label, nullptr, &labelAt, 0xFFFFFFFF);

  D3DXMATRIX scale;
  D3DXMatrixScaling(&scale, SclX, SclY, 1.0f);
  lpSprite->SetTransform(&scale);
  const RECT name = BattleCameraDisp ? RECT{200, 380, 340, 410} : RECT{200, 350, 340, 380};
  const D3DXVECTOR3 centre(15.0f, 70.0f, 0.0f);
  const D3DXVECTOR3 nameAt(60.0f, 600.0f, 0.0f);
  lpSprite->Draw(lpMenuTex, &name, &centre, &nameAt, 0xFFFFFFFF);

  lpSprite->End();
  lpSprite->SetTransform(&identity);
}
