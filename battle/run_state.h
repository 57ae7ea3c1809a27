// The battle's animation state that lasts the whole run. The game keeps these values from one battle to the
// next on purpose: a menu's pulse, the pointer's spin or a cut-in stopped half way by the end of a battle go
// on where they stood when the next battle shows them. Each module has one record, under the names its
// code uses; all of them are held together in BattleRun, which ResetBattleRunState puts back to the
// program's start at once (ResetRunState of scenes/run_state.h, which every fresh run in a test calls, does
// so with the scenes' records too). A new record goes into BattleRunRecords, and so into the reset.
#pragma once
#include <cstdint>

#include "battle/data_files.h"
#include "battle/records.h"
#include "platform/core/math.h"

// battle_action: the heading the target area was last placed for. The first set-up of every battle asks
// for a placing anyway, so an old heading never shows.
struct TargetAreaRunState {
  int GRot = 0;
  bool operator==(const TargetAreaRunState&) const = default;
};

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
  bool operator==(const BannerRunState&) const = default;
};

// battle_camera: the camera mode of the last frame and the progress of its swing, and the pop of the
// action-view indicator. A battle starts with the opening's own mode, so the swing starts anew.
struct CameraRunState {
  int SaveCamera = 0;
  float s = 0.0f;
  bool Changeflg = false;
  float SclX = 1.0f;
  float SclY = 1.0f;
  // Where the camera looked in the last frame: a mode that finds nothing to look at keeps it rather than
  // swinging toward the world's origin for a frame.
  D3DXVECTOR3 LastLook{0.0f, 0.0f, 0.0f};
  bool operator==(const CameraRunState&) const = default;
};

// battle_damage: the rise of the damage figures; every display ends by setting it back.
struct DamageRunState {
  float Ycnt = 0.0f;
  bool operator==(const DamageRunState&) const = default;
};

// battle_enemy: set while an enemy's walk is under way, so that its rules run on the walk's first frame only.
struct EnemyRunState {
  int initflg = 0;
  bool operator==(const EnemyRunState&) const = default;
};

// battle_menu: the zoom of the command menu, of its skill list and of the turn menu, and the pulse of their
// cursors. The zooms start anew whenever a menu opens; the pulses run on from battle to battle.
struct MenuRunState {
  struct CommandMenu {
    float mwh = 0.0f;
    float mwh2 = 0.0f;
    int16_t alpha = 250;
    int16_t ac = 5;
    bool operator==(const CommandMenu&) const = default;
  } command;
  struct TurnMenu {
    float mwh = 0.0f;
    int16_t alpha = 250;
    int16_t ac = 1;
    bool operator==(const TurnMenu&) const = default;
  } turn;
  bool operator==(const MenuRunState&) const = default;
};

// battle_walk: the unit of a detour's turn; it never changes.
struct WalkRunState {
  int VRot = 1;
  bool operator==(const WalkRunState&) const = default;
};

// battle_banner: the opening banner's frame count and fade. Like the other banners' counters they last the whole run; the
// opening's end, natural or skipped with a click, sets them back to 0 so that every battle opens alike.
struct StartBannerCounters {
  int16_t Cnt = 0;
  int16_t Alpha = 0;
  bool operator==(const StartBannerCounters&) const = default;
};

// battle_render: what the field drawing keeps for the whole run: the pointer and sign spins and the selection ring's pulse
// go on from one battle into the next, and the move ring reopens from where a phase that closes it left it.
// The ground's vertex lists are rebuilt every frame; they live here so that a frame allocates nothing.
struct FieldDrawingState {
  int16_t PRot = 0;       // ground pointer spin, degrees
  float regul = 0.02f;    // step of the selection ring's alpha
  float alpha = 0.5f;     // alpha of the selection ring
  float MoveRot = 0.0f;   // move ring spin, degrees
  float Scl = 0.0f;       // move ring radius
  int16_t SignRot = 0;    // target sign spin, degrees
  TLVERTEX ground[kFieldCells * kFieldCells * 6];
  TLVERTEX wall[kFieldCells * 4 * 6];
  bool operator==(const FieldDrawingState&) const = default;
};

// battle_status: the status panel's page slide and fades, kept for the whole run: the slide starts anew with every zoom-in,
// but the blinking page arrow (alpha3) and the side panel's glide (s, NowPos) carry on across battles.
struct StatusPanelState {
  D3DXVECTOR3 gamen{50.0f, 50.0f, 0.0f};   // upper page's place
  D3DXVECTOR3 gamen2{50.0f, 50.0f, 0.0f};  // lower page's place
  int alpha2 = 255;                        // fade of the page's text and pictures
  int alpha3 = 0;                          // blink of the page arrow
  float s = 0.0f;                          // side panel's glide, 0 .. 1
  D3DXVECTOR3 NowPos{0.0f, 0.0f, 0.0f};    // side panel's place
  bool operator==(const StatusPanelState&) const = default;
};

// Every record above, in one place.
struct BattleRunRecords {
  TargetAreaRunState TargetAreaRun;
  BannerRunState BannerRun;
  CameraRunState CameraRun;
  DamageRunState DamageRun;
  EnemyRunState EnemyRun;
  MenuRunState MenuRun;
  WalkRunState WalkRun;
  StartBannerCounters RenderStartCounters;
  FieldDrawingState GameRenderProcState;
  StatusPanelState RenderStatusState;
  bool operator==(const BattleRunRecords&) const = default;
};
extern BattleRunRecords BattleRun;

// Each record under the name its module's code uses.
inline TargetAreaRunState& TargetAreaRun = BattleRun.TargetAreaRun;
inline BannerRunState& BannerRun = BattleRun.BannerRun;
inline CameraRunState& CameraRun = BattleRun.CameraRun;
inline DamageRunState& DamageRun = BattleRun.DamageRun;
inline EnemyRunState& EnemyRun = BattleRun.EnemyRun;
inline MenuRunState& MenuRun = BattleRun.MenuRun;
inline WalkRunState& WalkRun = BattleRun.WalkRun;
inline StartBannerCounters& RenderStartCounters = BattleRun.RenderStartCounters;
inline FieldDrawingState& GameRenderProcState = BattleRun.GameRenderProcState;
inline StatusPanelState& RenderStatusState = BattleRun.RenderStatusState;

// Every record above back at the program's start.
void ResetBattleRunState();
