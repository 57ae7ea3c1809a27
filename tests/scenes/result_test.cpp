// The result scene on the null device in a private copy of DATA/: recording the grade, the failures of
// its two files, and the phases from the fade-in to the hand-over to a new title scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "scene_fixture.h"
#include "scenes/result.h"
#include "scenes/starting.h"
#include "tests/support/hostile_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_data.h"

namespace {

// Ends each line with end, CRLF by default: {"a", "b"} gives "a\r\nb\r\n".
std::string Lines(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string out;
  for (const auto& l : lines) out += l + end;
  return out;
}

// Nine records with no win and no grade.
const std::vector<std::string> kNoGrades(9, "0,0,");

class ResultScene : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Each test writes into its own fresh data folder.
    dir_ = std::make_unique<TempDataDir>();
  }
  void TearDown() override {
    // Once the program has ended nothing is released here; otherwise a result frees its resources
    // through End before the scene is deleted.
    if (App.lpScene && !App.EndFlag) {
      if (auto* r = dynamic_cast<Result*>(App.lpScene)) r->End();
      delete App.lpScene;  // a title scene that has not run yet holds nothing
    }
    dir_.reset();
    SceneTest::TearDown();
  }
  // Installs the scene so frames drive it; grading and recording already happen in the
  // constructor, so a test may check the file straight after.
  Result* Make(int16_t tarn, int damage, int16_t loss, int16_t mode) {
    auto* r = new Result(&App, tarn, damage, loss, STAGE_FOREST, mode);
    App.lpScene = r;
    return r;
  }
  std::unique_ptr<TempDataDir> dir_;
};

struct RecordCase {
  const char* label;
  std::string before;
  int16_t tarn;
  int damage;
  int16_t loss;
  int16_t mode;
  int16_t rank;
  std::string after;
};
// Gives the failure messages the case's label.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.label; }

class Recording : public ResultScene, public ::testing::WithParamInterface<RecordCase> {};

// References of the forest: easy 14 turns and 300 damage, normal 20 and 600.
TEST_P(Recording, OnlyAStrictlyBetterGradeReplacesTheRecord) {
  const RecordCase& c = GetParam();
  TempDataDir::Write("DATA/Score.data", c.before);
  // Mode 0 is easy, recorded in record 1; mode 1 is normal, in record 2.
  Result* r = Make(c.tarn, c.damage, c.loss, c.mode);
  EXPECT_EQ(r->Rank, c.rank) << c.label;
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data"), c.after) << c.label;
  // The temporary file used while writing must be gone.
  EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data.tmp"));
  // -1 means no quit was requested.
  EXPECT_EQ(PendingQuitCode(), -1);
}

// Taken by value, so the shared constants stay as they are.
std::vector<std::string> With(std::vector<std::string> lines, int k, const char* line) {
  lines[k] = line;
  return lines;
}

// A normal win of 33 turns and 600 damage with loss 2 grades 2 and fills record 2; an equal grade
// leaves the bytes as they were; grade 0 records nothing, yet a short LF file still comes back as
// nine CRLF lines.
INSTANTIATE_TEST_SUITE_P(
    Grades, Recording,
    ::testing::Values(
        RecordCase{"first normal win graded 2", Lines(kNoGrades), 33, 600, 2, 1, 2, Lines(With(kNoGrades, 1, "1,2,"))},
        RecordCase{"equal grade stays", Lines(With(kNoGrades, 0, "1,3,")), 14, 300, 2, 0, 3,
                   Lines(With(kNoGrades, 0, "1,3,"))},
        RecordCase{"better grade replaces", Lines(With(kNoGrades, 0, "1,3,")), 14, 300, 0, 0, 4,
                   Lines(With(kNoGrades, 0, "1,4,"))},
        RecordCase{"a first win graded 0 records nothing", Lines(kNoGrades), 100, 10000, 3, 0, 0, Lines(kNoGrades)},
        RecordCase{"a short file becomes nine lines", "1,1,\n", 100, 10000, 3, 0, 0,
                   Lines(With(kNoGrades, 0, "1,1,"))}));

