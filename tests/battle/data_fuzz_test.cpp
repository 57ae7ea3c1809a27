// Random damage to the three battle data files: every read ends cleanly and writes only inside its
// records (run under the address sanitizer to see a stray write).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "battle/data_files.h"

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

// One random edit: flip, insert, delete or duplicate bytes, favouring the bytes the formats turn on.
void Mutate(std::string& s, std::mt19937& rng) {
  static const char kBytes[] = ",,,  \n\r\t-+.e0123456789\x81\x82\x83\x90\xE0\xFC";
  auto pick = [&](size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const int edits = 1 + static_cast<int>(pick(4));
  for (int e = 0; e < edits; ++e) {
    const size_t at = pick(s.size() + 1);
    switch (pick(6)) {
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
      case 4: {  // copy a chunk elsewhere
        const size_t from = pick(s.size() + 1), len = pick(200);
        s.insert(at, s.substr(from, len));
        break;
      }
      default:
        if (!s.empty()) s.resize(pick(s.size()));
        break;
    }
  }
}

bool Terminated(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

constexpr int kRounds = 3000;

}  // namespace

TEST(DataFuzz, UnitRecordsStayInsideTheirFields) {
  const std::string seed = ReadWhole(kCharDataPath);
  ASSERT_FALSE(seed.empty());
  const char* keys[] = {"ガルデン", "ミオ", "エルミナ", "ノエラ", "弱緑スライム", "緑スライム", "強赤スライム"};
  std::mt19937 rng(1234);
  for (int round = 0; round < kRounds; ++round) {
    std::string text = seed;
    Mutate(text, rng);
    for (const char* key : keys) {
      DataReader r = DataReader::FromBytes(text);
      auto unit = std::make_unique<CHARDATA_2>();
      auto model = std::make_unique<char[]>(kModelPathSize);
      char(&path)[kModelPathSize] = *reinterpret_cast<char(*)[kModelPathSize]>(model.get());
      path[0] = '\0';
      ReadCharRecord(r, key, unit.get(), path);
      ASSERT_TRUE(Terminated(unit->Title, sizeof unit->Title));
      ASSERT_TRUE(Terminated(path, kModelPathSize));
      ASSERT_GE(unit->SkillNum, 0);
      ASSERT_LE(unit->EnemyFlg, 1);
    }
  }
}

TEST(DataFuzz, SkillTablesStayInsideTheirRecords) {
  const std::string seed = ReadWhole(kSkillDataPath);
  ASSERT_FALSE(seed.empty());
  const char* keys[] = {"ガルデン", "ノエラ", "緑スライム", "赤スライム"};
  std::mt19937 rng(99);
  for (int round = 0; round < kRounds; ++round) {
    std::string text = seed;
    Mutate(text, rng);
    for (const char* key : keys) {
      DataReader r = DataReader::FromBytes(text);
      const int count = 1 + round % 5;
      auto table = std::make_unique<SKILL[]>(count);  // exactly the table's size
      ReadSkillTable(r, key, table.get(), count);
      for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(Terminated(table[i].Name, sizeof table[i].Name));
        ASSERT_LE(std::strlen(table[i].AreaName), 15u);
        ASSERT_TRUE(Terminated(table[i].Explain, sizeof table[i].Explain));
        ASSERT_LE(table[i].MultiFlg, 1);
      }
    }
  }
}

TEST(DataFuzz, MapStaysInsideTheGridAndTreeTable) {
  const std::string seed = ReadWhole(kMapDataPath);
  ASSERT_FALSE(seed.empty());
  std::mt19937 rng(7);
  for (int round = 0; round < kRounds; ++round) {
    std::string text = seed;
    Mutate(text, rng);
    // Counts well past the tables now and then.
    if (round % 7 == 0) text.replace(0, 5, round % 2 ? "40 40" : "20 99");
    DataReader r = DataReader::FromBytes(text);
    auto height = std::make_unique<float[][kFieldCells + 1]>(kFieldCells + 1);
    auto trees = std::make_unique<D3DXVECTOR3[]>(kMaxTrees);
    int treeNum = -1;
    ReadMapData(r, *reinterpret_cast<float(*)[kFieldCells + 1][kFieldCells + 1]>(height.get()), &treeNum,
                *reinterpret_cast<D3DXVECTOR3(*)[kMaxTrees]>(trees.get()));
    ASSERT_GE(treeNum, 0);
    ASSERT_LE(treeNum, kMaxTrees);
    const float h = GroundHeight(*reinterpret_cast<float(*)[kFieldCells + 1][kFieldCells + 1]>(height.get()),
                                 trees[0].x, trees[0].z);
    ASSERT_FALSE(h < 0.0f);
  }
}
