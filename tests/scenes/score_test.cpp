// The score file in both directions, the reference values and the grading.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "scenes/score_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_data.h"

namespace {

// Ends each given line with CR LF, so {"1,4,"} becomes "1,4,\r\n"; the count of lines is whatever
// the caller passes.
std::string NineLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Nine "0,0," lines of six bytes each, 54 bytes in all; the shipped default table is compared
// against this byte for byte.
const std::string kEmptyFile = NineLines({"0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,"});

// ---- Grading ----

struct FigureCase {
  int reference;
  int value;
  // The grade GradeFigure is expected to return for this value against this reference, from 0 to
  // 4.
  int grade;
};
// Gives each case a readable name in the test output, such as "ref10_value13".
void PrintTo(const FigureCase& c, std::ostream* os) { *os << "ref" << c.reference << "_value" << c.value; }

class GradeFigureTable : public ::testing::TestWithParam<FigureCase> {};

// The step is a fifth of the reference, dropped to a whole number: for reference 10 the step is 2,
// so 11 and 12 grade 3, 13 and 14 grade 2, 15 and 16 grade 1, and 17 or more grade 0.
TEST_P(GradeFigureTable, FourWithinTheReferenceThenOneLessPerFifth) {
  const FigureCase& c = GetParam();
  EXPECT_EQ(GradeFigure(c.value, c.reference), c.grade) << "reference " << c.reference << " value " << c.value;
}

// Reference 20 has a step of 4, so 21 to 24 grade 3 and 33 is the first 0. For 2000000000 the step
// is 400000000 and the first threshold, 2400000000, is past the int range, yet 2147483647 still
// grades 3.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, GradeFigureTable,
    ::testing::Values(FigureCase{10, 0, 4}, FigureCase{10, 10, 4}, FigureCase{10, 11, 3}, FigureCase{10, 12, 3},
                      FigureCase{10, 13, 2}, FigureCase{10, 14, 2}, FigureCase{10, 15, 1}, FigureCase{10, 16, 1},
                      FigureCase{10, 17, 0}, FigureCase{10, 1000, 0},
                      // a step of zero: only the reference itself holds
                      FigureCase{4, 4, 4}, FigureCase{4, 5, 0},
                      FigureCase{7, 7, 4}, FigureCase{7, 8, 3}, FigureCase{7, 9, 2}, FigureCase{7, 10, 1},
                      FigureCase{7, 11, 0},
                      FigureCase{20, 20, 4}, FigureCase{20, 21, 3}, FigureCase{20, 24, 3}, FigureCase{20, 25, 2},
                      FigureCase{20, 32, 1}, FigureCase{20, 33, 0},
                      // no reference: only nothing at all is within it
                      FigureCase{0, 0, 4}, FigureCase{0, 1, 0},
                      // the thresholds of a huge reference do not wrap round
                      FigureCase{2000000000, 2147483647, 3}));

struct BattleCase {
  int tarn, damage, loss;
  // The rank GradeBattle is expected to give for these turns, damage and losses.
  int16_t rank;
};
// Names the case by its three inputs, such as "10_100_1".
void PrintTo(const BattleCase& c, std::ostream* os) { *os << c.tarn << "_" << c.damage << "_" << c.loss; }

class GradeBattleTable : public ::testing::TestWithParam<BattleCase> {};

// References 10 turns and 100 damage: turn grades 4 (10), 2 (13), 0 (17); damage grades 4 (100), 3 (120),
// 0 (200); losses grade 4 - losses.
TEST_P(GradeBattleTable, MeanOfTheThreeGradesRemainderDropped) {
  const BattleCase& c = GetParam();
  // The expected ranks show the mean of the turn, damage and loss grades, remainder dropped: 17
  // turns, 200 damage and no losses give 0 + 0 + 4 = 4, and 4 / 3 = 1.
  EXPECT_EQ(GradeBattle(c.tarn, c.damage, c.loss, 10, 100), c.rank);
}

// The last case's nine losses would give 4 - 9 = -5 as a loss grade; the rank still comes out as
// 0, not negative.
INSTANTIATE_TEST_SUITE_P(Grades, GradeBattleTable,
                         ::testing::Values(BattleCase{10, 100, 1, 3},   // 4, 4, 3
                                           BattleCase{17, 200, 0, 1},   // 0, 0, 4
                                           BattleCase{13, 120, 0, 3},   // 2, 3, 4
                                           BattleCase{10, 100, 0, 4},   // 4, 4, 4
                                           BattleCase{17, 200, 3, 0},   // 0, 0, 1
                                           BattleCase{17, 200, 9, 0})); // no grade below 0

