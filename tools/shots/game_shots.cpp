#include "tools/shots/game_shots.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "battle/battle.h"
#include "platform/win/window.h"
#include "scenes/game_scenes.h"
#include "scenes/result.h"
#include "scenes/starting.h"
#include "shell/app.h"
#include "tools/shots/png_write.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr int kHero = 3;  // ノエラ: her area spells make the busiest action picture

// The player at the keyboard and mouse: everything goes through the platform's polled input, which is
// all the game reads. The game runs frame by frame as the program's loop runs it.
class Player {
 public:
  explicit Player(const std::string& outDir) : outDir_(outDir) {}

  bool Running() const { return App.lpScene && !App.EndFlag; }

  void Frame(int n = 1) {
    for (int i = 0; i < n && Running(); ++i) {
      MSG m;
      while (PeekMessageA(&m)) {
        if (!GetMessageA(&m)) break;
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
      App.Run();
    }
  }
  // Runs frames until `done` holds; false (with a note) when it did not within `limit` frames.
  bool Until(const std::function<bool()>& done, int limit, const char* what) {
    for (int i = 0; i < limit && Running(); ++i) {
      if (done()) return true;
      Frame();
    }
    if (Running() && done()) return true;
    std::fprintf(stderr, "shots: the game never reached %s\n", what);
    return false;
  }

  void Point(int x, int y) { host_input::SetMouse(x, y); }
  // Down in one frame, up in the next: the game acts on the release.
  void Press(int vk) {
    host_input::SetKey(vk, true);
    Frame();
    host_input::SetKey(vk, false);
    Frame();
  }
  void Click(int x, int y) {
    Point(x, y);
    Press(VK_LBUTTON);
  }
  // The battle puts the mouse back to the window centre while it steers the view; a click there moves
  // nothing.
  void ClickInPlace() { Click(WinX, WinY); }

  bool Read(std::vector<uint32_t>* pixels) {
    return lpD3DDevice->ReadBackBuffer(pixels) && pixels->size() == static_cast<size_t>(kW) * kH;
  }
  // The last frame as it was drawn before its Present.
  bool Shot(const char* name) {
    std::vector<uint32_t> pixels;
    return Read(&pixels) && Save(name, pixels);
  }
  bool Save(const char* name, const std::vector<uint32_t>& pixels) {
    const std::string out = outDir_ + "/" + name + ".png";
    if (!WritePng(out, pixels, kW, kH)) {
      std::fprintf(stderr, "shots: cannot write %s\n", out.c_str());
      return false;
    }
    std::printf("%s\n", out.c_str());
    return true;
  }

 private:
  std::string outDir_;
};

Starting* Title() { return dynamic_cast<Starting*>(App.lpScene); }
Battle* Field() { return dynamic_cast<Battle*>(App.lpScene); }
Result* Score() { return dynamic_cast<Result*>(App.lpScene); }

// Glides the ground cursor with D to unit `unit` and waits there until its panel is in.
bool PickUnit(Player& p, int unit) {
  for (int tries = 0; tries < 16; ++tries) {
    Battle* b = Field();
    if (!b) return false;
    if (b->ActionChar == unit && b->Camera == CAMERA_TO_HOVER && (b->lpCharData[unit].State & ST_HOVER)) {
      p.Frame(30);
      return true;
    }
    p.Press('D');
    p.Frame(15);
  }
  std::fprintf(stderr, "shots: D never picked unit %d\n", unit);
  return false;
}

float Flat(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The battle's start positions and areas are data: rather than aim at a fixed place, the nearest live
// slimes are brought to the centre of the area the hero aims with (one beside it for an area action).
bool BringTargets(Player& p, int hero) {
  Battle* b = Field();
  if (!b || b->Phase != PHASE_TARGET) return false;
  CHARDATA_2& actor = b->lpCharData[hero];
  const float heading = static_cast<float>(actor.Rot) * kDegToRad;
  const D3DXVECTOR3 ahead(std::sin(heading), 0.0f, std::cos(heading)), side(ahead.z, 0.0f, -ahead.x);
  D3DXVECTOR3 spot = b->Atk.ActionPos;
  // An area about the hero itself: a step ahead of it.
  if (Flat(spot, actor.Pos) < 3.0f) spot = actor.Pos + ahead * 3.0f;
  // For an area action a second slime joins, at the first place beside the centre where the area takes it.
  const D3DXVECTOR3 places[] = {spot, spot + side * 2.5f, spot - side * 2.5f, spot + side * 1.8f - ahead * 1.5f,
                                spot - side * 1.8f - ahead * 1.5f, spot - ahead * 2.5f};
  const int wanted = b->Atk.MultiFlg ? 2 : 1;
  std::vector<int> moved;
  for (const D3DXVECTOR3& at : places) {
    if (static_cast<int>(moved.size()) == wanted) break;
    int best = -1;
    float bestD = 1e9f;
    for (int i = 0; i < b->CharNum; ++i) {
      const CHARDATA_2& u = b->lpCharData[i];
      bool taken = false;
      for (int m : moved) taken = taken || m == i;
      if (u.EnemyFlg && u.LiveFlg && !taken && Flat(u.Pos, at) < bestD) {
        bestD = Flat(u.Pos, at);
        best = i;
      }
    }
    if (best < 0) break;
    CHARDATA_2& slime = b->lpCharData[best];
    const D3DXVECTOR3 was = slime.Pos;
    const int32_t wasRot = slime.Rot;
    slime.Pos = at;
    b->UpdateGroundRei(&slime.Pos);
    slime.Rot = static_cast<int32_t>(std::lround(std::atan2(actor.Pos.x - at.x, actor.Pos.z - at.z) / kDegToRad));
    b->Atk.ReAimFlg = true;
    p.Frame();
    if (moved.empty() || (slime.State & ST_TARGET)) {
      moved.push_back(best);
    } else {
      slime.Pos = was;
      slime.Rot = wasRot;
    }
  }
  b->Atk.ReAimFlg = true;
  p.Frame(3);
  for (int i = 0; i < b->CharNum; ++i)
    if (b->lpCharData[i].EnemyFlg && (b->lpCharData[i].State & ST_TARGET)) return true;
  std::fprintf(stderr, "shots: no slime in the area after bringing them there\n");
  return false;
}

// The first special skill of the open list that hits several enemies with magic and that the hero can
// pay for; else the first one that hits enemies at all.
int ChooseSkill(const Battle& b, int hero) {
  const CHARDATA_2& u = b.lpCharData[hero];
  if (!b.lpSkill) return -1;
  int fallback = -1;
  for (int k = 0; k < u.SkillNum; ++k) {
    const SKILL& s = b.lpSkill[k + 1];
    if (s.AtkType == ATK_HEAL || s.Cost > u.SP) continue;
    if (s.AtkType == ATK_MAGIC && s.MultiFlg) return k;
    if (fallback < 0) fallback = k;
  }
  return fallback;
}

// A full-screen flash of an effect, even fading, washes out the rest: the mean brightness of the field with
// its overlays stays well under this.
bool Flashed(const std::vector<uint32_t>& pixels) {
  uint64_t sum = 0;
  for (uint32_t c : pixels) sum += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
  return sum > static_cast<uint64_t>(pixels.size()) * 3 * 115;
}

int LiveEffects(const Battle& b) {
  int n = 0;
  for (const EFFECT* e : b.Effect.lpEffect) n += e ? 1 : 0;
  return n;
}

// Runs the action to its damage numbers: keeps the frame with the most effects running, then the numbers.
bool ActionShots(Player& p, bool pictures) {
  // The frame with the most effects running, one without a flash if there is such a frame.
  std::vector<uint32_t> busiest, pixels;
  int most = 0;
  bool clear = false;
  const bool reached = p.Until(
      [&] {
        Battle* b = Field();
        if (!b) return true;
        const int n = LiveEffects(*b);
        if (pictures && n > 0 && p.Read(&pixels)) {
          const bool flashed = Flashed(pixels);
          if ((!flashed && (!clear || n > most)) || (flashed && !clear && n > most)) {
            most = n;
            clear = !flashed;
            busiest = pixels;
          }
        }
        return b->Phase == PHASE_DAMAGE;
      },
      1200, "the damage of the action");
  if (!reached || !pictures) return reached;
  bool ok = !busiest.empty() && p.Save("battle_effects", busiest);
  p.Frame(6);
  return p.Shot("battle_damage") && ok;
}

bool OpenCommands(Player& p) {
  p.ClickInPlace();
  return p.Until([] { return Field() && Field()->Phase == PHASE_COMMAND; }, 60, "the command menu") &&
         (p.Frame(15), true);
}

bool TitleShots(Player& p) {
  // The logo once every piece has landed and its text has nearly faded in.
  p.Point(700, 580);
  if (!p.Until([] { return Title() && Title()->OpeningStep == 3 && Title()->Alpha > 200; }, 300, "the logo"))
    return false;
  bool ok = p.Shot("logo");
  if (!p.Until([] { return Title() && Title()->Screen == SCREEN_TITLE; }, 400, "the title")) return false;
  p.Frame(40);
  ok = p.Shot("title") && ok;
  p.Click(400, 550);  // スコア
  p.Frame(10);
  ok = p.Shot("title_score") && ok;
  p.Click(400, 550);  // any click closes the page
  p.Frame(5);
  p.Click(400, 325);  // ゲーム開始
  if (!p.Until([] { return Title() && Title()->Screen == SCREEN_SETTING; }, 200, "the sortie settings")) return false;
  p.Frame(30);
  for (int i = 0; i < 4; ++i) p.Click(125 + 170 * i, 125);  // every hero takes part
  p.Click(100, 505);                                          // difficulty: normal
  p.Point(125 + 170 * kHero, 125);
  p.Frame(20);
  ok = p.Shot("settings") && ok;
  p.Click(100, 560);  // start
  if (!p.Until([] { return Field() != nullptr; }, 200, "the battle")) return false;
  // The loading frame presented its picture, then built the battle, which has drawn nothing yet.
  return p.Shot("loading") && ok;
}

bool BattleShots(Player& p) {
  p.Point(WinX, WinY);
  p.Frame(120);
  bool ok = p.Shot("battle_opening");
  p.ClickInPlace();  // skips the rest of the opening
  if (!p.Until([] { return Field() && Field()->Phase == PHASE_SELECT; }, 60, "the selection")) return false;

  if (!PickUnit(p, kHero)) return false;
  ok = p.Shot("battle_select") && ok;
  if (!OpenCommands(p)) return false;
  p.Click(450, 375);  // 特殊
  p.Frame(5);
  const int skill = ChooseSkill(*Field(), kHero);
  if (skill < 0) {
    std::fprintf(stderr, "shots: the hero has no skill to aim\n");
    return false;
  }
  p.Point(560, 379 + 30 * skill);
  p.Frame(20);
  ok = p.Shot("battle_skills") && ok;
  p.Click(560, 379 + 30 * skill);
  if (!p.Until([] { return Field() && Field()->Phase == PHASE_TARGET; }, 30, "the aiming")) return false;
  p.Point(WinX, WinY);
  p.Frame(2);
  if (!BringTargets(p, kHero)) return false;
  p.Frame(20);
  ok = p.Shot("battle_aim") && ok;
  p.ClickInPlace();
  if (!ActionShots(p, true)) return false;
  if (!p.Until([] { return Field() && Field()->Phase == PHASE_COMMAND; }, 300, "the command menu after the action"))
    return false;

  // The hero's status pages: 状態, then the page button.
  p.Frame(10);
  p.Click(450, 405);
  p.Frame(40);
  ok = p.Shot("battle_status1") && ok;
  p.Click(726, 527);
  p.Point(200, 175 + 60 * skill);
  p.Frame(70);
  ok = p.Shot("battle_status2") && ok;
  p.Press(VK_RBUTTON);  // back to the commands
  p.Frame(10);
  p.Press(VK_RBUTTON);  // back to the selection
  p.Point(WinX, WinY);
  p.Frame(10);

  // ターン終了 from the turn menu: the enemies' cut-in, then their turn.
  p.Press('T');
  p.Frame(15);
  p.Click(700, 57);
  if (!p.Until([] { return Field() && Field()->CutInNo == CUTIN_ENEMY; }, 30, "the enemies' cut-in")) return false;
  p.Frame(50);
  ok = p.Shot("battle_cutin") && ok;
  p.Point(WinX, WinY);
  if (!p.Until(
          [] {
            Battle* b = Field();
            return !b || (!b->TarnFlg && b->Phase == PHASE_SELECT && b->CutInNo == CUTIN_NONE);
          },
          20000, "the heroes' next turn") ||
      !Field())
    return false;
  return ok;
}

// The victory: every slime but one is taken off the field and the last one, with 1 HP left, is brought
// before the first standing hero, who attacks it.
bool VictoryShots(Player& p) {
  Battle* b = Field();
  int last = -1, hero = -1;
  for (int i = 0; i < b->CharNum; ++i) {
    CHARDATA_2& u = b->lpCharData[i];
    if (!u.LiveFlg) continue;
    if (!u.EnemyFlg) {
      if (hero < 0) hero = i;
    } else if (last < 0) {
      last = i;
      u.HP = 1;
    } else {
      u.LiveFlg = 0;
    }
  }
  if (hero < 0 || last < 0) return false;
  if (!PickUnit(p, hero) || !OpenCommands(p)) return false;
  p.Click(450, 345);  // 攻撃
  if (!p.Until([] { return Field() && Field()->Phase == PHASE_TARGET; }, 30, "the aiming of the last blow")) return false;
  p.Point(WinX, WinY);
  p.Frame(2);
  if (!BringTargets(p, hero)) return false;
  p.ClickInPlace();
  if (!ActionShots(p, false)) return false;
  if (!p.Until([] { return Field() && Field()->Phase == PHASE_END; }, 300, "the end of the battle")) return false;
  p.Frame(60);
  bool ok = p.Shot("battle_victory");
  if (!p.Until([] { return Score() != nullptr; }, 600, "the result screen")) return false;
  if (!p.Until([] { return Score() && Score()->Phase == RESULT_WAIT; }, 2000, "the grade")) return false;
  p.Frame(20);
  return p.Shot("result") && ok;
}

// Lets go of whatever scene the run stopped in.
void EndScene() {
  if (Starting* s = Title()) s->OpeningEnd();
  if (Battle* b = Field()) b->GameEnd();
  if (Result* r = Score()) r->End();
  delete App.lpScene;
  App.lpScene = nullptr;
  App.EndFlag = false;
  host_input::Reset();
}

}  // namespace

bool GameShots(const std::string& outDir) {
  Player p(outDir);
  Scenes = GameScenes();
  App.lpScene = CreateFirstScene(&App);
  const bool ok = TitleShots(p) && BattleShots(p) && VictoryShots(p);
  EndScene();
  Scenes = SceneTable();
  return ok;
}
