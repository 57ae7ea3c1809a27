#include "scenes/score_file.h"

#include <cstdio>
#include <functional>
#include <string>

#include "battle/data_reader.h"
#include "platform/core/file.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

namespace {

// A record that reads back as what it is: no grade (Clear 0) or a grade (Clear 1), with a Rank of 0..4.
bool IsRecord(int32_t clear, int32_t rank) { return (clear == 0 || clear == 1) && rank >= 0 && rank <= 4; }

// Each record is one "%d,%d," read: the first number or comma that does not match ends that read, and
// the next record's read starts at the byte that did not match, as the runtime's formatted input does.
// Each number is checked as written before it is narrowed to its 16-bit field, so that 65536 does not pass
// for 0 nor 4294967297 for 1. A record that does not read whole as a record is taken as none: a grade
// made of the part that did read (a Clear cut from its Rank, a Rank of 2147483648 kept as 0) would be one
// nobody earned.
void ReadRecords(DataReader& r, SCORE table[kScoreRecords], ScoreReadStatus* status) {
  std::string why;
  for (int k = 0; k < kScoreRecords; ++k) {
    int32_t clear = 0, rank = 0;
    bool clearFits = true, rankFits = true;
    const bool read = r.Int(&clear, true, &clearFits) && r.Int(&rank, true, &rankFits);
    const bool whole = read && clearFits && rankFits && IsRecord(clear, rank);
    table[k] = whole ? SCORE{static_cast<int16_t>(clear), static_cast<int16_t>(rank)} : SCORE{0, 0};
    if (!why.empty() || whole) continue;
    const std::string record = std::string("record ") + std::to_string(k + 1);
    if (!read) {
      why = record + " cannot be read";
    } else if (!clearFits || !rankFits) {
      why = record + " holds a number beyond 32 bits, which is no grade";
    } else {
      why = record + " holds Clear " + std::to_string(clear) + ", Rank " + std::to_string(rank) +
            ", which is no grade";
    }
  }
  std::string rest;
  if (why.empty() && r.Token(&rest)) why = "there is more after the ninth record";
  if (status) {
    status->whole = why.empty();
    status->reason = why;
  }
}

const char* const kStageKeys[3] = {"森", "市街", "荒野"};
const char* const kModeKeys[3] = {"Easy", "Normal", "Hard"};

}  // namespace

void SetScoreWriteForTesting(ScoreWriteFn fn) { SetFileWriteForTesting(fn); }

bool ReadScoreTable(const char* path, SCORE table[kScoreRecords], ScoreReadStatus* status) {
  // The bounded read turns a folder, a pipe or a device away before reading, so nothing waits on it.
  std::string why;
  DataReader r;
  if (!r.Open(path, &why)) {
    if (status) *status = ScoreReadStatus{false, why};
    return false;
  }
  ReadRecords(r, table, status);
  return true;
}

void ParseScoreTable(const std::string& bytes, SCORE table[kScoreRecords], ScoreReadStatus* status) {
  DataReader r = DataReader::FromBytes(bytes);
  ReadRecords(r, table, status);
}

std::string FormatScoreTable(const SCORE table[kScoreRecords]) {
  std::string out;
  char line[32];
  for (int k = 0; k < kScoreRecords; ++k) {
    std::snprintf(line, sizeof line, "%d,%d,\r\n", table[k].Clear, table[k].Rank);
    out += line;
  }
  return out;
}

bool WriteScoreTable(const char* path, const SCORE table[kScoreRecords], bool keepOld, std::string* keptAs) {
  // Only what reads back is written: a file that did not read whole would be copied aside at every victory.
  SCORE records[kScoreRecords];
  for (int k = 0; k < kScoreRecords; ++k)
    records[k] = IsRecord(table[k].Clear, table[k].Rank) ? table[k] : SCORE{0, 0};
  std::string suffix, keepWhy, why;
  bool madeCopy = false;
  // The old file is copied aside only once the new grades are on disk beside it.
  std::function<bool()> keepCopy;
  if (keepOld) {
    keepCopy = [&] {
      suffix = CopyGameFileAside(path, ".unread", kMaxDataFileBytes, &madeCopy, &keepWhy);
      if (!suffix.empty() && keptAs) *keptAs = std::string(path) + suffix;
      return !suffix.empty();
    };
  }
  switch (ReplaceGameFile(path, FormatScoreTable(records), keepCopy, &why)) {
    case FileReplace::Replaced: return true;
    case FileReplace::NotCreated: LogFailure("score file", path, why); return false;
    case FileReplace::Abandoned:
      LogFailure("score file", path,
                 "the old file could not be kept (" + keepWhy + "); it is left as it was and the grade is not saved");
      return false;
    case FileReplace::NotSaved: break;
  }
  LogFailure("score file", path, "the grade could not be saved; the old file is kept");
  // The old file itself is still in place; a copy an earlier victory made stays.
  if (madeCopy) std::remove((ResolveGamePath(path) + suffix).c_str());
  return false;
}

bool ReadReferences(const char* path, int stage, int mode, int* turns, int* damage, bool* opened,
                    std::string* whyNotOpened) {
  *turns = 0;
  *damage = 0;
  DataReader r;
  *opened = r.Open(path, whyNotOpened);
  if (!*opened || stage < 0 || stage > 2 || mode < 0 || mode > 2) return false;
  if (!r.FindKey(kStageKeys[stage]) || !r.FindKey(kModeKeys[mode])) return false;
  r.SkipLine(100);
  int32_t t = 0, d = 0;
  if (!r.Int(&t, true) || !r.Int(&d, true)) return false;
  *turns = t;
  *damage = d;
  return true;
}

int GradeFigure(int value, int reference) {
  const int step = static_cast<int>(static_cast<float>(reference) * 0.2f);
  long long threshold = reference;  // four steps past a huge reference must not wrap
  for (int i = 0; i < 5; ++i) {
    if (value <= threshold) return 4 - i;
    threshold += step;
  }
  return 0;
}

int16_t GradeBattle(int tarn, int damage, int loss, int refTurns, int refDamage) {
  int sum = GradeFigure(tarn, refTurns) + GradeFigure(damage, refDamage) + (4 - loss);
  int rank = sum / 3;
  // A won battle always lands in 0..4; a grade outside it would have no glyph and no meaning.
  if (rank < 0) rank = 0;
  if (rank > 4) rank = 4;
  return static_cast<int16_t>(rank);
}

int ScoreGlyph(const SCORE& record) {
  if (record.Clear == 1 && record.Rank >= 0 && record.Rank <= 4) return record.Rank;
  return 5;
}
