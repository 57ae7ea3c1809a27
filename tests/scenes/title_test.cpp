// The title scene on the null device: its frames, the opening, the menu's buttons and pages, the sortie
// settings and the hand-over to the battle.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "platform/audio/mci.h"
#include "platform/core/text.h"
#include "scene_fixture.h"
#include "scenes/starting.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_data.h"

namespace {

// Fixture over SceneTest that installs a Starting scene as App.lpScene and drives it with scripted
// mouse input and frames; TearDown ends and deletes whatever scene is still installed.
class Title : public SceneTest {
 protected:
  void TearDown() override {
    // A scene that ended the program has deleted itself; any other is still ours to release.
    if (App.lpScene && !App.EndFlag) {
      // By teardown the loading frame may already have replaced the title with a Battle, so each
      // kind is ended with its own call before deletion.
      if (auto* t = dynamic_cast<Starting*>(App.lpScene)) {
        t->OpeningEnd();
      } else if (auto* b = dynamic_cast<Battle*>(App.lpScene)) {
        b->GameEnd();
      }
      delete App.lpScene;
    }
    mciSendStringA("close back", nullptr, 0, nullptr);  // music a test left playing
    SceneTest::TearDown();
  }

  // Tests build their scene here so TearDown finds it in App.lpScene; a test that deletes a scene
  // itself must reset App.lpScene to null to keep TearDown from deleting it again.
  Starting* Start() {
    auto* s = new Starting(&App);
    App.lpScene = s;
    return s;
  }
  // Counts the occupied sound-effect slots in Sound.lpSE; tests compare the count before and after
  // an action to tell whether it started a sound, e.g. 0 before the logo sound and 1 just after
  // it.
  static int BusySlots(const Starting* s) {
    int n = 0;
    for (auto* slot : s->Sound.lpSE) n += slot != nullptr;
    return n;
  }
  // The loading frame, then a click that skips the opening.
  Starting* ToTitle() {
    Starting* s = Start();
    Frame();
    // The first click after the loading frame ends the opening at once.
    Click();
    EXPECT_EQ(s->Screen, SCREEN_TITLE);
    return s;
  }
  Starting* ToSettings() {
    Starting* s = ToTitle();
    // (400,325) lies inside the start button, which the Hover cases bound at x 325..475 and y
    // 300..350; the 52 frames after the click cover the move to the settings screen.
    ScriptedInput::Place(400, 325);
    Click();
    EXPECT_EQ(s->Screen, SCREEN_TO_SETTING);
    Frames(52);
    EXPECT_EQ(s->Screen, SCREEN_SETTING);
    return s;
  }
  void ClickAt(int x, int y) {
    ScriptedInput::Place(x, y);
    Click();
  }
};

TEST_F(Title, FirstFrameOnlyLoadsThenTheOpeningRunsIntoTheTitle) {
  Starting* s = Start();
  Frame();
  // The loading frame creates the textures but presents nothing, so the count stays 0; each later
  // Frame presents once, which is why update 299 leaves a count of 299.
  EXPECT_EQ(lpD3DDevice->FrameCount(), 0u);
  EXPECT_TRUE(s->FrameProc == &Starting::OpeningDrawFrame);
  for (auto* tex : {s->lpLogoTex, s->lpSelectTex, s->lpTitleTex, s->lpBackTex, s->lpWhiteTex, s->lpStaffTex,
                    s->lpSettingTex, s->lpFaceTex, s->lpLoadTex, s->lpResultTex}) {
    EXPECT_NE(tex, nullptr);
  }
  EXPECT_EQ(s->Screen, SCREEN_OPENING);

  // Counted from the first update after the loading frame: after 147 updates the first logo piece
  // rests at (364, 282) and no slot is busy yet.
  Frames(147);  // the three pieces and the ball are in place
  EXPECT_EQ(s->OpeningStep, 3);
  EXPECT_FLOAT_EQ(s->LogoPos[0].x, 364.0f);
  EXPECT_FLOAT_EQ(s->LogoPos[0].y, 282.0f);
  EXPECT_EQ(BusySlots(s), 0);
  Frame();  // update 148: the logo sound
  EXPECT_EQ(s->OpeningStep, 4);
  EXPECT_EQ(BusySlots(s), 1);

  // 148 + 150 = 298 updates leave the opening still running; the 299th switches to the title.
  Frames(150);
  EXPECT_EQ(s->Screen, SCREEN_OPENING);
  Frame();  // update 299
  EXPECT_EQ(s->Screen, SCREEN_TITLE);
  EXPECT_EQ(s->Alpha, 51);
  EXPECT_EQ(lpD3DDevice->FrameCount(), 299u);
  // The cursor was centred on the start button: it blinks from the bright side of 51.
  Frame();
  EXPECT_EQ(s->MenuSel, MENU_START);
  // One frame on, Alpha has risen by 5, from 51 to 56.
  EXPECT_EQ(s->Alpha, 56);
}

// The program opening with the title starts decoding its pictures before its window exists; the title then
// loads exactly the textures it loads without that head start. A program opening with a battle prepares
// nothing of the title's.
TEST_F(Title, PicturesDecodedBeforeTheWindowLoadTheSameTextures) {
  // A BattleShortcut scene set turns prepareFirst off, while the default Scenes keeps it on, so
  // only the title gets the early decode.
  BattleShortcut shortcut;
  EXPECT_FALSE(GameScenes(&shortcut).prepareFirst);
  ASSERT_TRUE(Scenes.prepareFirst);

  // Runs one loading frame with or without PrepareFirstScene, copies Width*Height texels of each
  // texture, then ends and deletes the scene and clears App.lpScene itself so TearDown has nothing
  // left to delete.
  auto firstFrameTextures = [this](bool prepared) {
    if (prepared) PrepareFirstScene();
    Starting* s = Start();
    Frame();
    std::vector<std::vector<uint32_t>> texels;
    for (Texture* tex : {s->lpLogoTex, s->lpSelectTex, s->lpTitleTex, s->lpBackTex, s->lpWhiteTex, s->lpStaffTex,
                         s->lpSettingTex, s->lpFaceTex, s->lpLoadTex, s->lpResultTex}) {
      EXPECT_NE(tex, nullptr);
      if (tex) texels.emplace_back(tex->Texels(), tex->Texels() + size_t(tex->Width()) * tex->Height());
    }
    s->OpeningEnd();
    delete s;
    App.lpScene = nullptr;
    return texels;
  };
  const auto plain = firstFrameTextures(false);
  const auto prepared = firstFrameTextures(true);
  ASSERT_EQ(plain.size(), 10u);
  // Both lists hold the ten textures in the same fixed order, so index i names the same picture in
  // each run.
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_TRUE(prepared[i] == plain[i]) << "picture " << i;
}

TEST_F(Title, ClickDuringTheOpeningShowsTheTitleOnTheReleaseWithoutTheLogoSound) {
  Starting* s = Start();
  Frame();
  Frames(10);
  // A press during the opening leaves it running; only the release switches to the title, and over
  // the 200 frames that follow no slot becomes busy, so the logo sound never starts.
  Frame(true);
  EXPECT_EQ(s->Screen, SCREEN_OPENING);
  Frame(false);
  EXPECT_EQ(s->Screen, SCREEN_TITLE);
  EXPECT_EQ(s->Alpha, 51);
  Frames(200);
  EXPECT_EQ(BusySlots(s), 0);
}

TEST_F(Title, ButtonHeldWhenTheSceneStartsCountsOnItsRelease) {
  Starting* s = Start();
  // The second pressed frame is the first the scene reads, so the release on the third still
  // counts as a click.
  Frame(true);  // the loading frame does not look at the button
  Frame(true);
  Frame(false);
  EXPECT_EQ(s->Screen, SCREEN_TITLE);
}

// One cursor position and the MenuSel value expected there; PrintTo names each generated case
// "x_y".
struct HoverCase {
  int x, y;
  int menu;
};
void PrintTo(const HoverCase& c, std::ostream* os) { *os << c.x << "_" << c.y; }

class Hover : public Title, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(Hover, ButtonRectanglesIncludeTheirEdges) {
  const HoverCase& c = GetParam();
  Starting* s = ToTitle();
  ScriptedInput::Place(c.x, c.y);
  Frame();
  EXPECT_EQ(s->MenuSel, c.menu) << c.x << "," << c.y;
  // With no button hovered, Alpha reads 250 after the frame.
  if (c.menu == MENU_NONE) {
    EXPECT_EQ(s->Alpha, 250);
  }
}

// Points on and just outside each edge: start spans x 325..475 and y 300..350, both ends included;
// y 351 and 374 fall in the gap above exit, which starts at 375; staff starts at 450 and score at
// 525 with its bottom edge at 575; 576 and 299 hit nothing.
INSTANTIATE_TEST_SUITE_P(Edges, Hover,
                         ::testing::Values(HoverCase{325, 300, MENU_START}, HoverCase{475, 350, MENU_START},
                                           HoverCase{476, 300, MENU_NONE}, HoverCase{324, 300, MENU_NONE},
                                           HoverCase{400, 351, MENU_NONE}, HoverCase{400, 374, MENU_NONE},
                                           HoverCase{400, 375, MENU_EXIT}, HoverCase{325, 425, MENU_EXIT},
                                           HoverCase{475, 450, MENU_STAFF}, HoverCase{400, 500, MENU_STAFF},
                                           HoverCase{400, 525, MENU_SCORE}, HoverCase{475, 575, MENU_SCORE},
                                           HoverCase{400, 576, MENU_NONE}, HoverCase{400, 299, MENU_NONE}));

TEST_F(Title, ExitButtonEndsTheProgramAfterThatFrame) {
  ToTitle();
  ScriptedInput::Place(400, 400);
  // Exit acts on the release: the pressed frame leaves QuitFlag at 0, and the release frame still
  // presents once before setting both flags, so TearDown skips deleting the scene.
  Frame(true);
  EXPECT_EQ(App.QuitFlag, 0);
  const unsigned before = lpD3DDevice->FrameCount();
  Frame(false);
  EXPECT_EQ(App.QuitFlag, 1);
  EXPECT_EQ(App.EndFlag, 1);
  EXPECT_EQ(lpD3DDevice->FrameCount(), before + 1);  // presented, then ended
}

TEST_F(Title, PagesOpenOnTheirButtonAndCloseOnEitherClick) {
  Starting* s = ToTitle();
  const int busy = BusySlots(s);
  // (400,475) opens the staff page and starts exactly one sound.
  ClickAt(400, 475);
  EXPECT_EQ(s->MenuSel, MENU_STAFF_PAGE);
  EXPECT_EQ(BusySlots(s), busy + 1);
  ClickAt(10, 10);  // anywhere closes it
  EXPECT_EQ(s->MenuSel, MENU_STAFF);
  ClickAt(400, 550);
  EXPECT_EQ(s->MenuSel, MENU_SCORE_PAGE);
  ScriptedInput::Place(10, 10);
  // The second argument is the right button: a right click closes the score page too, leaving
  // MenuSel at MENU_STAFF, and the next frame with the cursor at (10,10) clears it to MENU_NONE.
  Frame(false, true);
  Frame(false, false);
  EXPECT_EQ(s->MenuSel, MENU_STAFF);
  Frame();
  EXPECT_EQ(s->MenuSel, MENU_NONE);
  // Nothing hovered: a click does nothing and is silent; a right click on the menu does nothing.
  const int before = BusySlots(s);
  Click();
  Frame(false, true);
  Frame(false, false);
  EXPECT_EQ(s->MenuSel, MENU_NONE);
  EXPECT_EQ(s->Screen, SCREEN_TITLE);
  // Sounds started earlier may end during these frames, so the count may drop but must not rise.
  EXPECT_LE(BusySlots(s), before);
}

// The title music is open from the title's entry and closed by the start button.
TEST_F(Title, TitleMusicPlaysFromTheTitleUntilTheStartButton) {
  // "seek back to start" works as a probe: it returns MCI_OK only while the alias "back" is open.
  Starting* s = Start();
  Frame();
  EXPECT_NE(mciSendStringA("seek back to start", nullptr, 0, nullptr), MCI_OK);
  Click();
  ASSERT_EQ(s->Screen, SCREEN_TITLE);
  EXPECT_EQ(mciSendStringA("seek back to start", nullptr, 0, nullptr), MCI_OK);
  ClickAt(400, 325);
  ASSERT_EQ(s->Screen, SCREEN_TO_SETTING);
  EXPECT_NE(mciSendStringA("seek back to start", nullptr, 0, nullptr), MCI_OK);
}

TEST_F(Title, EmblemAngleWrapsAfter360) {
  Starting* s = ToTitle();
  // Angle rises by 1 per frame and shows 360 for one frame before wrapping to 0.
  s->Angle = 359;
  Frame();
  EXPECT_EQ(s->Angle, 360);
  Frame();
  EXPECT_EQ(s->Angle, 0);
}

TEST_F(Title, MissingScoreFileShowsTheMessageAndEndsWithAFailure) {
  TempDataDir dir;
  // Inside TempDataDir's scratch DATA directory, the removed score file makes the loading frame
  // fail: the scene deletes itself, presents nothing, leaves quit code 1 and does not recreate the
  // file.
  std::remove("DATA/Score.data");
  Start();
  ::testing::internal::CaptureStderr();
  Frame();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(SjisToUtf8("ERROR: 必要なファイルが見つかりません。ゲームは終了します")), std::string::npos) << err;
  EXPECT_EQ(App.lpScene, nullptr);
  EXPECT_EQ(lpD3DDevice->FrameCount(), 0u);
  EXPECT_EQ(PendingQuitCode(), 1);
  EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data"));
}