// The battle hands its figures over to the result screen, which records the grade at once.
TEST_F(ResultScene, WonBattleHandsItsFiguresToTheResultScreen) {
  const BYTE heroes[4] = {1, 0, 1, 0};
  // The figures are set by hand; NEXT_RESULT makes the next frame replace the battle with a result
  // built from them.
  auto* battle = static_cast<Battle*>(StartBattleDirectly(&App, heroes, STAGE_FOREST, 1));
  App.lpScene = battle;
  battle->TarnCount = 33;
  battle->Damage = 600;
  battle->Loss = 2;
  battle->NextScene = NEXT_RESULT;
  Frame();
  auto* r = dynamic_cast<Result*>(App.lpScene);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Tarn, 33);
  EXPECT_EQ(r->Damage, 600);
  EXPECT_EQ(r->Loss, 2);
  EXPECT_EQ(r->Rank, 2);
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data"), Lines(With(kNoGrades, 1, "1,2,")));
}

TEST_F(ResultScene, LostBattleHandsOverToANewTitle) {
  const BYTE heroes[4] = {0, 1, 0, 0};
  auto* battle = static_cast<Battle*>(StartBattleDirectly(&App, heroes, STAGE_FOREST, 0));
  App.lpScene = battle;
  battle->NextScene = NEXT_TITLE;
  Frame();
  // A loss goes straight to a new title: the program does not end and the scores are not touched.
  auto* title = dynamic_cast<Starting*>(App.lpScene);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(App.EndFlag, 0);
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data"), Lines(kNoGrades));
}

struct UnreadableReferencesCase {
  const char* name;
  std::optional<SpecialFile> standIn;  // what is there in place of the file; nothing at all when empty
  const char* reason;
};
void PrintTo(const UnreadableReferencesCase& c, std::ostream* os) { *os << c.name; }

class UnreadableReferences : public ResultScene, public ::testing::WithParamInterface<UnreadableReferencesCase> {};

TEST_P(UnreadableReferences, EndTheProgramSayingWhyAndLeaveTheScoresAlone) {
  const UnreadableReferencesCase& c = GetParam();
  const std::string scores = Lines(With(kNoGrades, 0, "1,1,"), "\n");  // LF: a rewrite would show
  TempDataDir::Write("DATA/Score.data", scores);
  std::remove("DATA/Result.data");
  if (c.standIn) {
    ASSERT_TRUE(MakeSpecialFile(*c.standIn, "DATA/Result.data"));
  }
  LogCapture log;
  // Bounded because opening a named pipe for reading can wait for a writer.
  WithinSeconds(20, "the result scene", [&] { Make(14, 300, 0, 0); });
  // Quit code 1, score bytes untouched, and exactly one log line naming the file and the reason.
  EXPECT_EQ(PendingQuitCode(), 1);
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data"), scores);
  const std::string line = std::string("kaldo: reference values \"DATA/Result.data\": ") + c.reason;
  EXPECT_EQ(log.Lines(), std::vector<std::string>{line});
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableReferences,
    ::testing::Values(
        UnreadableReferencesCase{"Missing", std::nullopt, "cannot open: No such file or directory"},
        UnreadableReferencesCase{"NamedPipe", SpecialFile::Pipe, "not a regular file (a named pipe)"},
        UnreadableReferencesCase{"Folder", SpecialFile::Folder, "not a regular file (a folder)"}),
    [](const ::testing::TestParamInfo<UnreadableReferencesCase>& info) { return std::string(info.param.name); });

