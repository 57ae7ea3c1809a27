// The battle's loaders of the map and the skill tables, and the ground lookup.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "battle/action_data.h"
#include "battle/battle.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "skinmesh/skinmesh.h"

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
  if (!reader.Open(kSkillDataPath)) {
    LogFailure("skill tables", kSkillDataPath, "cannot be opened");
    return false;
  }
  if (!ReadSkillTable(reader, data->Name, lpSkill, count)) {
    LogFailure("skill tables", kSkillDataPath, "no skills for \"" + SjisToUtf8(data->Name) + "\"");
    return false;
  }
  return true;
}

bool Battle::CheckSkillData() const {
  // The tables and areas are read again whenever they are needed; this only makes sure that they can be,
  // since a unit without them could never act and the battle would never end.
  DataReader skills, areas;
  if (!skills.Open(kSkillDataPath)) {
    LogFailure("skill tables", kSkillDataPath, "cannot be opened");
    return false;
  }
  if (!areas.Open(kAtkDataPath)) {
    LogFailure("attack areas", kAtkDataPath, "cannot be opened");
    return false;
  }
  bool usable = true;
  for (int i = 0; i < CharNum; ++i) {
    const CHARDATA_2& unit = lpCharData[i];
    const std::string name = SjisToUtf8(unit.Name);
    std::vector<SKILL> table(static_cast<size_t>(unit.SkillNum < 0 ? 0 : unit.SkillNum) + 1);
    DataReader section = skills;
    bool whole = false;
    if (!ReadSkillTable(section, unit.Name, table.data(), static_cast<int>(table.size()), &whole)) {
      LogFailure("skill tables", kSkillDataPath, "no skills for \"" + name + "\"");
      usable = false;
      continue;
    }
    if (!whole) {
      LogFailure("skill tables", kSkillDataPath, "the skills of \"" + name + "\" cannot be read whole");
      usable = false;
      continue;
    }
    for (const SKILL& s : table) {
      const std::string_view areaName(s.AreaName, strnlen(s.AreaName, sizeof s.AreaName));
      ATK area;
      DataReader found = areas;
      if (!ReadAttackArea(found, areaName, 1.0f, &area) || area.AreaQuadNum < 1) {
        LogFailure("attack areas", kAtkDataPath,
                   "no area \"" + SjisToUtf8(areaName) + "\" for the skill \"" +
                       SjisToUtf8(std::string_view(s.Name, strnlen(s.Name, sizeof s.Name))) + "\" of \"" + name + "\"");
        usable = false;
      }
    }
  }
  return usable;
}
