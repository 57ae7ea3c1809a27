// Random damage to the cue and area files: every read ends cleanly, keeps its counts within the records
// and writes only inside them (run under the address sanitizer to see a stray write).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "battle/action_data.h"

namespace {

std::string ReadWhole(const char* path) {
  std::string out;
  FILE* fp = std::fopen(path, "rb");
  if (!fp) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) out.append(buf, n);
  std::fclose(fp);
  return out;
}

// One to four edits: flip, insert, delete, long runs, copied chunks, cut ends; favouring the bytes the
// formats turn on.
void Mutate(std::string& s, std::mt19937& rng) {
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
      case 3:
        s.insert(at, 1 + pick(700), static_cast<char>("a9,\x82"[pick(4)]));
        break;
      case 4: {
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

const char* const kUnits[] = {"ガルデン", "ノエラ", "赤スライム", "黄スライム"};
const char* const kSkills[] = {"攻撃", "メテオ", "体当たり", "放電"};
const char* const kAreas[] = {"slash", "around", "breath", "circle", "song"};

}  // namespace

TEST(ActionDataFuzz, CueReaderStaysInsideItsRecords) {
  const std::string original = ReadWhole(kEffectDataPath);
  ASSERT_FALSE(original.empty());
  std::mt19937 rng(20261214);
  for (int round = 0; round < 1500; ++round) {
    std::string bytes = original;
    Mutate(bytes, rng);
    ATK atk;
    for (int k = 0; k < 4; ++k) {
      DataReader r = DataReader::FromBytes(bytes);
      ReadEffectCues(r, kUnits[k], kSkills[k], &atk);
      ASSERT_GE(atk.EffectPointNum, 0);
      ASSERT_EQ(atk.lpEffectPoint == nullptr, atk.EffectPointNum == 0);
      for (int i = 0; i < atk.EffectPointNum; ++i) {
        const EfectPoint& c = atk.lpEffectPoint[i];
        ASSERT_NE(std::memchr(c.SoundName, '\0', sizeof c.SoundName), nullptr);
      }
    }
    delete[] atk.lpEffectPoint;
  }
}

TEST(ActionDataFuzz, AreaReaderStaysInsideItsRecords) {
  const std::string original = ReadWhole(kAtkDataPath);
  ASSERT_FALSE(original.empty());
  std::mt19937 rng(1214);
  for (int round = 0; round < 1500; ++round) {
    std::string bytes = original;
    Mutate(bytes, rng);
    for (const char* area : kAreas) {
      ATK atk;
      DataReader r = DataReader::FromBytes(bytes);
      const float scale = (round % 3 == 0) ? 1e30f : 1.4f;
      ReadAttackArea(r, area, scale, &atk);
      ASSERT_GE(atk.AreaQuadNum, 0);
      ASSERT_LE(atk.AreaQuadNum, kMaxAreaQuads);
      ColourArea(&atk);
    }
  }
}
