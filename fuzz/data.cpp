// The Shift-JIS data files, read with the keys and table sizes the game uses. Tables live on the heap at
// exactly their size, so that a write past a field or a record is seen by the address sanitizer. Each input
// is read with one key (and table size), chosen by its length: every read is a whole pass over the file,
// and the fuzzer varies lengths anyway.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "battle/action_data.h"
#include "battle/data_check.h"
#include "battle/data_files.h"
#include "fuzz/targets.h"
#include "scenes/score_file.h"

namespace {

// Every roster name of the three difficulties, and the plain colour names skills and cues are filed under.
constexpr const char* kUnitKeys[] = {
    "ガルデン", "ミオ", "エルミナ", "ノエラ",
    "弱緑スライム", "弱桃スライム", "弱青スライム", "弱黄スライム",
    "緑スライム", "桃スライム", "青スライム", "黄スライム", "赤スライム",
    "強緑スライム", "強桃スライム", "強青スライム", "強黄スライム", "強赤スライム",
};
// Skill names for the effect cues. FuzzEffect picks one from the length divided by the unit count,
// so that lengths 0 to 143 reach every unit and skill pair once: length 40 gives unit 40 % 18 = 4
// and skill 40 / 18 = 2.
constexpr const char* kSkillKeys[] = {"攻撃", "強撃", "矢の雨", "ヒール", "メテオ", "体当たり", "火炎", "爆炎"};
// Attack area names. FuzzAtkData picks one by the length modulo these 14 entries.
constexpr const char* kAreaKeys[] = {"slash", "around", "wave", "arrow", "rain", "touch", "aura",
                                     "bolt",  "circle", "wide", "bite",  "spit", "song", "breath"};

// Picks the entry at (size + salt) modulo the table's length, so every length maps to some entry.
// With the 18 unit keys, a length of 20 gives entry 2.
template <typename T, size_t N>
const T& Pick(const T (&table)[N], size_t size, size_t salt = 0) {
  return table[(size + salt) % N];
}

// Views the fuzzer's bytes as characters without copying them, so the view is valid only while the
// input buffer lives.
std::string_view Bytes(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Faults when the field's size bytes hold no terminator, that is, when a string filled its whole
// field.
void ExpectTerminated(const char* field, size_t size, const char* what) {
  if (!std::memchr(field, '\0', size)) FuzzFault(what);
}

}  // namespace

int FuzzCharData(const uint8_t* data, size_t size) {
  {
    // The unit whose record is read is the length modulo 18.
    const char* key = Pick(kUnitKeys, size);
    DataReader r = DataReader::FromBytes(Bytes(data, size));
    auto unit = std::make_unique<CHARDATA_2>();
    auto model = std::make_unique<char[]>(kModelPathSize);
    // The path buffer is a heap block of exactly kModelPathSize, seen as an array reference so the
    // reader gets the fixed-size type it takes. A write past its end lands outside the block.
    char(&path)[kModelPathSize] = *reinterpret_cast<char(*)[kModelPathSize]>(model.get());
    // Terminated up front so that a reader which leaves the path untouched still passes the check
    // below.
    path[0] = '\0';
    ReadCharRecord(r, key, unit.get(), path);
    ExpectTerminated(unit->Title, sizeof unit->Title, "a unit title fills its field");
    ExpectTerminated(path, kModelPathSize, "a model path fills its field");
    if (unit->SkillNum < 0) FuzzFault("a negative skill count was kept");
  }
  return 0;
}

int FuzzSkillList(const uint8_t* data, size_t size) {
  {
    const char* key = Pick(kUnitKeys, size);
    // Chosen from the length divided by 18, modulo 3: length 40 gives 40 / 18 = 2, so six records.
    static const int kCounts[] = {1, 3, 6};  // skills + 1 records: the normal attack alone up to the widest
    const int count = Pick(kCounts, size / std::size(kUnitKeys));
    {
      DataReader r = DataReader::FromBytes(Bytes(data, size));
      // Exactly count records, so writing one record more than asked overruns the block.
      auto table = std::make_unique<SKILL[]>(count);
      ReadSkillTable(r, key, table.get(), count);
      for (int i = 0; i < count; ++i) {
        ExpectTerminated(table[i].Name, sizeof table[i].Name, "a skill name fills its field");
        // A name of up to 15 characters passes, and a longer one faults.
        if (std::strlen(table[i].AreaName) > 15) FuzzFault("an area name longer than the action's field");
        ExpectTerminated(table[i].Explain, sizeof table[i].Explain, "a skill text fills its field");
      }
    }
  }
  return 0;
}

int FuzzMapData(const uint8_t* data, size_t size) {
  DataReader r = DataReader::FromBytes(Bytes(data, size));
  // The height grid sits on the heap at exactly (kFieldCells + 1) squared floats and is passed as
  // a fixed-size array.
  auto height = std::make_unique<float[][kFieldCells + 1]>(kFieldCells + 1);
  auto trees = std::make_unique<D3DXVECTOR3[]>(kMaxTrees);
  // Starts at -1 so that a reader that never sets the count fails the range check.
  int treeNum = -1;
  ReadMapData(r, *reinterpret_cast<float(*)[kFieldCells + 1][kFieldCells + 1]>(height.get()), &treeNum,
              *reinterpret_cast<D3DXVECTOR3(*)[kMaxTrees]>(trees.get()));
  if (treeNum < 0 || treeNum > kMaxTrees) FuzzFault("the tree count is outside the tree table");
  std::string problem;
  // The check reads from a fresh reader over the same bytes, so it starts at the first byte.
  if (CheckMapNumbers(DataReader::FromBytes(Bytes(data, size)), &problem)) {
    const auto& grid = *reinterpret_cast<float(*)[kFieldCells + 1][kFieldCells + 1]>(height.get());
    for (const auto& column : grid)
      for (float h : column)
        if (!(h >= -100.0f && h <= 100.0f)) FuzzFault("a map that passed its check holds a height it refuses");
  } else if (problem.empty()) {
    FuzzFault("a refused map does not say why");
  }
  return 0;
}

int FuzzAtkData(const uint8_t* data, size_t size) {
  {
    const char* key = Pick(kAreaKeys, size);
    static const float kScales[] = {1.0f, 1.5f};
    // The length divided by 14, modulo 2: length 30 gives 30 / 14 = 2, so scale 1.0.
    const float scale = Pick(kScales, size / std::size(kAreaKeys));
    {
      DataReader r = DataReader::FromBytes(Bytes(data, size));
      auto atk = std::make_unique<ATK>();
      ReadAttackArea(r, key, scale, atk.get());
      // The count is checked before ColourArea walks the quads.
      if (atk->AreaQuadNum < 0 || atk->AreaQuadNum > kMaxAreaQuads) FuzzFault("more quads than the area holds");
      ColourArea(atk.get());
      std::string problem;
      if (CheckAttackArea(DataReader::FromBytes(Bytes(data, size)), key, &problem)) {
        // An accepted area needs at least one quad and a finite reach along z.
        if (atk->AreaQuadNum < 1 || !std::isfinite(atk->AreaOffset.z))
          FuzzFault("an area that passed its check has no quads or no reach");
      } else if (problem.empty()) {
        FuzzFault("a refused area does not say why");
      }
    }
  }
  return 0;
}

int FuzzEffect(const uint8_t* data, size_t size) {
  {
    const char* unit = Pick(kUnitKeys, size);
    const char* skill = Pick(kSkillKeys, size / std::size(kUnitKeys));
    {
      DataReader r = DataReader::FromBytes(Bytes(data, size));
      auto atk = std::make_unique<ATK>();
      ReadEffectCues(r, unit, skill, atk.get());
      // A positive count must come with a list and a zero count without one. A negative count
      // always faults.
      if ((atk->EffectPointNum > 0) != (atk->lpEffectPoint != nullptr) || atk->EffectPointNum < 0)
        FuzzFault("the cue count and the cue list disagree");
      // Touching every cue lets the sanitizer catch a list shorter than its count.
      for (int i = 0; i < atk->EffectPointNum; ++i) (void)atk->lpEffectPoint[i];
      std::string problem;
      if (CheckEffectCues(DataReader::FromBytes(Bytes(data, size)), unit, skill, &problem)) {
        for (int i = 0; i < atk->EffectPointNum; ++i)
          if (atk->lpEffectPoint[i].PosType[0] < POS_ACTOR || atk->lpEffectPoint[i].PosType[0] > POS_ACTOR_TRACK)
            FuzzFault("cues that passed their check use an unknown anchor");
      } else if (problem.empty()) {
        FuzzFault("refused cues do not say why");
      }
      // The cue list is released here, before the unique_ptr frees the ATK that points to it.
      FreeEffectPoints(atk.get());
    }
  }
  return 0;
}

int FuzzResult(const uint8_t* data, size_t size) {
  const std::string path = FuzzScratchFile("Result.data", data, size);
  {
    // Both come from the length: 10 gives stage 10 % 3 = 1 and mode 10 / 3 % 3 = 0.
    const int stage = static_cast<int>(size % 3), mode = static_cast<int>(size / 3 % 3);
    {
      // Starts at -1 so that a failed read has to set both values to 0 itself.
      int turns = -1, damage = -1;
      bool opened = false;
      if (!ReadReferences(path.c_str(), stage, mode, &turns, &damage, &opened) && (turns != 0 || damage != 0))
        FuzzFault("missing references were not read as 0");
      // The scratch file was just written, so it must open.
      if (!opened) FuzzFault("the references file was not opened");
    }
  }
  std::remove(path.c_str());
  return 0;
}

int FuzzScore(const uint8_t* data, size_t size) {
  auto table = std::make_unique<SCORE[]>(kScoreRecords);
  ScoreReadStatus status;
  ParseScoreTable(std::string(Bytes(data, size)), table.get(), &status);
  // A read must be either whole with no reason or broken with one.
  if (status.whole != status.reason.empty()) FuzzFault("a score read is whole and has a reason, or neither");
  const std::string path = FuzzScratchFile("Score.data", data, size);
  auto fromFile = std::make_unique<SCORE[]>(kScoreRecords);
  ScoreReadStatus fileStatus;
  if (!ReadScoreTable(path.c_str(), fromFile.get(), &fileStatus)) FuzzFault("the score file was not opened");
  // Reading from the string and from the file must give the same records and the same status.
  if (std::memcmp(table.get(), fromFile.get(), sizeof(SCORE) * kScoreRecords) != 0 ||
      fileStatus.whole != status.whole || fileStatus.reason != status.reason)
    FuzzFault("the score file reads differently from its bytes");
  // Every record goes through the glyph lookup only so that a crash in it is caught; the results
  // are dropped.
  for (int k = 0; k < kScoreRecords; ++k) (void)ScoreGlyph(table[k]);
  // Whatever was read is a table the game could have written: written again, it reads whole and the same.
  auto again = std::make_unique<SCORE[]>(kScoreRecords);
  ScoreReadStatus againStatus;
  ParseScoreTable(FormatScoreTable(table.get()), again.get(), &againStatus);
  if (!againStatus.whole || std::memcmp(table.get(), again.get(), sizeof(SCORE) * kScoreRecords) != 0)
    FuzzFault("a score table as read does not survive its own rewrite");
  std::remove(path.c_str());
  return 0;
}
