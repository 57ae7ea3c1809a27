// The battle's records: units, skills, the current action and its effect cues, and the vertex of the
// ground and area quads. Every record starts zeroed, so that a unit or skill the data files did not fill
// holds zeros and empty texts rather than whatever the memory held.
#pragma once
#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/status.h"

class SkinMesh;

// One unit on the field.
struct CHARDATA_2 {
  D3DXVECTOR3 Pos;                  // feet; x and z in 0..200, y the ground height there
  SkinMesh* lpSkinMesh = nullptr;   // owned; deleted when the battle ends
  int32_t Rot = 0;                  // heading in whole degrees; 0 faces +z, 90 faces +x
  uint8_t EnemyFlg = 0;             // 0 hero, 1 enemy
  uint8_t LiveFlg = 0;              // 0 once knocked out
  char Name[16] = {};               // roster name; enemies get the plain colour name after loading
  char Title[16] = {};
  int16_t Level = 0;
  int16_t HP = 0;
  int16_t MaxHP = 0;
  int16_t SP = 0;
  int16_t MaxSP = 0;
  int16_t AT = 0;
  int16_t DF = 0;
  int16_t MAT = 0;
  int16_t MDF = 0;
  float MOVE = 0.0f;                // walking allowance per turn
  float MoveUse = 0.0f;             // charged so far this turn
  int16_t State = 0;                // ST_* bits
  int16_t SkillNum = 0;             // special skills; the skill table holds SkillNum + 1 records
  float Radius = 0.0f;
  int16_t FaceNo = 0;
};

// Action kinds.
constexpr int16_t ATK_PHYSICAL = 0;
constexpr int16_t ATK_MAGIC = 1;
constexpr int16_t ATK_HEAL = 2;

// One action of a unit; record 0 of a table is the normal attack.
struct SKILL {
  char Name[16] = {};
  float Power = 0.0f;
  int16_t Cost = 0;
  char AreaName[18] = {};  // at most 15 bytes: the action copies it into a 16-byte field
  float AreaScale = 0.0f;
  int16_t AtkType = 0;
  uint8_t MultiFlg = 0;    // 0 one chosen target, 1 every unit in the area
  int16_t InfoNum = 0;
  int16_t IconNo = 0;
  char Explain[512] = {};
};

// One vertex of the ground, wall and area quads (position, ARGB, texture coordinates; 24 bytes).
struct TLVERTEX {
  D3DXVECTOR3 Pos;
  D3DCOLOR Color = 0;
  D3DXVECTOR2 Tex;
  bool operator==(const TLVERTEX&) const = default;
};
static_assert(sizeof(TLVERTEX) == 24, "the quads are drawn with a 24-byte stride");
constexpr DWORD D3DFVF_TLVERTEX = 0x142;

// Anchors of an effect cue's points.
constexpr int POS_ACTOR = 0;
constexpr int POS_ACTOR_CENTER = 1;
constexpr int POS_TARGET = 2;
constexpr int POS_TARGET_CENTER = 3;
constexpr int POS_ACTION = 4;
constexpr int POS_ACTOR_TRACK = 5;

// One effect cue of an action.
struct EfectPoint {
  int FrameNo = 0;
  int EffectNo = 0;
  int PosType[2] = {};
  D3DXVECTOR2 UsePos;
  D3DXVECTOR2 UseSize;
  bool Animeflg = false;
  char SoundName[23] = {};
};

// The current action.
struct ATK {
  D3DXVECTOR3 ActionPos;
  D3DXVECTOR3 AreaOffset;
  D3DXVECTOR3 AreaOffsetRot;
  int AnimeNo = 0;
  int16_t EffectPointNum = 0;
  EfectPoint* lpEffectPoint = nullptr;  // owned: freed only through FreeEffectPoints
  TLVERTEX AreaVtx[48];
  int16_t AreaRot = 0;
  int16_t AreaQuadNum = 0;
  int AreaRange = 0;
  bool ReAimFlg = false;
  char SkillName[19] = {};
  float Power = 0.0f;
  int16_t Cost = 0;
  char AreaName[16] = {};
  int16_t AtkType = 0;
  bool MultiFlg = false;
};

// Lets go of the action's cue array and forgets it, so that no later free sees it again.
inline void FreeEffectPoints(ATK* atk) {
  delete[] atk->lpEffectPoint;
  atk->lpEffectPoint = nullptr;
}