// ---- Reading ----

struct ParseCase {
  const char* label;
  std::string bytes;
  // The expected Clear and Rank of each of the nine records, in order, read or not.
  std::vector<std::pair<int16_t, int16_t>> records;  // all nine
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.label; }

class ParseScore : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseScore, NineRecordsAndNothingElse) {
  const ParseCase& c = GetParam();
  SCORE table[kScoreRecords];
  // The fill makes every field read 0x5A5A, so an expected 0 is only met if the parser writes a
  // record it could not read.
  std::memset(table, 0x5A, sizeof table);  // every record is written, read or not
  ParseScoreTable(c.bytes, table);
  for (int k = 0; k < kScoreRecords; ++k) {
    EXPECT_EQ(table[k].Clear, c.records[k].first) << c.label << " record " << k;
    EXPECT_EQ(table[k].Rank, c.records[k].second) << c.label << " record " << k;
  }
}

using R = std::vector<std::pair<int16_t, int16_t>>;
// Blank space, blank lines and several records on one line are all accepted. After the first
// record that cannot be read, every later record stays 0 even if it is well formed. A record whose
// numbers are no grade is zeroed but still takes its place, so "1,2," lands in record 5. 65539 and
// 4294967297 are rejected, although cut to 16 or 32 bits they would read as 3 and 1.
INSTANTIATE_TEST_SUITE_P(
    Files, ParseScore,
    ::testing::Values(
        ParseCase{"crlf", NineLines({"1,4,", "1,2,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "1,1,"}),
                  R{{1, 4}, {1, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}}},
        ParseCase{"lf and spaces", "1,3,\n 1,2,\n\n0,0,  1,1,\n0,0,0,0,0,0,0,0,1,4,",
                  R{{1, 3}, {1, 2}, {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 4}}},
        ParseCase{"short file", "1,3,\r\n1,2,\r\n", R{{1, 3}, {1, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        ParseCase{"empty file", "", R(9, {0, 0})},
        ParseCase{"a bad number stops the reading", "1,3,\r\nx,2,\r\n1,4,\r\n",
                  R{{1, 3}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        ParseCase{"a Clear cut from its Rank is no grade", "1,3,\r\n1 ,2,\r\n",
                  R{{1, 3}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        ParseCase{"a file cut after a Clear", "1,3,\r\n1,", R{{1, 3}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        ParseCase{"numbers that are no grade give none, and the reading goes on",
                  "70000,-1,\r\n1,32767,\r\n7,9,\r\n1,65539,\r\n1,2,\r\n",
                  R{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        ParseCase{"numbers beyond 32 bits are checked before they are narrowed",
                  "4294967297,3,\r\n1,2147483648,\r\n-4294967295,1,\r\n1,4,\r\n",
                  R{{0, 0}, {0, 0}, {0, 0}, {1, 4}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        ParseCase{"a tenth record is not read", NineLines({"1,1,", "1,1,", "1,1,", "1,1,", "1,1,", "1,1,", "1,1,", "1,1,", "1,1,"}) + "9,9,\r\n",
                  R(9, {1, 1})}));

TEST(ScoreFile, MissingFileLeavesTheTableAlone) {
  TempDataDir dir;
  std::remove("DATA/Score.data");
  SCORE table[kScoreRecords];
  for (auto& s : table) s = SCORE{7, 7};
  // A file that cannot be opened gives false, and the table keeps what it held before, unlike a
  // parse, which writes all nine records.
  EXPECT_FALSE(ReadScoreTable(kScorePath, table));
  for (auto& s : table) EXPECT_EQ(s.Clear, 7);
}

// The shipped table, and the player's score file the build makes from it.
TEST(ScoreFile, ShippedFileHoldsNoGrade) {
  TempDataDir dir;
  // The default file in the data folder must hold exactly the nine empty lines.
  EXPECT_EQ(TempDataDir::Read("DATA/Score.default.data"), kEmptyFile);
  SCORE table[kScoreRecords];
  // Every field then reads -1, so each 0 checked below must come from the reading.
  std::memset(table, 0xFF, sizeof table);
  ScoreReadStatus status;
  ASSERT_TRUE(ReadScoreTable(kScorePath, table, &status));
  for (auto& s : table) {
    EXPECT_EQ(s.Clear, 0);
    EXPECT_EQ(s.Rank, 0);
  }
  // The empty table counts as read whole, so a first victory may write over it without keeping a
  // copy.
  EXPECT_TRUE(status.whole) << status.reason;
}

// Whether a file read whole decides whether a victory may simply write over it: every file the game
// writes does, and so does the same file after an editor's byte-order mark or with its line ends changed;
// anything that may hold grades the reading did not get does not, and the reason names the record.
struct WholeCase {
  const char* label;
  std::string bytes;
  // The exact text expected in status.reason; an empty string means the bytes read whole.
  const char* reason;  // empty: reads whole
};
void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.label; }

class ReadWhole : public ::testing::TestWithParam<WholeCase> {};

TEST_P(ReadWhole, OnlyNineRecordsOfRealGradesAndWhiteSpace) {
  const WholeCase& c = GetParam();
  SCORE table[kScoreRecords] = {};
  ScoreReadStatus status;
  status.whole = std::string(c.reason).empty();  // must be overwritten either way
  // Parsing the bytes from memory must give the same verdict and reason as reading them from a
  // file below.
  ParseScoreTable(c.bytes, table, &status);
  EXPECT_EQ(status.whole, std::string(c.reason).empty()) << c.label;
  EXPECT_EQ(status.reason, c.reason) << c.label;
  // The file reads the same way.
  TempDataDir dir;
  TempDataDir::Write("DATA/Score.data", c.bytes);
  ScoreReadStatus fromFile;
  ASSERT_TRUE(ReadScoreTable(kScorePath, table, &fromFile));
  EXPECT_EQ(fromFile.whole, status.whole) << c.label;
  EXPECT_EQ(fromFile.reason, status.reason) << c.label;
}

// Nine valid records in the game's own CR LF format, used as the body that the damaged cases add
// to.
const std::string kGrades = NineLines({"1,4,", "1,0,", "0,0,", "1,3,", "0,0,", "0,0,", "0,0,", "1,1,", "1,2,"});

// A byte-order mark is only skipped at the very start; after a blank line it makes record 1
// unreadable. Records are counted from 1 in the reason. A well-formed number outside 0 to 4 is
// named with its value, while one past 32 bits gets its own wording. Anything after the ninth
// record, a tenth record or a word, keeps the file from reading whole.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadWhole,
    ::testing::Values(
        WholeCase{"as the game writes it", kGrades, ""},
        WholeCase{"the shipped empty table", kEmptyFile, ""},
        WholeCase{"after a byte-order mark", "\xEF\xBB\xBF" + kGrades, ""},
        WholeCase{"lf, blanks and blank lines", "1,4,\n1,0,\n\n0,0,  1,3,\t0,0,0,0,0,0,1,1,1,2,\n\n  ", ""},
        WholeCase{"empty", "", "record 1 cannot be read"},
        WholeCase{"only a byte-order mark", "\xEF\xBB\xBF", "record 1 cannot be read"},
        WholeCase{"two records", "1,4,\r\n1,0,\r\n", "record 3 cannot be read"},
        WholeCase{"a blank before a comma", "1,4,\r\n1 ,0,\r\n", "record 2 cannot be read"},
        WholeCase{"a letter for a number", "1,4,\r\n1,0,\r\n0,O,\r\n", "record 3 cannot be read"},
        WholeCase{"a byte-order mark after a blank line", "\r\n\xEF\xBB\xBF" + kGrades, "record 1 cannot be read"},
        WholeCase{"Clear 2", "1,4,\r\n2,3,\r\n" + kGrades, "record 2 holds Clear 2, Rank 3, which is no grade"},
        WholeCase{"Rank 5", "1,5,\r\n" + kGrades, "record 1 holds Clear 1, Rank 5, which is no grade"},
        WholeCase{"Rank -1", "0,-1,\r\n" + kGrades, "record 1 holds Clear 0, Rank -1, which is no grade"},
        WholeCase{"65536 is not 0", "65536,0,\r\n" + kGrades, "record 1 holds Clear 65536, Rank 0, which is no grade"},
        WholeCase{"4294967297 is not 1", "4294967297,3,\r\n" + kGrades,
                  "record 1 holds a number beyond 32 bits, which is no grade"},
        WholeCase{"a Rank of 2147483648", "1,4,\r\n1,2147483648,\r\n" + kGrades,
                  "record 2 holds a number beyond 32 bits, which is no grade"},
        WholeCase{"cut after a Clear", "1,4,\r\n1,", "record 2 cannot be read"},
        WholeCase{"a tenth record", kGrades + "1,4,\r\n", "there is more after the ninth record"},
        WholeCase{"a word after the records", kGrades + "end", "there is more after the ninth record"}));

// ---- Writing ----

TEST(ScoreFile, NineCrLfLinesOfClearAndRank) {
  SCORE table[kScoreRecords] = {};
  table[1] = SCORE{1, 2};
  // 40000 - 65536 is -25536, the value 40000 takes in a 16-bit field; the writer prints the stored
  // signed numbers as they are.
  table[8] = SCORE{-3, 40000 - 65536};
  EXPECT_EQ(FormatScoreTable(table),
            NineLines({"0,0,", "1,2,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "-3,-25536,"}));
  table[8] = SCORE{0, 0};
  // With all records 0 the text is nine lines of six bytes, 54 in all, the same as the shipped
  // empty table.
  EXPECT_EQ(FormatScoreTable(table).size(), 54u);
}

// A rewrite killed before its rename leaves "DATA/Score.data.tmp" behind: the scores are still read from
// the old file, and the next rewrite reuses that name (no second leftover) and removes it.
TEST(ScoreFile, LeftoverTemporaryIsNeverReadAndIsReplaced) {
  TempDataDir dir;
  SCORE old[kScoreRecords] = {};
  old[4] = SCORE{1, 2};
  TempDataDir::Write("DATA/Score.data", FormatScoreTable(old));
  SCORE killed[kScoreRecords];
  for (auto& s : killed) s = SCORE{1, 4};
  // The leftover is longer than a table, so these trailing bytes would show up if the next rewrite
  // kept any of the old temporary's content.
  TempDataDir::Write("DATA/Score.data.tmp", FormatScoreTable(killed) + "trailing bytes of a longer table\r\n");

  SCORE read[kScoreRecords] = {};
  ASSERT_TRUE(ReadScoreTable(kScorePath, read));
  // Only the real file is read: the table matches the old grades, not the leftover's.
  EXPECT_EQ(FormatScoreTable(read), FormatScoreTable(old));

  read[7] = SCORE{1, 3};
  ASSERT_TRUE(WriteScoreTable(kScorePath, read));
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data"), FormatScoreTable(read));
  EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data.tmp"));
  int scoreFiles = 0;
  // Only names that begin with "Score.data" are counted, so the default table does not count, but
  // a leftover temporary or a kept copy would.
  for (const auto& e : std::filesystem::directory_iterator("DATA")) {
    if (e.path().filename().string().rfind("Score.data", 0) == 0) ++scoreFiles;
  }
  EXPECT_EQ(scoreFiles, 1);
}

TEST(ScoreFile, RewriteReplacesTheFileAndLeavesNoTemporary) {
  TempDataDir dir;
  SCORE table[kScoreRecords] = {};
  table[2] = SCORE{1, 4};
  // Written to a fresh folder, then read back to check that record 3 went through the file
  // unchanged.
  ASSERT_TRUE(WriteScoreTable(kScorePath, table));
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data"), FormatScoreTable(table));
  EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data.tmp"));
  SCORE back[kScoreRecords] = {};
  ASSERT_TRUE(ReadScoreTable(kScorePath, back));
  EXPECT_EQ(back[2].Clear, 1);
  EXPECT_EQ(back[2].Rank, 4);
}

// Bytes the fake write may still pass to the disk before it reports the disk full.
long g_budget = 0;
// Writes at most the remaining budget, so a request larger than it becomes a short write: with a
// budget of 6 and 54 bytes asked, 6 are written and the budget is spent. The next call then
// returns -1 with ENOSPC.
long FailingWrite(int fd, const void* data, unsigned long size) {
  if (g_budget <= 0) {
    errno = ENOSPC;
    return -1;
  }
  unsigned long n = size < static_cast<unsigned long>(g_budget) ? size : static_cast<unsigned long>(g_budget);
  g_budget -= static_cast<long>(n);
  return ::write(fd, data, n);
}

class FailedRewrite : public ::testing::TestWithParam<long> {};

// The disk fills after `budget` bytes: the old grades stay exactly as they were.
TEST_P(FailedRewrite, KeepsTheOldFile) {
  TempDataDir dir;
  const std::string old = NineLines({"1,3,", "1,2,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "0,0,", "1,1,"});
  TempDataDir::Write("DATA/Score.data", old);
  SCORE table[kScoreRecords] = {};
  table[0] = SCORE{1, 4};
  g_budget = GetParam();
  // The hook is set only around this one write and cleared with nullptr right after it, so the
  // later tests use the real write.
  SetScoreWriteForTesting(FailingWrite);
  const bool written = WriteScoreTable(kScorePath, table);
  SetScoreWriteForTesting(nullptr);
  EXPECT_FALSE(written);
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data"), old);
  EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data.tmp"));
}

// The new table here is 54 bytes, so every budget cuts it short: none at all, one byte, one line,
// about half, and 53, one byte short of the whole.
INSTANTIATE_TEST_SUITE_P(Budgets, FailedRewrite, ::testing::Values(0L, 1L, 6L, 30L, 53L));

// The new file is on disk but the old one's copy cannot be made (the disk fills then): the old file, the
// only place its unread grades are, stays where it was and nothing is left beside it.
TEST(ScoreFile, OldFileThatCannotBeKeptIsNotReplaced) {
  TempDataDir dir;
  // Record 2 holds "x", so this file does not read whole and its later grades are still unread.
  const std::string old = "1,3,\r\n1,x,\r\n0,0,\r\n1,4,\r\n";
  TempDataDir::Write("DATA/Score.data", old);
  SCORE table[kScoreRecords] = {};
  table[0] = SCORE{1, 4};
  // The temporary for the new table can be filled completely; the copy of the old file then hits a
  // budget of 0.
  g_budget = static_cast<long>(FormatScoreTable(table).size());  // enough for the new file only
  LogCapture log;
  SetScoreWriteForTesting(FailingWrite);
  std::string keptAs = "untouched";
  // The true asks for the old file to be kept beside the new one; when no copy is made, keptAs
  // must be left as the caller set it.
  const bool written = WriteScoreTable(kScorePath, table, true, &keptAs);
  SetScoreWriteForTesting(nullptr);
  EXPECT_FALSE(written);
  EXPECT_EQ(keptAs, "untouched");
  EXPECT_EQ(TempDataDir::Read("DATA/Score.data"), old);
  EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data.tmp"));
  EXPECT_FALSE(TempDataDir::Exists("DATA/Score.data.unread"));
  ASSERT_EQ(log.Lines().size(), 1u);
  // Exactly one log line, and it names the file in quotes, says it could not be kept and says the
  // grade is not saved.
  EXPECT_EQ(log.Count({"\"DATA/Score.data\"", "could not be kept", "grade is not saved"}), 1u) << log.Lines()[0];
}

TEST(ScoreFile, RewriteIntoAMissingFolderFailsWithoutCreatingAnything) {
  TempDataDir dir;
  SCORE table[kScoreRecords] = {};
  // The folder "NOPE" does not exist, so the write must fail and must not create the folder to
  // make room for the file.
  EXPECT_FALSE(WriteScoreTable("NOPE/Score.data", table));
  EXPECT_FALSE(TempDataDir::Exists("NOPE"));
}

// ---- References ----

struct RefCase {
  int mode;
  int turns, damage;
};
void PrintTo(const RefCase& c, std::ostream* os) { *os << "mode" << c.mode; }

class ShippedReferences : public ::testing::TestWithParam<RefCase> {};

TEST_P(ShippedReferences, EveryDifficultyOfTheForestHasBoth) {
  const RefCase& c = GetParam();
  int turns = -1, damage = -1;
  bool opened = false;
  // Turns and damage start at -1, so the expected values below can only come from the shipped
  // result file.
  ASSERT_TRUE(ReadReferences(kResultPath, STAGE_FOREST, c.mode, &turns, &damage, &opened));
  EXPECT_TRUE(opened);
  EXPECT_EQ(turns, c.turns);
  EXPECT_EQ(damage, c.damage);
}

// The shipped references rise with the mode: 14, 20 and 26 turns, and 300, 600 and 900 damage.
INSTANTIATE_TEST_SUITE_P(Forest, ShippedReferences,
                         ::testing::Values(RefCase{0, 14, 300}, RefCase{1, 20, 600}, RefCase{2, 26, 900}));

struct BadRefCase {
  const char* label;
  std::string bytes;
  int stage, mode;
};
void PrintTo(const BadRefCase& c, std::ostream* os) { *os << c.label; }

class UnusableReferences : public ::testing::TestWithParam<BadRefCase> {};

TEST_P(UnusableReferences, ReportedAndZero) {
  const BadRefCase& c = GetParam();
  TempDataDir dir;
  TempDataDir::Write("DATA/Result.data", c.bytes);
  int turns = -1, damage = -1;
  bool opened = false;
  // Each file is there but unusable, so the call gives false with opened set to true, and both
  // outputs are set to 0 rather than left at -1.
  EXPECT_FALSE(ReadReferences(kResultPath, c.stage, c.mode, &turns, &damage, &opened)) << c.label;
  EXPECT_TRUE(opened);
  EXPECT_EQ(turns, 0);
  EXPECT_EQ(damage, 0);
}

// As the cases show, mode 0 looks for the "Easy" line, mode 1 for "Normal" and mode 2 for "Hard".
// Asking for a difficulty the file lacks, losing the comma after the turns, or asking for stage 3
// all count as unusable.
INSTANTIATE_TEST_SUITE_P(
    Files, UnusableReferences,
    ::testing::Values(BadRefCase{"no stage", "Easy\n10,\n100,\n", 0, 0},
                      BadRefCase{"no difficulty", "\x90\x58\nEasy\n10,\n100,\n", 0, 2},
                      BadRefCase{"no damage", "\x90\x58\nEasy\n10,\n", 0, 0},
                      BadRefCase{"turns without comma", "\x90\x58\nEasy\n10\n100,\n", 0, 0},
                      BadRefCase{"stage out of range", "\x90\x58\nEasy\n10,\n100,\n", 3, 0}));

TEST(References, TheFirstDifficultyAfterTheStageCountsAndTheRestOfItsLineIsSkipped) {
  TempDataDir dir;
  // "森" then "市街"; the forest's Hard comes after the city's name and so belongs to the city.
  TempDataDir::Write("DATA/Result.data",
                     "\x90\x58\nNormal 99, ignored\n12,\n345,\n\x8e\x73\x8a\x58\nHard\n7,\n8,\n");
  int turns = 0, damage = 0;
  bool opened = false;
  // " 99, ignored" on the difficulty line is not taken as the turns; the two lines after it give
  // 12 and 345.
  ASSERT_TRUE(ReadReferences(kResultPath, STAGE_FOREST, 1, &turns, &damage, &opened));
  EXPECT_EQ(turns, 12);
  EXPECT_EQ(damage, 345);
  // Mode 2 for the forest is asserted to read 7 and 8, the numbers under the "Hard" line, which is
  // the first such line after the forest's name.
  ASSERT_TRUE(ReadReferences(kResultPath, STAGE_FOREST, 2, &turns, &damage, &opened));
  EXPECT_EQ(turns, 7);
  EXPECT_EQ(damage, 8);
}

TEST(References, MissingFileIsNotOpened) {
  TempDataDir dir;
  std::remove("DATA/Result.data");
  int turns = -1, damage = -1;
  bool opened = true;
  // No result file: false, opened cleared from true to false, and the turns zeroed.
  EXPECT_FALSE(ReadReferences(kResultPath, 0, 0, &turns, &damage, &opened));
  EXPECT_FALSE(opened);
  EXPECT_EQ(turns, 0);
}

// ---- The score page's glyph ----

struct GlyphCase {
  int16_t clear, rank;
  int glyph;
};
void PrintTo(const GlyphCase& c, std::ostream* os) { *os << "clear" << c.clear << "_rank" << c.rank; }

class Glyph : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Glyph, RecordedGradeOrTheNoRecordGlyph) {
  const GlyphCase& c = GetParam();
  // A record with Clear 1 and Rank 0 to 4 shows its Rank; anything else, including Clear 0, Clear
  // 2 or a Rank outside that range, shows glyph 5.
  EXPECT_EQ(ScoreGlyph(SCORE{c.clear, c.rank}), c.glyph);
}

INSTANTIATE_TEST_SUITE_P(Records, Glyph,
                         ::testing::Values(GlyphCase{1, 3, 3}, GlyphCase{1, 0, 0}, GlyphCase{1, 4, 4},
                                           GlyphCase{0, 3, 5}, GlyphCase{2, 3, 5}, GlyphCase{1, 5, 5},
                                           GlyphCase{1, -1, 5}, GlyphCase{1, 30000, 5}));

}  // namespace