// Each parameter from kUnopenedScoreFiles puts something else where the score file belongs through
// replace(), and names it with a label and the reason the log line must give.
class TitleUnopenedScores : public Title, public ::testing::WithParamInterface<UnopenedScoreFile> {};

// Whatever stands in the score file's place, the title ends the program as for a missing file, and one
// line names the file and says what is there.
TEST_P(TitleUnopenedScores, EndTheProgramWithOneLineNamingTheFile) {
  const UnopenedScoreFile& c = GetParam();
  TempDataDir dir;
  c.replace();
  LogCapture log;
  Start();
  Frame();
  EXPECT_EQ(App.lpScene, nullptr);
  EXPECT_EQ(PendingQuitCode(), 1);
  // Exactly one logged line may mention the quoted file name, and that line must carry the case's
  // reason.
  EXPECT_EQ(log.Count({"\"DATA/Score.data\""}), 1u);
  EXPECT_EQ(log.Count({std::string("kaldo: score file \"DATA/Score.data\": ") + c.reason}), 1u) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Files, TitleUnopenedScores, ::testing::ValuesIn(kUnopenedScoreFiles));

// The score page shows what was read; a file that did not read whole says so once, however often the
// title is shown, and a byte-order mark is no damage.
TEST_F(Title, ScoreFileThatDidNotReadWholeSaysSoOnce) {
  // The first content begins with a byte-order mark and ends with spaces and a run of zero fields
  // after three records; it still yields glyphs 3 and 4 and logs nothing.
  TempDataDir dir;
  LogCapture log;
  TempDataDir::Write("DATA/Score.data",
                     "\xEF\xBB\xBF" "1,3,\r\n1,2,\r\n1,4,\r\n" + std::string(36, ' ') + "0,0,0,0,0,0,0,0,0,0,0,0,");
  Starting* s = Start();
  Frame();
  EXPECT_EQ(ScoreGlyph(s->Score[0]), 3);
  EXPECT_EQ(ScoreGlyph(s->Score[2]), 4);
  EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
  s->OpeningEnd();
  delete s;

  // The third record uses ';' where ',' separates fields, so record 3 cannot be read; record 2
  // still gives glyph 2 on both loads, yet only one line is logged.
  TempDataDir::Write("DATA/Score.data", "1,3,\r\n1,2,\r\n1;4,\r\n");
  for (int i = 0; i < 2; ++i) {
    s = Start();
    Frame();
    EXPECT_EQ(ScoreGlyph(s->Score[1]), 2);
    s->OpeningEnd();
    delete s;
  }
  // App.lpScene still points at the last deleted scene; clearing it keeps TearDown from deleting
  // it a second time.
  App.lpScene = nullptr;
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], "kaldo: score file \"DATA/Score.data\": record 3 cannot be read");
}

