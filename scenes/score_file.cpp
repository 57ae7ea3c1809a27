#include "scenes/score_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "battle/data_reader.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

namespace {

long DefaultWrite(int fd, const void* data, unsigned long size) { return ::write(fd, data, size); }

ScoreWriteFn g_write = DefaultWrite;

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
    const std::string record = "record " + std::to_string(k + 1);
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

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    long n = g_write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Copies the file at `from` to the first free one of "<from>.unread", "<from>.unread-2", ... (created
// anew, so an earlier copy is never written over) and flushes it to disk. Returns the suffix chosen, or
// an empty string with the reason in `why`.
std::string KeepCopy(const std::string& from, std::string* why) {
  int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) {
    *why = std::strerror(errno);
    return "";
  }
  std::string suffix;
  int out = -1;
  for (int n = 1; n <= 999 && out < 0; ++n) {
    suffix = n == 1 ? ".unread" : ".unread-" + std::to_string(n);
    out = ::open((from + suffix).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    *why = "cannot create " + from + suffix + ": " + std::strerror(errno);
    ::close(in);
    return "";
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    const long n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) *why = std::strerror(errno);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!WriteAll(out, std::string(buf, static_cast<size_t>(n)))) {
      *why = "cannot write " + from + suffix;
      ok = false;
      break;
    }
  }
  ok = ok && ::fsync(out) == 0;
  ok = (::close(out) == 0) && ok;
  ::close(in);
  if (!ok) {
    if (why->empty()) *why = "cannot write " + from + suffix;
    ::unlink((from + suffix).c_str());
    return "";
  }
  return suffix;
}

const char* const kStageKeys[3] = {"森", "市街", "荒野"};
const char* const kModeKeys[3] = {"Easy", "Normal", "Hard"};

}  // namespace

void SetScoreWriteForTesting(ScoreWriteFn fn) { g_write = fn ? fn : DefaultWrite; }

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
  const std::string target = ResolveGamePath(path);
  const std::string temp = target + ".tmp";
  const std::string bytes = FormatScoreTable(table);

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    LogFailure("score file", path, "cannot create " + temp + ": " + std::strerror(errno));
    return false;
  }
  bool ok = WriteAll(fd, bytes);
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  std::string suffix;
  if (ok && keepOld) {
    std::string why;
    suffix = KeepCopy(target, &why);
    if (suffix.empty()) {
      LogFailure("score file", path,
                 "the old file could not be kept (" + why + "); it is left as it was and the grade is not saved");
      ::unlink(temp.c_str());
      return false;
    }
    if (keptAs) *keptAs = std::string(path) + suffix;
  }
  ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    LogFailure("score file", path, "the grade could not be saved; the old file is kept");
    ::unlink(temp.c_str());
    if (!suffix.empty()) ::unlink((target + suffix).c_str());  // the old file itself is still in place
    return false;
  }
  // The rename itself reaches the disk with the directory.
  const size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool ReadReferences(const char* path, int stage, int mode, int* turns, int* damage, bool* opened) {
  *turns = 0;
  *damage = 0;
  DataReader r;
  *opened = r.Open(path);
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