TEST_F(ResultScene, ReferencesMissingForTheDifficultyAreNotRecordedAgainst) {
  const std::string scores = Lines(kNoGrades, "\n");
  TempDataDir::Write("DATA/Score.data", scores);
  // A reference file with only an Easy block, so a mode 2 win has nothing to be graded against and
  // the scores stay as they were.
  TempDataDir::Write("DATA/Result.data", "\x90\x58\nEasy\n14,\n300,\n");
  Make(1, 0, 0, 2);
  EXPECT_EQ(PendingQuitCode(), -1);
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data"), scores);
}

TEST_F(ResultScene, MissingScoreFileEndsTheProgramAndIsNotCreated) {
  std::remove("DATA/Score.data");
  // A missing score file ends the program and is not created in its place.
  Make(14, 300, 0, 0);
  EXPECT_EQ(PendingQuitCode(), 1);
  EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data"));
  EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data.tmp"));
}

// ---- A score file that did not read whole ----

// A normal-difficulty win graded 2 (record 2) over a file holding grades in records 1, 4, 6 and 9.
const std::vector<std::string> kGrades = {"1,3,", "0,0,", "0,0,", "1,4,", "0,0,", "1,2,", "0,0,", "0,0,", "1,1,"};

struct UnreadCase {
  const char* label;
  std::string before;
  bool kept;          // the old bytes are kept beside the new file
  std::string after;  // the new file
};
void PrintTo(const UnreadCase& c, std::ostream* os) { *os << c.label; }

class UnreadGrades : public ResultScene, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadGrades, AVictoryNeverLosesTheOldBytes) {
  const UnreadCase& c = GetParam();
  TempDataDir::Write("DATA/Score.data", c.before);
  LogCapture log;
  // A normal win graded 2, recorded in record 2.
  Make(33, 600, 2, 1);
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data"), c.after) << c.label;
  EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data.tmp"));
  EXPECT_EQ(PendingQuitCode(), -1);
  if (c.kept) {
    // The old bytes are kept unchanged in the copy.
    EXPECT_EQ(TempDataDir::Read("DATA/Score.data.unread"), c.before) << c.label;
    ASSERT_EQ(log.Lines().size(), 1u) << c.label;
    // One log line naming both the score file and the copy.
    EXPECT_EQ(log.Count({"score file \"DATA/Score.data\": ", "; the old file is kept as \"DATA/Score.data.unread\""}),
              1u)
        << log.Lines()[0];
  } else {
    EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data.unread")) << c.label;
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
  }
}

// A record that did not read whole is written as none: its bytes are in the copy.
const std::vector<UnreadCase> kUnreadCases = {
    UnreadCase{"grades after a byte-order mark", "\xEF\xBB\xBF" + Lines(kGrades), false, Lines(With(kGrades, 1, "1,2,"))},
    UnreadCase{"grades with lf line ends", Lines(kGrades, "\n"), false, Lines(With(kGrades, 1, "1,2,"))},
    UnreadCase{"a damaged third record", Lines(With(kGrades, 2, "1;0,")), true,
               Lines({"1,3,", "1,2,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,"})},
    UnreadCase{"a grade that does not exist", Lines(With(kGrades, 4, "1,7,")), true, Lines(With(kGrades, 1, "1,2,"))},
    UnreadCase{"a grade of 32767", Lines(With(kGrades, 4, "1,32767,")), true, Lines(With(kGrades, 1, "1,2,"))},
    UnreadCase{"no grade and no record", Lines(With(kGrades, 4, "7,9,")), true, Lines(With(kGrades, 1, "1,2,"))},
    UnreadCase{"a grade past 16 bits", Lines(With(kGrades, 3, "1,65540,")), true,
               Lines(With(With(kGrades, 1, "1,2,"), 3, "0,0,"))},
    UnreadCase{"a grade of 2147483648", Lines(With(kGrades, 3, "1,2147483648,")), true,
               Lines(With(With(kGrades, 1, "1,2,"), 3, "0,0,"))},
    UnreadCase{"a Clear of 4294967297", Lines(With(kGrades, 3, "4294967297,4,")), true,
               Lines(With(With(kGrades, 1, "1,2,"), 3, "0,0,"))},
    UnreadCase{"cut after the fourth Clear", Lines(kGrades).substr(0, 20), true,
               Lines({"1,3,", "1,2,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,"})},
    UnreadCase{"a tenth record", Lines(kGrades) + "1,4,\r\n", true, Lines(With(kGrades, 1, "1,2,"))},
    UnreadCase{"an empty file", "", true, Lines(With(kNoGrades, 1, "1,2,"))}};

