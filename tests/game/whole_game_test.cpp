// The game as a player meets it: from the opening to the title again, fed only mouse motion, button presses
// and releases and keys. A small bot plays the heroes' turns; it reads the game's state only to decide where
// to point and what to press.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/headless_game.h"
#include "tests/support/recording_device.h"
#include "tests/support/temp_data.h"

namespace {

// Screen places of the title, the sortie settings and the battle's menus.
constexpr int kHeroBoxX[4] = {125, 295, 465, 635};
constexpr int kHeroBoxY = 125;
constexpr POINT kStartGame{400, 325};   // ゲーム開始
constexpr POINT kScorePage{400, 550};   // the score page
constexpr POINT kDifficulty{300, 500};  // each click: the next difficulty
constexpr POINT kSortie{300, 560};
constexpr int kCommandX = 450;
constexpr int kCommandRowY[4] = {315, 345, 375, 405};  // 移動, 攻撃, 特殊, 状態
constexpr int kSkillX = 600;
constexpr int kSkillRowY = 379;  // first skill row; 30 pixels a row
constexpr POINT kTurnEnd{710, 55};   // ターン終了 in the turn menu
constexpr POINT kToTitle{710, 175};  // タイトルへ
constexpr POINT kYes{350, 315};      // はい

float Flat(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Drives the title and the settings, then plays the battle.
class Player {
 public:
  explicit Player(HeadlessGame& game) : g_(game) {}

  // The opening skipped with a click, "ゲーム開始", the heroes and the difficulty chosen, the sortie.
  void Sortie(const std::vector<int>& heroes, int mode) {
    ASSERT_TRUE(g_.Until([&] { return Title() && Title()->FrameProc == &Starting::OpeningDrawFrame; }, 5));
    g_.Frames(30);
    g_.ClickAt(10, 10);
    ASSERT_EQ(Title()->Screen, SCREEN_TITLE);
    g_.ClickAt(kStartGame.x, kStartGame.y);
    ASSERT_TRUE(g_.Until([&] { return Title()->Screen == SCREEN_SETTING; }, 200));
    for (int h : heroes) g_.ClickAt(kHeroBoxX[h], kHeroBoxY);
    for (int m = 0; m < mode; ++m) g_.ClickAt(kDifficulty.x, kDifficulty.y);
    ASSERT_EQ(Title()->mode, mode);
    g_.ClickAt(kSortie.x, kSortie.y);
    ASSERT_TRUE(g_.Until([&] { return g_.Current<Battle>() != nullptr; }, 200));
    EXPECT_EQ(g_.Current<Battle>()->mode, mode);
  }

  // The opening banner skipped with a click; then the battle until it hands over to another scene.
  // `fight` false: the heroes only end their turns.
  void PlayBattle(bool fight) {
    while (Battle* b = g_.Current<Battle>()) {
      if (b->CutInNo != CUTIN_NONE || b->TarnFlg) {
        Idle();
        continue;
      }
      switch (b->Phase) {
        case PHASE_START:
          HeadlessGame::MotionFromCentre(0, 0);
          g_.Tap(VK_LBUTTON);
          break;
        case PHASE_SELECT:
          Select(*b, fight);
          break;
        case PHASE_COMMAND:
          Command(*b);
          break;
        case PHASE_MOVE_SELECT:
          Destination(*b);
          break;
        case PHASE_TARGET:
          Aim(*b);
          break;
        case PHASE_STATUS:
          g_.ClickAt(WinX, WinY, VK_RBUTTON);
          break;
        case PHASE_TURN_MENU:
          if (leaveByTheTurnMenu) {
            g_.ClickAt(kToTitle.x, kToTitle.y);
            g_.ClickAt(kYes.x, kYes.y);
          } else {
            g_.ClickAt(kTurnEnd.x, kTurnEnd.y);
          }
          break;
        default:
          Idle();
          break;
      }
      if (g_.Ended()) return;
    }
  }

  Starting* Title() const { return g_.Current<Starting>(); }
  int heroTurns = 0;
  bool leaveByTheTurnMenu = false;

 private:
  void Idle() {
    HeadlessGame::MotionFromCentre(0, 0);
    g_.Frame();
  }

  // Live units of one side, nearest to `from` first.
  static std::vector<int> Nearest(const Battle& b, const D3DXVECTOR3& from, bool enemies) {
    std::vector<int> out;
    for (int i = 0; i < b.CharNum; ++i)
      if (b.lpCharData[i].LiveFlg && (b.lpCharData[i].EnemyFlg != 0) == enemies) out.push_back(i);
    std::sort(out.begin(), out.end(), [&](int l, int r) {
      return Flat(from, b.lpCharData[l].Pos) < Flat(from, b.lpCharData[r].Pos);
    });
    return out;
  }

  // One frame of mouse motion that moves the ground cursor toward `to` (the view is never turned, but the
  // motion follows its heading anyway). True when the cursor is there.
  bool Point(const Battle& b, const D3DXVECTOR3& to) {
    const float dx = to.x - b.CursorPos.x, dz = to.z - b.CursorPos.z;
    if (std::sqrt(dx * dx + dz * dz) < 0.4f) {
      Idle();
      return true;
    }
    const float yaw = b.RotY * kDegToRad;
    const float lx = dx * std::cos(yaw) - dz * std::sin(yaw);
    const float lz = dx * std::sin(yaw) + dz * std::cos(yaw);
    const float k = static_cast<float>(10 * (b.CursorSpeed + 1));
    const int px = std::clamp(static_cast<int>(std::lround(lx * k)), -250, 250);
    const int py = std::clamp(static_cast<int>(std::lround(-lz * k)), -250, 250);
    HeadlessGame::MotionFromCentre(px, py);
    g_.Frame();
    return false;
  }

  void NewTurnIfNeeded(const Battle& b) {
    if (b.TarnCount == turn_) return;
    turn_ = b.TarnCount;
    ++heroTurns;
    done_.assign(b.CharNum, false);
    walked_.assign(b.CharNum, false);
    tries_.assign(b.CharNum, 0);
  }

  void Select(Battle& b, bool fight) {
    NewTurnIfNeeded(b);
    int hero = -1;
    if (fight) {
      for (int i = 0; i < b.CharNum && hero < 0; ++i)
        if (b.lpCharData[i].EnemyFlg == 0 && b.lpCharData[i].LiveFlg && !done_[i]) hero = i;
    }
    if (hero < 0) {
      HeadlessGame::MotionFromCentre(0, 0);
      g_.Tap('T');
      return;
    }
    if (b.ActionChar == hero && (b.lpCharData[hero].State & ST_HOVER) && b.Camera == CAMERA_TO_HOVER) {
      HeadlessGame::MotionFromCentre(0, 0);
      g_.Tap(VK_LBUTTON);
      stuck_ = 0;
      return;
    }
    // Pointed at; a tree in the way of the cursor is got round with D, which glides to the next unit.
    if (++stuck_ > 60) {
      HeadlessGame::MotionFromCentre(0, 0);
      g_.Tap('D');
      g_.Frames(12);
      return;
    }
    Point(b, b.lpCharData[hero].Pos);
  }

  void Command(Battle& b) {
    const int h = b.ActionChar;
    CHARDATA_2& hero = b.lpCharData[h];
    walkStarted_ = false;
    auto back = [&] {
      done_[h] = true;
      g_.ClickAt(WinX, WinY, VK_RBUTTON);
    };
    if (hero.State & ST_ACTED) return back();
    const std::vector<int> enemies = Nearest(b, hero.Pos, true);
    if (enemies.empty()) return back();
    const float nearest = Flat(hero.Pos, b.lpCharData[enemies[0]].Pos);
    if (!walked_[h] && nearest > 6.0f && !(hero.State & ST_MOVED)) {
      walked_[h] = true;
      stuck_ = 0;
      g_.ClickAt(kCommandX, kCommandRowY[COMMAND_MOVE]);
      return;
    }
    // First the skills that harm, in the list's order, while SP lasts; then the plain attack; then nothing.
    const int tries = tries_[h]++;
    if (tries < hero.SkillNum) {
      g_.ClickAt(kCommandX, kCommandRowY[COMMAND_SPECIAL]);
      const SKILL* skills = b.lpSkill;
      const bool usable = skills && skills[tries + 1].AtkType != ATK_HEAL && hero.SP >= skills[tries + 1].Cost;
      if (!usable) {
        g_.ClickAt(kSkillX, kSkillRowY, VK_RBUTTON);  // back to the commands
        return;
      }
      aim_ = 0;
      g_.ClickAt(kSkillX, kSkillRowY + 30 * tries);
      return;
    }
    if (tries == hero.SkillNum) {
      aim_ = 0;
      g_.ClickAt(kCommandX, kCommandRowY[COMMAND_ATTACK]);
      return;
    }
    back();
  }

  // Walks to four units short of the nearest slime; once walked, back to the commands.
  void Destination(Battle& b) {
    const int h = b.ActionChar;
    const CHARDATA_2& hero = b.lpCharData[h];
    if (walkStarted_) {  // the walk has arrived
      walkStarted_ = false;
      g_.ClickAt(WinX, WinY, VK_RBUTTON);
      return;
    }
    const std::vector<int> enemies = Nearest(b, hero.Pos, true);
    D3DXVECTOR3 to = hero.Pos;
    if (!enemies.empty()) {
      const D3DXVECTOR3 e = b.lpCharData[enemies[0]].Pos;
      const float d = Flat(hero.Pos, e);
      if (d > 4.0f) to = hero.Pos + (e - hero.Pos) * ((d - 4.0f) / d);
    }
    if (Point(b, to) || ++stuck_ > 60) {
      walkStarted_ = true;
      HeadlessGame::MotionFromCentre(0, 0);
      g_.Tap(VK_LBUTTON);
    }
  }

  // Turns the hero toward the slimes one by one, nearest first, and confirms once the area holds a slime
  // and no hero; with no slime to take, goes back to the commands.
  void Aim(Battle& b) {
    const int h = b.ActionChar;
    CHARDATA_2& hero = b.lpCharData[h];
    const std::vector<int> enemies = Nearest(b, hero.Pos, true);
    if (aim_ >= static_cast<int>(enemies.size()) || aim_ >= 3) {
      g_.ClickAt(WinX, WinY, VK_RBUTTON);
      return;
    }
    const D3DXVECTOR3 e = b.lpCharData[enemies[aim_]].Pos;
    const int want = static_cast<int>(std::lround(std::atan2(e.x - hero.Pos.x, e.z - hero.Pos.z) / kDegToRad));
    int turn = (want - hero.Rot) % 360;
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    if (turn != 0) {
      HeadlessGame::MotionFromCentre(std::clamp(turn, -79, 79) * 5, 0);
      g_.Frame();
      settled_ = false;
      return;
    }
    if (!settled_) {  // one still frame, so that the targets are those of this heading
      settled_ = true;
      Idle();
      return;
    }
    settled_ = false;
    bool slime = false, ally = false;
    for (int i = 0; i < b.CharNum; ++i) {
      if (!(b.lpCharData[i].State & ST_TARGET)) continue;
      (b.lpCharData[i].EnemyFlg ? slime : ally) = true;
    }
    if (slime && !ally) {
      HeadlessGame::MotionFromCentre(0, 0);
      g_.Tap(VK_LBUTTON);
      return;
    }
    ++aim_;
  }

  HeadlessGame& g_;
  int turn_ = -1;
  std::vector<bool> done_, walked_;
  std::vector<int> tries_;
  int stuck_ = 0;
  int aim_ = 0;
  bool settled_ = false;
  bool walkStarted_ = false;
};

// The score page of the title: the grade glyph drawn for record k.
long ScoreCell(const RecordingDevice& d, const Starting& title, int record) {
  int n = 0;
  for (const auto& q : d.Of(title.lpResultTex)) {
    if (q.t != 300 || q.x != 550.0f) continue;
    if (n++ == record) return q.l / 50;
  }
  return -1;
}

class WholeGame : public ::testing::Test {
 protected:
  TempDataDir dir_;
};

TEST_F(WholeGame, TheEasyBattleIsWonWithAllHeroesAndItsGradeIsRecordedAndShown) {
  auto* device = new RecordingDevice();
  HeadlessGame::Options options;
  options.device = device;
  // Only the quads of the last frame are read: what the frames before kept is let go.
  options.afterFrame = [device](HeadlessGame&) {
    if (device->quads.size() > 4096) device->quads.clear();
  };
  HeadlessGame game(options);
  ASSERT_TRUE(game.Started());
  Player player(game);
  player.Sortie({0, 1, 2, 3}, MODE_EASY);
  ASSERT_FALSE(HasFatalFailure());
  const long battleStart = game.Frames();
  player.PlayBattle(true);

  Result* result = game.Current<Result>();
  ASSERT_NE(result, nullptr) << "the battle did not end in a victory";
  std::printf("victory after %ld frames of battle, %d hero turns (turn count %d)\n", game.Frames() - battleStart,
              player.heroTurns, result->Tarn);
  // The sides meet in the second turn; four slimes fall in a few more.
  EXPECT_LE(player.heroTurns, 6);

  // The figures count up one after another (turns, damage, heroes lost), then the grade shows.
  int lastPhase = result->Phase;
  bool counted[RESULT_WAIT] = {};
  ASSERT_TRUE(game.Until([&] {
    EXPECT_GE(result->Phase, lastPhase);
    lastPhase = result->Phase;
    if (result->Phase < RESULT_WAIT) counted[result->Phase] = true;
    return result->Phase == RESULT_WAIT;
  }, 5000));
  for (int phase : {RESULT_TURNS, RESULT_DAMAGE, RESULT_LOSS, RESULT_GRADE}) EXPECT_TRUE(counted[phase]) << phase;
  const int16_t rank = result->Rank;
  std::printf("turns %d, damage %d, heroes lost %d: grade %d\n", result->Tarn, result->Damage, result->Loss, rank);
  EXPECT_GE(rank, 1);
  EXPECT_LE(rank, 4);

  // The grade is in the score file, as the file keeps it: record 0 (forest, easy), the others untouched.
  SCORE table[kScoreRecords] = {};
  table[0].Clear = 1;
  table[0].Rank = rank;
  EXPECT_EQ(TempDataDir::Read(kScorePath), FormatScoreTable(table));
  std::string expected = "1," + std::to_string(rank) + ",\r\n";
  for (int i = 1; i < kScoreRecords; ++i) expected += "0,0,\r\n";
  EXPECT_EQ(TempDataDir::Read(kScorePath), expected);

  game.ClickAt(400, 300);
  ASSERT_TRUE(game.Until([&] { return game.Current<Starting>() != nullptr; }, 600));
  Starting* title = game.Current<Starting>();
  game.Frame();
  game.ClickAt(10, 10);  // skips the opening
  ASSERT_EQ(title->Screen, SCREEN_TITLE);
  game.ClickAt(kScorePage.x, kScorePage.y);
  ASSERT_EQ(title->MenuSel, MENU_SCORE_PAGE);
  device->quads.clear();
  game.Frame();
  EXPECT_EQ(ScoreCell(*device, *title, 0), rank);
  EXPECT_EQ(ScoreCell(*device, *title, 1), 5);  // no grade recorded
}

// The program's --battle: the scene chain wired as its entry wires it, the battle as the first scene. A
// victory there must reach the result screen, not end the program.
TEST_F(WholeGame, ABattleStartedDirectlyAndWonReachesTheResult) {
  HeadlessGame::Options options;
  options.battle = BattleShortcut{{1, 1, 1, 1}, MODE_EASY};
  HeadlessGame game(options);
  ASSERT_TRUE(game.Started());
  ASSERT_NE(game.Current<Battle>(), nullptr);
  EXPECT_EQ(game.Current<Battle>()->mode, MODE_EASY);
  Player player(game);
  player.PlayBattle(true);

  EXPECT_FALSE(game.Ended()) << "exit code " << game.ExitCode();
  Result* result = game.Current<Result>();
  ASSERT_NE(result, nullptr) << "the battle did not hand over to the result";
  EXPECT_GT(result->Tarn, 0);
}

TEST_F(WholeGame, HeroesThatOnlyEndTheirTurnsLoseAndTheGameGoesBackToTheTitle) {
  HeadlessGame game;
  ASSERT_TRUE(game.Started());
  Player player(game);
  player.Sortie({3}, MODE_HARD);
  ASSERT_FALSE(HasFatalFailure());
  const std::string scoreBefore = TempDataDir::Read(kScorePath);
  player.PlayBattle(false);
  ASSERT_NE(game.Current<Starting>(), nullptr);
  EXPECT_EQ(game.Current<Starting>()->Screen, SCREEN_OPENING);
  EXPECT_EQ(TempDataDir::Read(kScorePath), scoreBefore);
  std::printf("defeat after %d hero turns\n", player.heroTurns);
}

TEST_F(WholeGame, TheTurnMenuLeadsBackToTheTitle) {
  HeadlessGame game;
  ASSERT_TRUE(game.Started());
  Player player(game);
  player.leaveByTheTurnMenu = true;
  player.Sortie({0, 2}, MODE_NORMAL);
  ASSERT_FALSE(HasFatalFailure());
  player.PlayBattle(false);
  ASSERT_NE(game.Current<Starting>(), nullptr);
  EXPECT_EQ(player.heroTurns, 1);
  game.Frame();
  game.ClickAt(10, 10);
  EXPECT_EQ(game.Current<Starting>()->Screen, SCREEN_TITLE);
}

}  // namespace
