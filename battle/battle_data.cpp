// The battle's loaders of the map and the skill tables, and the ground lookup.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "battle/action_data.h"
#include "battle/battle.h"
#include "battle/data_check.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "skinmesh/skinmesh.h"

namespace {

// Opens a data file the battle cannot do without; when it cannot, says why in the one line for the file.
bool OpenRequired(DataReader* reader, const char* path, const char* what) {
  std::string why;
  if (reader->Open(path, &why)) return true;
  LogFailure(what, path, why);
  return false;
}

}  // namespace

void Battle::InitMapLoad() {
  for (auto& column : Height)
    for (float& h : column) h = 0.0f;
  TreeNum = 0;
  DataReader reader;
  if (!reader.Open(kMapDataPath)) return;  // a flat field without trees
  ReadMapData(reader, Height, &TreeNum, TreePos);
}

void Battle::UpdateGroundRei(D3DXVECTOR3* Pos) { Pos->y = GroundHeight(Height, Pos->x, Pos->z); }

void Battle::FreeSkillTable() {
  delete[] lpSkill;
  lpSkill = nullptr;
}

void Battle::FreeUnits() {
  if (lpCharData) {
    for (int i = 0; i < CharNum; ++i) delete lpCharData[i].lpSkinMesh;
  }
  delete[] lpCharData;
  lpCharData = nullptr;
}

bool Battle::InitSkildataLoad(CHARDATA_2* data) {
  // Callers release the table when done; a table still held here would only leak.
  FreeSkillTable();
  const int count = (data->SkillNum < 0 ? 0 : data->SkillNum) + 1;
  lpSkill = new SKILL[count]();
  DataReader reader;
  if (!OpenRequired(&reader, kSkillDataPath, "skill tables")) return false;
  if (!ReadSkillTable(reader, data->Name, lpSkill, count)) {
    LogFailure("skill tables", kSkillDataPath, std::string("no skills for \"") + SjisToUtf8(data->Name) + "\"");
    return false;
  }
  return true;
}

namespace {

// Opens a file the battle can do without. Missing, or holding nothing but white space (read as it is, it
// would only say that each key is missing), it is logged with why and what the battle does instead: false then.
bool OpenPresent(DataReader* reader, const char* path, const char* what, const char* instead) {
  std::string why;
  if (!reader->Open(path, &why)) {
    LogFailure(what, path, why + "; " + instead);
    return false;
  }
  DataReader probe = *reader;
  std::string token;
  if (!probe.Token(&token)) {
    LogFailure(what, path, std::string("is empty; ") + instead);
    return false;
  }
  return true;
}

}  // namespace

bool Battle::CheckSkillData() const {
  // The tables and areas are read again whenever they are needed; this only makes sure that they can be,
  // since a unit without them could never act and the battle would never end, and that every number in
  // them is one the battle can work with. Each file is reported once, by the first thing wrong with it.
  DataReader skills, areas;
  if (!OpenRequired(&skills, kSkillDataPath, "skill tables") || !OpenRequired(&areas, kAtkDataPath, "attack areas"))
    return false;
  std::string skillProblem, areaProblem;
  for (int i = 0; i < CharNum && skillProblem.empty(); ++i) {
    const CHARDATA_2& unit = lpCharData[i];
    const std::string name = SjisToUtf8(unit.Name);
    std::vector<SKILL> table(static_cast<size_t>(unit.SkillNum < 0 ? 0 : unit.SkillNum) + 1);
    DataReader section = skills;
    bool whole = false;
    if (!ReadSkillTable(section, unit.Name, table.data(), static_cast<int>(table.size()), &whole)) {
      skillProblem = "no skills for \"" + name + "\"";
    } else if (!whole) {
      skillProblem = "the skills of \"" + name + "\" cannot be read whole";
    }
    for (size_t k = 0; k < table.size() && skillProblem.empty(); ++k) {
      const SKILL& s = table[k];
      if (!CheckSkillNumbers(s, unit.Name, &skillProblem) || !areaProblem.empty()) continue;
      const std::string_view areaName(s.AreaName, strnlen(s.AreaName, sizeof s.AreaName));
      if (!CheckAttackArea(areas, areaName, &areaProblem)) {
        areaProblem += std::string(" (for the skill \"") +
                       SjisToUtf8(std::string_view(s.Name, strnlen(s.Name, sizeof s.Name))) +
                       "\" of \"" + name + "\")";
      }
    }
  }
  if (!skillProblem.empty()) LogFailure("skill tables", kSkillDataPath, skillProblem);
  if (!areaProblem.empty()) LogFailure("attack areas", kAtkDataPath, areaProblem);
  return skillProblem.empty() && areaProblem.empty();
}

bool Battle::CheckMapData() const {
  DataReader map;
  if (!OpenPresent(&map, kMapDataPath, "map", "the field is flat, without trees")) return true;
  std::string problem;
  if (CheckMapNumbers(map, &problem)) return true;
  LogFailure("map", kMapDataPath, problem);
  return false;
}

bool Battle::CheckEffectData() const {
  DataReader cues;
  if (!OpenPresent(&cues, kEffectDataPath, "effect cues", "the actions show no effects")) return true;
  // A skill without cues only shows nothing; a number the effects cannot use is a damaged file.
  DataReader allSkills;
  if (!allSkills.Open(kSkillDataPath)) return true;  // reported by the skill check
  std::string missing, problem;
  for (int i = 0; i < CharNum && problem.empty(); ++i) {
    const CHARDATA_2& unit = lpCharData[i];
    std::vector<SKILL> table(static_cast<size_t>(unit.SkillNum < 0 ? 0 : unit.SkillNum) + 1);
    DataReader skills = allSkills;
    ReadSkillTable(skills, unit.Name, table.data(), static_cast<int>(table.size()));
    for (size_t k = 0; k < table.size() && problem.empty(); ++k) {
      // The action looks its cues up by the name as it copies it.
      char skill[sizeof ATK::SkillName];
      CopyDataField(skill, sizeof skill, table[k].Name);
      DataReader found = cues;
      if (missing.empty() && !(found.FindKey(unit.Name) && found.FindKey(skill)))
        missing = std::string("no cues for the skill \"") + SjisToUtf8(skill) + "\" of \"" + SjisToUtf8(unit.Name) +
                  "\": its action shows no effects";
      CheckEffectCues(cues, unit.Name, skill, &problem);
    }
  }
  if (!problem.empty()) {
    LogFailure("effect cues", kEffectDataPath, problem);
    return false;
  }
  if (!missing.empty()) LogFailure("effect cues", kEffectDataPath, missing);
  return true;
}

bool Battle::CheckActionData() const {
  // The cues are looked up by the skills' names: without the tables there is nothing to look up.
  return CheckSkillData() && CheckEffectData();
}