// A BOM or LF line ends still read whole, so nothing is kept. A record whose text does not parse
// ends the reading and every later record is written as none, while a value that parses but is out
// of range loses only its own record. Lines are 6 bytes, so 20 bytes hold three records and "1,";
// the cut fourth record and all after it are lost.
INSTANTIATE_TEST_SUITE_P(Files, UnreadGrades, ::testing::ValuesIn(kUnreadCases));

// Whatever a victory is given, the file it leaves reads whole and holds every grade that read before, and
// what it copies aside is copied once: the victories after it find nothing new to keep. (A file written
// back as it was read never read whole, and every victory kept one more copy until 999 stopped them all.)
TEST_F(ResultScene, AVictoryLeavesAFileThatReadsWholeAndKeepsAtMostOneCopy) {
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  for (const UnreadCase& c : kUnreadCases) files.emplace_back(c.label, c.before);
  // Files from the source tree's score corpus join the cases above.
  const std::filesystem::path corpus = std::filesystem::path(KALDO_SOURCE_DIR) / "tests/fixtures/fuzz/score";
  for (const auto& e : std::filesystem::directory_iterator(corpus))
    files.emplace_back(e.path().filename().string(), TempDataDir::Read(e.path().string()));
  ASSERT_GT(files.size(), kUnreadCases.size());
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    for (const auto& e : std::filesystem::directory_iterator("DATA"))
      if (e.path().filename().string().rfind("Score.data.", 0) == 0) std::filesystem::remove(e.path());
    TempDataDir::Write("DATA/Score.data", bytes);
    SCORE before[kScoreRecords];
    // The grades as read before any victory, to compare with each file left afterwards.
    ParseScoreTable(bytes, before);
    for (int victory = 0; victory < 3; ++victory) {
      // Ends and deletes the previous scene; at the start the pointer may be null, which delete
      // accepts.
      if (auto* r = dynamic_cast<Result*>(App.lpScene)) r->End();
      delete App.lpScene;
      App.lpScene = nullptr;
      Make(33, 600, 2, 1);  // a grade of 2 on normal (record 2)
      SCORE after[kScoreRecords];
      ScoreReadStatus status;
      ASSERT_TRUE(ReadScoreTable(kScorePath, after, &status));
      EXPECT_TRUE(status.whole) << "victory " << victory << ": " << status.reason;
      for (int k = 0; k < kScoreRecords; ++k) {
        // Only records that were won must survive, with a grade at least as high.
        if (before[k].Clear != 1) continue;
        EXPECT_EQ(after[k].Clear, 1) << "record " << k + 1;
        EXPECT_GE(after[k].Rank, before[k].Rank) << "record " << k + 1;
      }
      int copies = 0;
      for (const auto& e : std::filesystem::directory_iterator("DATA"))
        if (e.path().filename().string().rfind("Score.data.unread", 0) == 0) ++copies;
      EXPECT_LE(copies, 1) << "victory " << victory;
    }
    EXPECT_EQ(PendingQuitCode(), -1);
  }
}

