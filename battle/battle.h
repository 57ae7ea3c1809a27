// The battle scene: from the opening banner to the victory or defeat banner.
#pragma once
#include <cstdint>
#include <optional>

#include "battle/data_files.h"
#include "battle/all_input.h"
#include "battle/records.h"
#include "effect/effect.h"
#include "platform/core/math.h"
#include "platform/gfx/device.h"
#include "platform/gfx/font.h"
#include "platform/gfx/sprite.h"
#include "shell/app.h"
#include "shell/scene_table.h"  // the battle hands over through CreateResultScene / CreateTitleScene
#include "shell/xfile.h"
#include "sound/sound.h"

// Unit state bits (CHARDATA_2::State).
constexpr int16_t ST_HOVER = 0x01;      // picked by the ground cursor
constexpr int16_t ST_ARRIVE = 0x02;     // the walking leg has ended
constexpr int16_t ST_CANDIDATE = 0x08;  // in the area of a single-target action, not the chosen target
constexpr int16_t ST_ACTING = 0x10;     // performs the current action
constexpr int16_t ST_TARGET = 0x20;     // is hit by the current action
constexpr int16_t ST_ACTED = 0x40;      // has acted this turn
constexpr int16_t ST_MOVED = 0x80;      // has used up its movement this turn

// Phases; each has a handler of the battle's AllInput.
constexpr int PHASE_START = -1;
constexpr int PHASE_SELECT = 0;
constexpr int PHASE_COMMAND = 1;
constexpr int PHASE_MOVE_SELECT = 2;
constexpr int PHASE_MOVING = 3;
constexpr int PHASE_TARGET = 4;
constexpr int PHASE_ACTION = 5;
constexpr int PHASE_DAMAGE = 6;
constexpr int PHASE_STATUS = 7;
constexpr int PHASE_TURN_MENU = 8;
constexpr int PHASE_ENEMY = 9;
constexpr int PHASE_END = 10;

// Hand-over requests.
constexpr int NEXT_NONE = 0;
constexpr int NEXT_RESULT = 1;  // the heroes won
constexpr int NEXT_TITLE = 2;   // the heroes lost, or the player went back to the title

// Turn banners.
constexpr int CUTIN_NONE = 0;
constexpr int CUTIN_PLAYER = 1;
constexpr int CUTIN_ENEMY = 2;

// Sub-steps of the acting enemy.
constexpr int ENEMY_STEP_MOVE = 0;
constexpr int ENEMY_STEP_ACT = 1;

// Difficulties.
constexpr int MODE_EASY = 0;
constexpr int MODE_NORMAL = 1;
constexpr int MODE_HARD = 2;

// Camera behaviours.
constexpr int16_t CAMERA_CURSOR = 0;
constexpr int16_t CAMERA_TO_HOVER = 1;
constexpr int16_t CAMERA_TO_ACTOR = 2;
constexpr int16_t CAMERA_TO_CURSOR = 3;
constexpr int16_t CAMERA_ACTOR = 4;
constexpr int16_t CAMERA_ACTION = 5;
constexpr int16_t CAMERA_START = 7;

// Status screen states.
constexpr int16_t STATUS_ZOOM_IN = 0;
constexpr int16_t STATUS_PAGE1 = 1;
constexpr int16_t STATUS_PAGE1_OUT = 2;
constexpr int16_t STATUS_PAGE2_IN = 3;
constexpr int16_t STATUS_PAGE2 = 4;
constexpr int16_t STATUS_PAGE2_OUT = 5;
constexpr int16_t STATUS_PAGE1_IN = 6;

// Walking and the rays against trees.
constexpr float kWalkStep = 0.4f;        // per frame
constexpr float kTreeStopDistance = 1.5f;
constexpr float kEnemySpacing = 3.0f;
constexpr float kHeroSpacing = 2.0f;
constexpr float kArriveDistance = 0.5f;

class Battle : public BaseScene {
 public:
  using FrameFunc = int (Battle::*)();

