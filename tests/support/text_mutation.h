// Random damage to text data files for the readers' fuzz tests: one to four edits of flipped, inserted or
// deleted bytes, long runs, copied chunks, large counts and cut ends, favouring the bytes the formats turn
// on (commas, blanks, line ends, signs, digits, Shift-JIS lead bytes).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

inline std::string ReadWholeFile(const char* path) {
  std::string out;
  FILE* fp = std::fopen(path, "rb");
  if (!fp) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) out.append(buf, n);
  std::fclose(fp);
  return out;
}

inline void MutateText(std::string& s, std::mt19937& rng) {
  static const char kBytes[] = ",,,  \n\r\t-+.e0123456789\x81\x82\x83\x90\xE0\xFC";
  auto pick = [&](size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const int edits = 1 + static_cast<int>(pick(4));
  for (int e = 0; e < edits; ++e) {
    const size_t at = pick(s.size() + 1);
    switch (pick(7)) {
      case 0:
        if (!s.empty()) s[pick(s.size())] = static_cast<char>(pick(256));
        break;
      case 1:
        s.insert(at, 1, kBytes[pick(sizeof kBytes - 1)]);
        break;
      case 2:
        if (at < s.size()) s.erase(at, 1 + pick(8));
        break;
      case 3:  // a long run: overlong tokens and numbers
        s.insert(at, 1 + pick(700), static_cast<char>("a9,\x82"[pick(4)]));
        break;
      case 4: {  // a chunk copied elsewhere
        const size_t from = pick(s.size() + 1), len = pick(200);
        s.insert(at, s.substr(from, len));
        break;
      }
      case 5:  // a large count
        s.insert(at, std::to_string(static_cast<int>(rng())) + ",");
        break;
      default:
        if (!s.empty()) s.resize(pick(s.size()));
        break;
    }
  }
}

// How many mutated inputs still reached the reader's real work (a record found, the grid read). Damage
// that wrecked nearly every input would test only the readers' first refusal, so the fuzz tests ask that
// most inputs get through.
class ParserReach {
 public:
  void Count(bool reached) {
    ++total_;
    if (reached) ++reached_;
  }
  ::testing::AssertionResult Most() const {
    if (2 * reached_ > total_) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "only " << reached_ << " of " << total_
                                         << " mutated inputs reached the parser";
  }

 private:
  int reached_ = 0, total_ = 0;
};
