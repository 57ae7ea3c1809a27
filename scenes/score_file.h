// The score table ("DATA/Score.data"), the battle references ("DATA/Result.data") and the grading.
#pragma once
#include <cstdint>
#include <string>

// One record of the score file: record k belongs to stage k / 3 and difficulty k % 3.
struct SCORE {
  int16_t Clear;  // 1: a grade is recorded; any other value: none
  int16_t Rank;   // best grade recorded, 0..4 (4 best)
};

constexpr int kScoreRecords = 9;
constexpr const char* kScorePath = "DATA/Score.data";
constexpr const char* kResultPath = "DATA/Result.data";

enum { STAGE_FOREST = 0, STAGE_CITY = 1, STAGE_WASTELAND = 2 };

// What a read of the score file found. A file reads whole when it holds nine records, each a Clear of 0
// or 1 and a Rank of 0..4 with both commas, and nothing but white space after them (a leading byte-order
// mark is skipped): that is every file the game writes and the shipped empty table. Anything else may
// hold grades the reading did not get, so the file must not simply be written over: its bytes are kept
// beside the new one.
struct ScoreReadStatus {
  bool whole = false;
  std::string reason;  // why the file could not be opened, or why it did not read whole
};

// Reads the nine records into `table`. A record that does not read whole as one (a number or comma
// missing, a number beyond 32 bits, a Clear other than 0 or 1, a Rank outside 0..4) is taken as no
// record, 0 and 0, and so is every record after the reading stopped. False when the file cannot be opened
// (missing, a folder, unreadable); `table` is then untouched. `status`, when given, says how the read went.
bool ReadScoreTable(const char* path, SCORE table[kScoreRecords], ScoreReadStatus* status = nullptr);
// The same reading over bytes in memory (the file's contents).
void ParseScoreTable(const std::string& bytes, SCORE table[kScoreRecords], ScoreReadStatus* status = nullptr);

// The file's bytes for a table: nine lines "Clear,Rank," each ended by CR LF.
std::string FormatScoreTable(const SCORE table[kScoreRecords]);

// Replaces the file with the table, all or nothing: the new contents go to a temporary file beside it,
// which is flushed to disk and then renamed over the old one. On any failure the old file is left as it
// was, the temporary file is removed and false is returned. Only what reads back is written: a record
// that is not one (see ReadScoreTable) is written as none, so the new file always reads whole.
// With `keepOld` the old file's bytes are first copied to a new file beside it, "<path>.unread" or, when
// that exists, "<path>.unread-2", -3, ... (an earlier copy is never overwritten; one that holds the same
// bytes is kept as their copy), whose game path goes to `keptAs`; when the copy cannot be made, nothing
// is replaced.
bool WriteScoreTable(const char* path, const SCORE table[kScoreRecords], bool keepOld = false,
                     std::string* keptAs = nullptr);

// The low-level write used by WriteScoreTable (write(2) by default). Tests put a failing one in its place.
using ScoreWriteFn = long (*)(int fd, const void* data, unsigned long size);
void SetScoreWriteForTesting(ScoreWriteFn fn);  // null restores the default

// Reference turns and damage of a stage and difficulty. False when the file cannot be opened (`opened`
// false, and *whyNotOpened, when given, says why), or when a key or either number is missing (`opened`
// true); the references are then 0.
bool ReadReferences(const char* path, int stage, int mode, int* turns, int* damage, bool* opened,
                    std::string* whyNotOpened = nullptr);

// Grade 0..4 of a figure against its reference: 4 within the reference, one less for each further fifth
// of it (the step taken in single precision and truncated).
int GradeFigure(int value, int reference);
// The battle's grade: the mean of the turn, damage and losses grades, remainder dropped, within 0..4.
int16_t GradeBattle(int tarn, int damage, int loss, int refTurns, int refDamage);

// The grade glyph cell of a score record on the score page: the record's grade when one is recorded and
// it is a grade that exists, otherwise the no-record glyph (5).
int ScoreGlyph(const SCORE& record);