// Earlier kept copies are never written over, and the new file, which reads whole, needs none at the next
// victory.
TEST_F(ResultScene, KeptCopiesTakeTheNextFreeName) {
  // With .unread and .unread-2 taken, the new copy goes to .unread-3.
  TempDataDir::Write("DATA/Score.data.unread", "first");
  TempDataDir::Write("DATA/Score.data.unread-2", "second");
  const std::string damaged = Lines(kGrades).substr(0, 20);
  TempDataDir::Write("DATA/Score.data", damaged);
  LogCapture log;
  Make(33, 600, 2, 1);
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data.unread"), "first");
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data.unread-2"), "second");
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data.unread-3"), damaged);
  EXPECT_EQ(log.Count({"kept as \"DATA/Score.data.unread-3\""}), 1u);

  const std::string repaired = TempDataDir::Read("DATA/Score.data");
  if (auto* r = dynamic_cast<Result*>(App.lpScene)) r->End();
  delete App.lpScene;
  App.lpScene = nullptr;
  Make(33, 600, 2, 1);
  // The repaired file reads whole: the second victory at the same grade leaves it byte for byte,
  // keeps no copy and logs nothing more.
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data"), repaired);
  EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data.unread-4"));
  EXPECT_EQ(log.Lines().size(), 1u);
}

// A score file the result scene cannot read ends the program as a missing one does, with one line that
// names the file and says what is in its place; nothing is written or moved.
class UnopenedScores : public ResultScene, public ::testing::WithParamInterface<UnopenedScoreFile> {};

TEST_P(UnopenedScores, EndTheProgramWithOneLineNamingTheFile) {
  const UnopenedScoreFile& c = GetParam();
  c.replace();
  LogCapture log;
  Make(14, 300, 0, 0);
  EXPECT_EQ(PendingQuitCode(), 1);
  ASSERT_EQ(log.Lines().size(), 1u) << c.label;
  EXPECT_EQ(log.Lines()[0], std::string("kaldo: score file \"DATA/Score.data\": ") + c.reason);
  EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data.tmp"));
  EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data.unread"));
}

INSTANTIATE_TEST_SUITE_P(Files, UnopenedScores, ::testing::ValuesIn(kUnopenedScoreFiles));

// Runs frames until the phase changes; returns how many it took (at most `limit`).
int FramesInPhase(SceneTest* t, Result* r, int limit, void (SceneTest::*frame)(bool, bool)) {
  // The phase is taken once at the start; a phase that never changes returns limit instead of
  // hanging.
  const int16_t phase = r->Phase;
  int n = 0;
  while (r->Phase == phase && n < limit) {
    (t->*frame)(false, false);
    ++n;
  }
  return n;
}

class ResultPhases : public ResultScene {
 protected:
  // 400 frames bound each phase.
  int Run(Result* r) { return FramesInPhase(this, r, 400, &ResultPhases::Frame); }
};

// 52 frames of fade-in; 3 turns count one per frame; the single loss takes one; the grade takes
// 51.
TEST_F(ResultPhases, EachPhaseTakesItsFramesThenAClickFadesOutToANewTitle) {
  Result* r = Make(3, 12, 1, 0);
  EXPECT_EQ(Run(r), 52);
  EXPECT_EQ(r->Phase, RESULT_TURNS);
  EXPECT_EQ(Run(r), 3);
  EXPECT_EQ(Run(r), 2);  // 11, then 22
  EXPECT_EQ(Run(r), 1);
  EXPECT_EQ(r->Phase, RESULT_GRADE);
  EXPECT_EQ(Run(r), 51);
  EXPECT_EQ(r->Phase, RESULT_WAIT);
  Frames(30);
  EXPECT_EQ(r->Phase, RESULT_WAIT);

  // A click is a pressed frame followed by a released one.
  Frame(true);
  Frame(false);
  EXPECT_EQ(r->Phase, RESULT_FADEOUT);
  EXPECT_EQ(r->Alpha, 0);
  Frame(true);
  Frame(false);  // clicks change nothing now
  EXPECT_EQ(r->Phase, RESULT_FADEOUT);
  EXPECT_EQ(r->Alpha, 10);
  // The fade-out adds 5 per frame: 10 + 48 × 5 = 250.
  Frames(48);
  EXPECT_EQ(App.lpScene, r);
  EXPECT_EQ(r->Alpha, 250);
  Frame();  // the 51st frame after the click: black, then the title
  auto* title = dynamic_cast<Starting*>(App.lpScene);
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->FrameProc == &Starting::OpeningInit);
}