  // charaS: four bytes, 1 where the hero of that slot takes part. mode: MODE_EASY .. MODE_HARD.
  Battle(CApp* lpCApp, BYTE* charaS, int stage, int mode);

  int RunScene() override { return (this->*FrameProc)(); }

  // ---- Life cycle and frame ----
  int GameInit(BYTE* charaS, int stage, int mode);
  void GameUpdateProc();
  // The current phase's input handler (none during a cut-in) and its step, phases tested in ascending order.
  void DispatchPhases();
  int GameDrawFrame();
  void GameEnd();
  // The battle's own arrays, each freed and forgotten in one place: the units (with their models) and the
  // skill table of the unit that needs it.
  void FreeUnits();
  void FreeSkillTable();
  // Says that a file the battle needs is missing, as the title does for the score file, tears the battle
  // down and ends the program with status 1.
  int RefuseToPlay();

  // ---- Data files and the ground ----
  // The ground and trees from "DATA/mdata.data"; without the file a flat field at height 0 without trees.
  void InitMapLoad();
  // Fills every unit from "DATA/chardata000.data" by its roster name, creates and loads its model and
  // renames the enemies to their plain colour names. False when the file or a unit's key is missing, or a
  // record does not read whole or holds a number out of its range: the file is logged once, no model is
  // loaded, and the battle cannot be played. Otherwise every model file is checked once: *modelsPlay,
  // when given, says whether each could be read and holds every animation set its units play (standing,
  // walking, hit, down, attack and one per special skill); a file that does not is logged once.
  bool InitChardataLoad(CHARDATA_2* data, int CharM, bool* modelsPlay = nullptr);
  // Puts Pos on the ground under its x and z.
  void UpdateGroundRei(D3DXVECTOR3* Pos);
  // Loads the skill table of one unit (SkillNum + 1 records) into lpSkill. False when the file or the
  // unit's section is missing: the table is then allocated but holds zeros and empty names.
  bool InitSkildataLoad(CHARDATA_2* data);
  // Whether the skill table of every unit and every attack area its skills name can be read whole, with
  // every number within its range; each file that fails is logged once. A unit without them could never
  // act, and its battle would never end.
  bool CheckSkillData() const;
  // Whether "DATA/mdata.data" holds numbers the field can use. Missing or empty, it is logged and the
  // field is flat: that passes.
  bool CheckMapData() const;
  // Whether the effect cues of every unit's skills hold numbers the effects can use. Missing or empty, or
  // without the cues of some skill, it is logged and the actions show fewer effects: that passes.
  bool CheckEffectData() const;
  // The skill check, then the effect check: false when the battle cannot be played.
  bool CheckActionData() const;

  // ---- Rays and walking ----
  // Forward ray from BasisPos along Fow against the tree model standing at MeshPos: a surface nearer than
  // 1.5 raises *moveflg to 2; one within the length of Fow raises it to at least 1 and stores its distance
  // in *Dis. The flag is never lowered.
  void UpdateFowRei(XFILE* XFile, D3DXVECTOR3 Fow, D3DXVECTOR3 BasisPos, D3DXVECTOR3 MeshPos, int* moveflg,
                    float* Dis);
  // Line of fire: *Hit = 1 when the ray from BasisPos along Vec meets the tree at MeshPos; never cleared.
  void UpdateAtackRei(XFILE* XFile, D3DXVECTOR3 Vec, D3DXVECTOR3 BasisPos, D3DXVECTOR3 MeshPos, int* Hit);
  // One frame of a unit's walk toward Pos, started at SavePos.
  void UpdateMoving(CHARDATA_2* data, D3DXVECTOR3 Pos, D3DXVECTOR3 SavePos);

  // ---- Field drawing ----
  void GameRenderProc(D3DXMATRIX* mView, D3DXMATRIX* mProj, D3DXVECTOR3* LookPos);
  void RenderGround();
  void RenderTargetSelect(ATK* atk);
  void RenderMatsetMesh(XFILE* XFile, float ma, float mr, float mg, float mb);

