#include "scenes/score_file.h"

#include <cstdio>
#include <functional>
#include <string>

#include "battle/data_reader.h"
#include "platform/core/file.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

namespace {

// Each record is one "%d,%d," read: the first number or comma that does not match ends that read, and
// the next record's read starts at the byte that did not match, as the runtime's formatted input does.
// Each number is kept in its 16-bit field as it is read; whether the file read whole is judged on the
// number as written, so that 65536 does not pass for 0.
void ReadRecords(DataReader& r, SCORE table[kScoreRecords], ScoreReadStatus* status) {
  std::string why;
  for (int k = 0; k < kScoreRecords; ++k) {
    int32_t clear = table[k].Clear, rank = table[k].Rank;
    const bool read = r.Int(&clear, true) && r.Int(&rank, true);
    table[k].Clear = Low16(clear);
    table[k].Rank = Low16(rank);
    if (!why.empty()) continue;
    const std::string record = std::string("record ") + std::to_string(k + 1);
    if (!read) {
      why = record + " cannot be read";
    } else if ((clear != 0 && clear != 1) || rank < 0 || rank > 4) {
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
  std::string suffix, keepWhy, why;
  // The old file is copied aside only once the new grades are on disk beside it.
  std::function<bool()> keepCopy;
  if (keepOld) {
    keepCopy = [&] {
      suffix = CopyGameFileAside(path, ".unread", &keepWhy);
      if (!suffix.empty() && keptAs) *keptAs = std::string(path) + suffix;
      return !suffix.empty();
    };
  }
  switch (ReplaceGameFile(path, FormatScoreTable(table), keepCopy, &why)) {
    case FileReplace::Replaced: return true;
    case FileReplace::NotCreated: LogFailure("score file", path, why); return false;
    case FileReplace::Abandoned:
      LogFailure("score file", path,
                 "the old file could not be kept (" + keepWhy + "); it is left as it was and the grade is not saved");
      return false;
    case FileReplace::NotSaved: break;
  }
  LogFailure("score file", path, "the grade could not be saved; the old file is kept");
  if (!suffix.empty()) std::remove((ResolveGamePath(path) + suffix).c_str());  // the old file itself is still in place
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