TEST_F(Title, ScorePageShowsTheRecordsJustRead) {
  TempDataDir dir;
  // Records 1,3 / 2,4 / 1,9 give glyphs 3, 5 and 5, and the fourth entry, with no record behind
  // it, keeps Clear at 0.
  TempDataDir::Write("DATA/Score.data", "1,3,\r\n2,4,\r\n1,9,\r\n");
  Starting* s = Start();
  Frame();
  EXPECT_EQ(ScoreGlyph(s->Score[0]), 3);
  EXPECT_EQ(ScoreGlyph(s->Score[1]), 5);
  EXPECT_EQ(ScoreGlyph(s->Score[2]), 5);
  EXPECT_EQ(s->Score[3].Clear, 0);
}

// ---- Sortie settings ----

TEST_F(Title, SettingsOpenWithTheirFadeAndNothingChosen) {
  // ToSettings has already run the 52 transition frames; Count then falls from 255 to 0 within 26
  // more frames.
  Starting* s = ToSettings();
  EXPECT_EQ(s->Alpha, 10);
  EXPECT_EQ(s->Count, 255);
  for (signed char c : s->charaS) EXPECT_EQ(c, 0);
  EXPECT_EQ(s->mode, MODE_EASY);
  Frames(26);
  EXPECT_EQ(s->Count, 0);
}