TEST_F(ResultPhases, EmptyFiguresTakeOneFrameEach) {
  // The fade-in still takes its frames; each empty count then ends after one.
  Result* r = Make(0, 0, 0, 0);
  Run(r);
  EXPECT_EQ(Run(r), 1);
  EXPECT_EQ(Run(r), 1);
  EXPECT_EQ(Run(r), 1);
  EXPECT_EQ(r->Phase, RESULT_GRADE);
}

TEST_F(ResultPhases, ClickSkipsAPhaseKeepingCountAndAlpha) {
  Result* r = Make(20, 500, 1, 0);
  Frames(10);
  // The fade-in takes 5 off 255 each frame: 10 frames give 205, and the two click frames 195.
  EXPECT_EQ(r->Alpha, 205);
  Frame(true);
  Frame(false);
  EXPECT_EQ(r->Phase, RESULT_TURNS);
  EXPECT_EQ(r->Alpha, 195);
  Frames(5);
  EXPECT_EQ(r->Count, 5);
  // The count is kept across the skip: damage goes on from 7 and adds 11 a frame, 18 after one.
  Click();
  EXPECT_EQ(r->Phase, RESULT_DAMAGE);
  EXPECT_EQ(r->Count, 7);  // the damage count goes on from there
  Frame();
  EXPECT_EQ(r->Count, 18);
}

TEST_F(ResultPhases, PromptBlinksBetweenZeroAndTheTop) {
  // The alpha climbs by 10 to 250, holds one frame, then falls by 10.
  Result* r = Make(0, 0, 0, 0);
  while (r->Phase != RESULT_WAIT) Frame();
  std::vector<int> seen;
  for (int i = 0; i < 28; ++i) {
    Frame();
    seen.push_back(r->Alpha);
  }
  const std::vector<int> expected = {10,  20,  30,  40,  50,  60,  70,  80,  90,  100, 110, 120, 130, 140,
                                     150, 160, 170, 180, 190, 200, 210, 220, 230, 240, 250, 250, 240, 230};
  EXPECT_EQ(seen, expected);
}

TEST_F(ResultPhases, QuitReleasesAndEnds) {
  Make(3, 12, 1, 0);
  Frames(3);
  // The next frame sees the flag and ends the program.
  App.QuitFlag = 1;
  Frame();
  EXPECT_EQ(App.EndFlag, 1);
}

// ---- Drawing ----

struct FigureCase {
  int16_t tarn;
  int damage;
  int16_t loss;
  std::vector<std::pair<float, int>> turns, damages, losses;  // (x, digit) of each row
  int rank;
};
void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.tarn << "_" << c.damage << "_" << c.loss; }

class Figures : public ResultScene, public ::testing::WithParamInterface<FigureCase> {};

// Keeps the quads whose source rows are 250 to 300 drawn at row y; cells are 25 wide, so the digit
// is l / 25.
std::vector<std::pair<float, int>> DigitsAt(const RecordingDevice* d, const Texture* tex, float y) {
  std::vector<std::pair<float, int>> out;
  for (const auto& q : d->Of(tex)) {
    if (q.t == 250 && q.b == 300 && q.y == y) {
      EXPECT_EQ(q.r - q.l, 25);
      out.emplace_back(q.x, static_cast<int>(q.l / 25));
    }
  }
  return out;
}

