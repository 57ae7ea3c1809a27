// The battle's animation state that lasts the whole run. The game keeps these values from one battle to the
// next on purpose: a menu's pulse, the pointer's spin or a cut-in stopped half way by the end of a battle go
// on where they stood when the next battle shows them. Each module owns one record, under the names its
// code uses; ResetBattleRunState puts all of them back to the program's start, for tests.
#pragma once
#include <cstdint>

// battle_action: the heading the target area was last placed for. The first set-up of every battle asks
// for a placing anyway, so an old heading never shows.
struct TargetAreaRunState {
  int GRot = 0;
};
extern TargetAreaRunState TargetAreaRun;

// The stages of a turn cut-in.
constexpr int16_t CUT_SLIDE_IN = 0;
constexpr int16_t CUT_HOLD = 1;
constexpr int16_t CUT_SLIDE_OUT = 2;
constexpr int16_t CUT_FINISH = 3;

// battle_banner: the victory or defeat banner's frame count (RenderEnd's Cnt) and the turn cut-in's slide,
// hold and fade. Each comes back to its start at its own end, so a banner cut short goes on in the next
// battle.
struct BannerRunState {
  int16_t Cnt = 0;
  int16_t cutcount = 800;
  int16_t cutcnt = 0;
  int16_t cutcontrol = CUT_SLIDE_IN;
  int16_t cutalpha = 0;
};
extern BannerRunState BannerRun;

// battle_camera: the camera mode of the last frame and the progress of its swing, and the pop of the
// action-view indicator. A battle starts with the opening's own mode, so the swing starts anew.
struct CameraRunState {
  int SaveCamera = 0;
  float s = 0.0f;
  bool Changeflg = false;
  float SclX = 1.0f;
  float SclY = 1.0f;
};
extern CameraRunState CameraRun;

// battle_damage: the rise of the damage figures; every display ends by setting it back.
struct DamageRunState {
  float Ycnt = 0.0f;
};
extern DamageRunState DamageRun;

// battle_enemy: set while an enemy's walk is under way, so that its rules run on the walk's first frame only.
struct EnemyRunState {
  int initflg = 0;
};
extern EnemyRunState EnemyRun;

// battle_menu: the zoom of the command menu, of its skill list and of the turn menu, and the pulse of their
// cursors. The zooms start anew whenever a menu opens; the pulses run on from battle to battle.
struct MenuRunState {
  struct {
    float mwh = 0.0f;
    float mwh2 = 0.0f;
    int16_t alpha = 250;
    int16_t ac = 5;
  } command;
  struct {
    float mwh = 0.0f;
    int16_t alpha = 250;
    int16_t ac = 1;
  } turn;
};
extern MenuRunState MenuRun;

// battle_walk: the unit of a detour's turn; it never changes.
struct WalkRunState {
  int VRot = 1;
};
extern WalkRunState WalkRun;

// Every record above, and the opening banner's counters, back at the program's start.
void ResetBattleRunState();