TEST_F(Title, StartNeedsAtLeastOneHero) {
  Starting* s = ToSettings();
  // With no hero chosen, the start row reports SET_START_REFUSED, and a click there neither leaves
  // the screen nor starts a sound.
  ScriptedInput::Place(400, 560);
  Frame();
  EXPECT_EQ(s->SetSel, SET_START_REFUSED);
  Frames(60);  // let the start button's sound end
  const int busy = BusySlots(s);
  Click();
  EXPECT_EQ(s->Screen, SCREEN_SETTING);
  EXPECT_EQ(BusySlots(s), busy);

  // (600,120) falls in hero 3's box; once a hero is chosen the same row reports SET_START, and a
  // click moves on to SCREEN_TO_LOAD.
  ClickAt(600, 120);  // hero 3
  EXPECT_EQ(s->charaS[3], 1);
  ScriptedInput::Place(400, 590);
  Frame();
  EXPECT_EQ(s->SetSel, SET_START);
  Click();
  EXPECT_EQ(s->Screen, SCREEN_TO_LOAD);
}

// A click position and the hero whose box it hits.
struct BoxCase {
  int x, y;
  int hero;  // -1: no box
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.x << "_" << c.y; }

class NameBox : public Title, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(NameBox, ClickTogglesTheHeroUnderTheCursor) {
  const BoxCase& c = GetParam();
  Starting* s = ToSettings();
  ClickAt(c.x, c.y);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s->charaS[i], i == c.hero ? 1 : 0) << c.x << "," << c.y;
  // CharaSel follows the clicked hero and stays 0 when the click misses every box; the second
  // click on the same spot clears its flag again.
  EXPECT_EQ(s->CharaSel, c.hero < 0 ? 0 : c.hero);
  ClickAt(c.x, c.y);
  for (signed char f : s->charaS) EXPECT_EQ(f, 0);
}