  // ---- Actions, targeting and damage ----
  // AreaScale, when given, sizes the area instead of the chosen record's own scale.
  void InitAtack(ATK* atk, CHARDATA_2* data, int* skill, std::optional<float> AreaScale = std::nullopt);
  void UpdateTargetSelect(ATK* atk, CHARDATA_2* data);
  void UpdateTargetChack(ATK* atk, CHARDATA_2* atkchar, CHARDATA_2* data, D3DXVECTOR3 AboutPos);
  // The target collection of every aiming frame: marks each unit in the area with ST_TARGET or ST_CANDIDATE anew.
  void CollectTargets();
  void UpdateStartAction(CHARDATA_2* data, short Action, ATK* atk, int FrameNo);
  void UpdateDamege(CHARDATA_2* data, ATK* atk, int Action);
  void RenderDamege(CHARDATA_2* data, ATK* atk, int Action, D3DXMATRIX* mView, D3DXMATRIX* mProj);

  // ---- Enemy turn ----
  void UpdateEnemyPos(CHARDATA_2* data);
  void InitEnemyMovePos(CHARDATA_2* data);
  void InitEnemyAtack(ATK* atk, CHARDATA_2* data, int* Menuflg);

  // ---- Camera ----
  void UpdateCamera(D3DXVECTOR3* LookPos);
  void RenderCameraMode(bool BattleCamera);

  // ---- Menus, help, status panels, banners ----
  void RenderCommandMenu();
  void RenderTranMenu();
  void RenderHelp();
  void RenderStatus();
  void RenderSubStatus(CHARDATA_2* data, int Action);
  void RenderStart();
  void RenderEnd(bool* Tarn);
  void CutIn(short no);

  // ---- Scene link and outcome ----
  FrameFunc FrameProc = nullptr;
  // Set up without a unit's record, a model that can play it, its skill table or an area its skills name:
  // the battle cannot be played, and its first frame ends the program instead (RefuseToPlay).
  bool DataMissing = false;
  CApp* lpCApp = nullptr;
  int NextScene = NEXT_NONE;
  int16_t stage = 0;
  int16_t mode = 0;
  int16_t TarnCount = 0;  // turn switches of both sides
  int Damage = 0;         // damage the heroes have taken
  int16_t Loss = 0;       // heroes knocked out

  // ---- Turn and phase ----
  int Phase = PHASE_START;
  bool TarnFlg = false;  // whose turn: false heroes, true enemies
  int CutInNo = CUTIN_NONE;
  int ActionChar = -1;
  bool DecidedFlg = false;
  int16_t TargetNo = 0;
  int16_t EnemyNo = 0;
  int EnemyStep = ENEMY_STEP_MOVE;
  int Menuflg[4] = {};
  D3DXVECTOR3 EnemyMovePos;
  D3DXVECTOR3 EnemyLookPos;
  // Whether the rules of the current walk found a hero to face; without one the enemy keeps the heading its
  // walk gave it instead of turning to whatever point another enemy's rules left behind.
  bool EnemyFacesHero = false;
  D3DXMATRIX mEnemyMove;

  // ---- Units, action and field ----
  CHARDATA_2* lpCharData = nullptr;  // heroes first
  int CharNum = 0;
  ATK Atk;
  SKILL* lpSkill = nullptr;  // one unit's skill table while it is needed, else null
  float Height[kFieldCells + 1][kFieldCells + 1] = {};  // [ix][iz]: height at (10 ix, 10 iz)
  int TreeNum = 0;
  D3DXVECTOR3 TreePos[kMaxTrees];

  // ---- Cursor, camera and settings ----
  D3DXVECTOR3 CursorPos;
  D3DXVECTOR3 SavePos;  // start of the current walk
  D3DXVECTOR3 CameraPos = D3DXVECTOR3(100.0f, 100.0f, 100.0f);
  float RotX = 40.0f;
  float RotY = 200.0f;
  float CameraDis = -30.0f;
  int Fov = 60;
  int16_t Camera = CAMERA_START;
  bool BattleCamera = false;
  bool BattleCameraDisp = false;
  bool HelpFlg = true;
  int16_t CursorSpeed = 2;

