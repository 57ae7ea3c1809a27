// The battle's running visual effects: up to thirty at once, each a few textured particles in the 3D
// scene or one full-screen sprite. An effect is started from a cell of a texture, two world points and a
// kind; the kind fixes how it is drawn, how long it may live, its particles and the motion that moves them.
//
// The battle owns one manager: Init at set-up, SetEffect from action cues and the end banner,
// UpdateEffect once per update, RenderEffect last in every frame's drawing, End at tear-down.
#pragma once
#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/status.h"
#include "platform/gfx/device.h"

class Sprite;

// One vertex of an effect quad: the same layout as the field's vertices.
struct TLVERTEX_EF {
  D3DXVECTOR3 Pos;  // in the particle's local space
  D3DCOLOR Color = 0;  // alpha = the particle's opacity, colour white
  D3DXVECTOR2 Tex;
};
static_assert(sizeof(TLVERTEX_EF) == 24, "effect vertices are drawn with a 24-byte stride");
constexpr DWORD FVF_TLVERTEX_EF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142

// The kinds an effect cue can name. Any other number starts nothing.
constexpr UINT EK_SCALE_0 = 0;
constexpr UINT EK_SCALE_1 = 1;
constexpr UINT EK_SCALE_2 = 2;
constexpr UINT EK_SPREAD_0 = 10;
constexpr UINT EK_SPREAD_0_STREAK = 11;
constexpr UINT EK_SPREAD_2 = 12;
constexpr UINT EK_SPREAD_2_STREAK = 13;
constexpr UINT EK_SPREAD_4 = 14;
constexpr UINT EK_UP_0 = 20;
constexpr UINT EK_UP_1 = 21;
constexpr UINT EK_FLASH_0 = 30;
constexpr UINT EK_MOVE_0 = 40;
constexpr UINT EK_S_FLASH_0 = 50;
constexpr UINT EK_S_FADEOUT_0 = 51;

// How an effect's particles are drawn.
constexpr int8_t DRAW_BILLBOARD = 0;  // quads facing along the camera's view
constexpr int8_t DRAW_ORIENTED = 1;   // quads turned by the particle's own angles (degrees)
constexpr int8_t DRAW_SPRITE = 2;     // the cell as a screen sprite from the top-left corner

constexpr UINT EFFECT_SLOT_NUM = 30;
constexpr UINT EFFECT_DATA_MAX = 30;  // particles of the largest kind

// One particle, or the one sprite of a full-screen kind.
struct EFFECT_DATA {
  D3DXVECTOR3 Pos;        // world position: the quad's translation and its drawing-order key
  TLVERTEX_EF Vtx[4];     // the quad in local space as a fan, rebuilt by every motion step
  bool Aliveflg;          // cleared when the motion has finished the particle; never set again
  bool Drawflg;           // set only while RenderEffect has taken the particle this pass
  float Param;            // per motion: speed, radius, rise, interpolation factor or step counter
  float RotX;             // first angle (radians for the flight direction; pitch in degrees for kind 1)
  float RotY;             // second angle (radians for the flight direction; yaw in degrees when oriented)
  float Roll;             // degrees
  D3DXVECTOR3 Scale;      // x and y also scale the full-screen sprite
  int16_t Alpha;          // 0..255 whenever drawn
};

// One running effect.
struct EFFECT {
  LPDIRECT3DTEXTURE9 lpUseTex;  // borrowed from the caller, never released here
  D3DXVECTOR2 dTexSize;         // texture size in texels
  D3DXVECTOR2 dUsePos;          // top-left texel of the cell
  D3DXVECTOR2 dUseSize;         // cell size in texels
  UINT EffectNo;
  int8_t DrawType;
  bool RotZflg;                 // line each quad up with its flight direction at every drawing
  UINT LifeTime;                // updates; reached only by the motions that count frames
  UINT FrameCnt;
  D3DXVECTOR3 First;            // origin of the effect
  D3DXVECTOR3 Second;           // end point of the moving kind
  UINT DataNum;
  EFFECT_DATA* lpData;          // owned
};

class CEffect {
 public:
  using MotionFunc = void (CEffect::*)(UINT No);

  // Keeps the device (not owned), creates the sprite for the full-screen kinds, empties every slot.
  void Init(LPDIRECT3DDEVICE9 lpDev);
  // Starts an effect in the lowest free slot; with all slots busy the request is dropped.
  void SetEffect(LPDIRECT3DTEXTURE9 lpUseTex, D3DXVECTOR2 dTexSize, D3DXVECTOR2 dUsePos, D3DXVECTOR2 dUseSize,
                 D3DXVECTOR3 First, D3DXVECTOR3 Second, UINT EffectNo);
  // Fills slot `No`; an unknown kind leaves the slot free.
  void InitEffect(LPDIRECT3DTEXTURE9 lpUseTex, D3DXVECTOR2 dTexSize, D3DXVECTOR2 dUsePos, D3DXVECTOR2 dUseSize,
                  D3DXVECTOR3 First, D3DXVECTOR3 Second, UINT No, UINT EffectNo);
  // One motion step for every running effect, in slot order.
  void UpdateEffect();
  // Frees the effect in slot `No` once all its particles have finished or its frame count passed its lifetime.
  void DeleteData(UINT No);
  // Draws every particle, farthest first. `mCamera` places the camera (its origin is the eye).
  void RenderEffect(const D3DXMATRIX* mCamera, const D3DXVECTOR3* LookPos);
  // Frees every running effect and releases the sprite.
  void End();

  // Pitch (RotX) and yaw (RotY), in degrees, that turn +Z toward `LookPos` as seen from `Pos`.
  void RotMat(float* RotX, float* RotY, const D3DXVECTOR3* Pos, const D3DXVECTOR3* LookPos);
  // Roll in degrees that turns a quad's +Y onto the flight direction (RotX, RotY as radians) as seen from the
  // camera of `CMat` looking at `BPos`.
  float RotZ(D3DXMATRIX CMat, D3DXVECTOR3 BPos, float RotX, float RotY);

  LPDIRECT3DDEVICE9 lpDevice;
  Sprite* lpSprite;
  EFFECT* lpEffect[EFFECT_SLOT_NUM];
  MotionFunc EffectFunc[EFFECT_SLOT_NUM];
  UINT TotalDataNum;

 private:
  // One particle's place in the current drawing; kept here so that drawing allocates nothing.
  struct DrawItem {
    float key;
    UINT rank;  // position in slot and index order, breaking ties between equal keys
    EFFECT* effect;
    EFFECT_DATA* data;
  };
  DrawItem drawOrder_[EFFECT_SLOT_NUM * EFFECT_DATA_MAX];

  void Scale_0(UINT No);
  void Scale_1(UINT No);
  void Scale_2(UINT No);
  void Spread_0(UINT No);
  void Spread_2(UINT No);
  void Spread_4(UINT No);
  void Up_0(UINT No);
  void Up_1(UINT No);
  void Flash_0(UINT No);
  void Move_0(UINT No);
  void S_Flash_0(UINT No);
  void S_FadeOut_0(UINT No);

  void DrawQuad(EFFECT* effect, EFFECT_DATA* data, const D3DXMATRIX& rotation);
  void DrawSprite(EFFECT* effect, EFFECT_DATA* data);
};