// Boxes span y 100..150 with both edges included (99 and 160 miss); hero 0 covers x 50..200, hero
// 1 220..370, hero 3 560..710, hero 2 is hit at 540, and 210 and 711 fall between or beyond the
// boxes.
INSTANTIATE_TEST_SUITE_P(Edges, NameBox,
                         ::testing::Values(BoxCase{50, 100, 0}, BoxCase{200, 150, 0}, BoxCase{210, 120, -1},
                                           BoxCase{220, 100, 1}, BoxCase{370, 150, 1}, BoxCase{540, 125, 2},
                                           BoxCase{560, 150, 3}, BoxCase{710, 100, 3}, BoxCase{711, 120, -1},
                                           BoxCase{100, 160, -1}, BoxCase{100, 99, -1}));

TEST_F(Title, RowsAndTheDifficultyCycle) {
  Starting* s = ToSettings();
  // Row bands by y: hero 50..429, stage 430..479, mode 480..529, start 530..590, nothing at 49 or
  // 591.
  const struct {
    int y;
    int row;
  } rows[] = {{49, SET_NONE}, {50, SET_HERO}, {429, SET_HERO}, {430, SET_STAGE}, {479, SET_STAGE},
              {480, SET_MODE}, {529, SET_MODE}, {530, SET_START_REFUSED}, {590, SET_START_REFUSED},
              {591, SET_NONE}};
  for (const auto& r : rows) {
    ScriptedInput::Place(300, r.y);
    Frame();
    EXPECT_EQ(s->SetSel, r.row) << "y " << r.y;
  }
  ClickAt(300, 450);  // the stage row changes nothing
  EXPECT_EQ(s->stage, STAGE_FOREST);
  // Each click on the mode row steps easy, normal, hard and back to easy.
  const int expected[] = {MODE_NORMAL, MODE_HARD, MODE_EASY, MODE_NORMAL};
  for (int m : expected) {
    ClickAt(300, 500);
    EXPECT_EQ(s->mode, m);
  }
}