  // ---- Status screen ----
  int16_t StatusState = STATUS_ZOOM_IN;
  int16_t StatusSkill = 0;
  float StatusScale = 0.0f;

  // ---- Owned objects ----
  AllInput Input;
  CSound Sound;
  CEffect Effect;

  // ---- Drawing resources ----
  LPD3DXFONT lpFont = nullptr;
  LPD3DXFONT lpFontBig = nullptr;
  LPD3DXFONT lpFontItalic = nullptr;
  LPD3DXSPRITE lpSprite = nullptr;
  LPDIRECT3DTEXTURE9 lpGroundTex = nullptr;
  LPDIRECT3DTEXTURE9 lpWallTex = nullptr;
  LPDIRECT3DTEXTURE9 lpMenuTex = nullptr;
  LPDIRECT3DTEXTURE9 lpHelpTex = nullptr;
  LPDIRECT3DTEXTURE9 lpStatusTex = nullptr;
  LPDIRECT3DTEXTURE9 lpCutinTex = nullptr;
  LPDIRECT3DTEXTURE9 lpStartEndTex = nullptr;
  LPDIRECT3DTEXTURE9 lpFaceTex = nullptr;
  LPDIRECT3DTEXTURE9 lpEffectTex = nullptr;
  XFILE PointMesh;
  XFILE CursorMesh;
  XFILE SelectMesh;
  XFILE TreeMesh;
  XFILE MoriMesh;
  XFILE MoveMesh;
  D3DXMATRIX mPoint;
  D3DXMATRIX mTree;
  D3DXMATRIX mMori;
  D3DXMATRIX mSelect;

 private:
  // ---- Steps of the set-up (GameInit), in its order ----
  void ReadUnits(const BYTE* charaS, int mode);
  void PrefetchFieldFiles();
  void LoadFieldModels();
  void LoadPictures();
  void CreateFontsAndSprite();
  void StartSoundAndEffects();
  void SetStartState(int stage, int mode);
  void ClearAction();
  void CaptureMouse();
  // ---- Steps of the field drawing (GameRenderProc), in the order it takes them ----
  void DrawBackdrop();
  void DrawGroundPointer(const CHARDATA_2* picked);
  void DrawUnits();
  void DrawTrees();
  void DrawSelectionRing(const CHARDATA_2* picked);
  void DrawMoveRing(const CHARDATA_2* picked);
  void DrawAimingArea(const CHARDATA_2* picked);
  void DrawPhaseOverlay(D3DXMATRIX* mView, D3DXMATRIX* mProj);
  void DrawEffects(D3DXVECTOR3* LookPos);
  // ---- Steps of the status panel (RenderStatus) ----
  void StepStatusPages();
  void DrawStatusPage1(const CHARDATA_2& u, D3DCOLOR tint);
  void DrawStatusPage2(const CHARDATA_2& u, D3DCOLOR tint);
  // ---- Steps of an enemy's choice of action and goal (InitEnemyMovePos) ----
  float ChooseEnemyAction(CHARDATA_2* data);  // how far ahead of itself the chosen action reaches
  int NearestHero(const CHARDATA_2* data) const;  // -1 when none is in sight
  bool SpotTaken(const D3DXVECTOR3& spot, const CHARDATA_2* data) const;
  void FindEnemyGoal(const CHARDATA_2* data, const D3DXVECTOR3& H, const D3DXVECTOR3& r, float reachLen);

 protected:
  // Members at their start values and nothing loaded: for tests that drive single operations on a field
  // they set up themselves.
  Battle() = default;
};

// A battle started without the title: the developer's shortcut, and the tests' way in. Becomes the
// caller's scene; charaS as for the constructor.
BaseScene* StartBattleDirectly(CApp* app, const BYTE charaS[4], int stage, int mode);