// Figures are right-aligned in five 25-wide cells ending at x 650 (105 gives 600, 625, 650);
// values out of range are drawn at the nearest one the cells hold, -5 as 0 and 123456 as 99999.
TEST_P(Figures, FivePlacesWithoutLeadingZerosAndTheGradeGlyph) {
  const FigureCase& c = GetParam();
  RecordingDevice* d = UseRecordingDevice();
  Result* r = Make(c.tarn, c.damage, c.loss, 0);
  // In the wait phase one frame draws every row.
  r->Phase = RESULT_WAIT;
  Frame();
  EXPECT_EQ(DigitsAt(d, r->lpResultTex, 100.0f), c.turns);
  EXPECT_EQ(DigitsAt(d, r->lpResultTex, 200.0f), c.damages);
  EXPECT_EQ(DigitsAt(d, r->lpResultTex, 300.0f), c.losses);
  int glyphs = 0;
  for (const auto& q : d->Of(r->lpResultTex)) {
    // The grade glyph is the only quad with source top 300; glyphs are 50 wide, so grade n spans
    // 50n to 50n + 50.
    if (q.t != 300) continue;
    ++glyphs;
    EXPECT_EQ(q.x, 630.0f);
    EXPECT_EQ(q.y, 400.0f);
    EXPECT_EQ(q.l, 50 * c.rank);
    EXPECT_EQ(q.r, 50 * c.rank + 50);
  }
  EXPECT_EQ(glyphs, 1);
}

using D = std::vector<std::pair<float, int>>;
// References of the forest on easy: 14 turns, 300 damage.
INSTANTIATE_TEST_SUITE_P(
    Rows, Figures,
    ::testing::Values(FigureCase{7, 105, 0, D{{650, 7}}, D{{600, 1}, {625, 0}, {650, 5}}, D{{650, 0}}, 4},
                      FigureCase{0, 12, 3, D{{650, 0}}, D{{625, 1}, {650, 2}}, D{{650, 3}}, 3},
                      FigureCase{10000, 99999, 1, D{{550, 1}, {575, 0}, {600, 0}, {625, 0}, {650, 0}},
                                 D{{550, 9}, {575, 9}, {600, 9}, {625, 9}, {650, 9}}, D{{650, 1}}, 1},
                      // beyond what the cells can show: drawn at the nearest figure they can
                      FigureCase{-5, 123456, 12, D{{650, 0}}, D{{550, 9}, {575, 9}, {600, 9}, {625, 9}, {650, 9}},
                                 D{{625, 1}, {650, 2}}, 0}));

TEST_F(ResultScene, SeparatorsPromptAndFade) {
  RecordingDevice* d = UseRecordingDevice();
  Result* r = Make(3, 12, 1, 0);
  Frame();
  auto white = d->Of(r->lpWhiteTex);
  ASSERT_EQ(white.size(), 5u);  // four lines and the fade
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(white[i].x, 100.0f);
    EXPECT_EQ(white[i].y, 150.0f + 100.0f * i);
    EXPECT_EQ(white[i].w, 600.0f);
    EXPECT_EQ(white[i].h, 1.0f);
  }
  EXPECT_EQ(white[4].w, 800.0f);
  // The first frame of the fade-in is already one step of 5 below 255.
  EXPECT_EQ(white[4].color, D3DCOLOR_ARGB(250, 0, 0, 0));

  r->Phase = RESULT_WAIT;
  r->Alpha = 0;
  d->quads.clear();
  Frame();
  EXPECT_EQ(d->Of(r->lpWhiteTex).size(), 4u);  // no fade while waiting
  bool prompt = false;
  for (const auto& q : d->Of(r->lpResultTex)) {
    // The prompt's source top is 350 at (400, 500); its colour's alpha byte must match Alpha.
    if (q.t == 350 && q.x == 400.0f && q.y == 500.0f) prompt = (q.color >> 24) == static_cast<unsigned>(r->Alpha);
  }
  EXPECT_TRUE(prompt);
}

}  // namespace