TEST_F(Title, LoadingFrameBuildsTheBattleWithTheChosenHeroesAndDifficulty) {
  Starting* s = ToSettings();
  // Hero 2 alone, then two mode clicks (easy to normal to hard), then the start row at y 560.
  ClickAt(450, 125);  // hero 2 only
  ClickAt(300, 500);
  ClickAt(300, 500);  // hard
  ClickAt(300, 560);
  ASSERT_EQ(s->Screen, SCREEN_TO_LOAD);
  int frames = 0;
  // The 60-frame cap turns a fade that never reaches LoadDraw into a failed bound below instead of
  // an endless loop.
  while (!(s->FrameProc == &Starting::LoadDraw) && frames < 60) {
    Frame();
    ++frames;
  }
  EXPECT_GE(frames, 51);
  EXPECT_LE(frames, 52);
  EXPECT_EQ(s->Alpha, 255);
  const unsigned before = lpD3DDevice->FrameCount();

  // That one frame presents the loading picture and replaces App.lpScene with a Battle carrying
  // the chosen mode and stage.
  Frame();  // the loading picture, then the battle
  EXPECT_EQ(lpD3DDevice->FrameCount(), before + 1);
  auto* battle = dynamic_cast<Battle*>(App.lpScene);
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(battle->mode, MODE_HARD);
  EXPECT_EQ(battle->stage, STAGE_FOREST);
  ASSERT_GT(battle->CharNum, 0);
  // The first character entry carries the name checked for the chosen hero, and the second entry
  // does not carry the other name checked.
  EXPECT_STREQ(battle->lpCharData[0].Name, "エルミナ");
  EXPECT_NE(std::strcmp(battle->lpCharData[1].Name, "ガルデン"), 0);
}

// ---- Drawing ----

TEST_F(Title, ScorePageShowsOnlyGradesThatExist) {
  // Only lpResultTex quads with source top 300 drawn at x 550 count as grade cells; each sits 50
  // below the one before from y 100, is 50 wide, and the three records give left edges 150, 250
  // and 250.
  TempDataDir dir;
  TempDataDir::Write("DATA/Score.data", "1,3,\r\n1,9,\r\n2,2,\r\n");
  RecordingDevice* d = UseRecordingDevice();
  Starting* s = ToTitle();
  ClickAt(400, 550);
  ASSERT_EQ(s->MenuSel, MENU_SCORE_PAGE);
  // Clearing the recorded quads first keeps only what this one frame draws.
  d->quads.clear();
  Frame();
  std::vector<long> cells;
  for (const auto& q : d->Of(s->lpResultTex)) {
    if (q.t == 300 && q.x == 550.0f) {
      EXPECT_EQ(q.y, 100.0f + 50.0f * cells.size());
      EXPECT_EQ(q.r - q.l, 50);
      cells.push_back(q.l);
    }
  }
  EXPECT_EQ(cells, (std::vector<long>{150, 250, 250}));
}

TEST_F(Title, HoveredButtonBlinksRedUnderItsHighlight) {
  RecordingDevice* d = UseRecordingDevice();
  Starting* s = ToTitle();
  ScriptedInput::Place(400, 400);
  Frame();
  ASSERT_EQ(s->MenuSel, MENU_EXIT);
  d->quads.clear();
  Frame();
  int highlights = 0;
  // Exactly one highlight from source (600,200) is drawn at the exit button's corner (325,375) at
  // alpha 100.
  for (const auto& q : d->Of(s->lpTitleTex)) {
    if (q.l == 600 && q.t == 200) {
      ++highlights;
      EXPECT_EQ(q.x, 325.0f);
      EXPECT_EQ(q.y, 375.0f);
      EXPECT_EQ(q.color, D3DCOLOR_ARGB(100, 255, 255, 255));
    }
  }
  EXPECT_EQ(highlights, 1);
  auto labels = d->Of(s->lpSelectTex);
  ASSERT_EQ(labels.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(labels[i].y, 300.0f + 75.0f * i);
    EXPECT_EQ(labels[i].t, 50 * i);
    // Label i is compared with MENU_EXIT, so the menu value also serves as the button's index from
    // the top; the hovered label is red at the blink Alpha, the others solid blue.
    EXPECT_EQ(labels[i].color, i == MENU_EXIT ? D3DCOLOR_ARGB(s->Alpha, 255, 0, 0) : D3DCOLOR_ARGB(255, 0, 0, 255));
  }
}

TEST_F(Title, StartButtonIsDimUntilAHeroIsChosen) {
  RecordingDevice* d = UseRecordingDevice();
  Starting* s = ToSettings();
  // Finds the start button's quad (source 200,200 at 45,530) in one frame's drawing and returns
  // its colour, or 0, which matches neither expectation, when it is absent.
  auto startButton = [&]() {
    d->quads.clear();
    Frame();
    for (const auto& q : d->Of(s->lpSettingTex)) {
      if (q.l == 200 && q.t == 200 && q.x == 45.0f && q.y == 530.0f) return q.color;
    }
    return D3DCOLOR(0);
  };
  EXPECT_EQ(startButton(), D3DCOLOR_ARGB(100, 255, 255, 255));
  ClickAt(100, 120);
  EXPECT_EQ(startButton(), D3DCOLOR_ARGB(255, 255, 255, 255));
}

}  // namespace
