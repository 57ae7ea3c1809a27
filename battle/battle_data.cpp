// The battle's loaders of the map and the skill tables, and the ground lookup.
#include <cstdio>

#include "battle/battle.h"
#include "platform/core/text.h"

void Battle::InitMapLoad() {
  for (auto& column : Height)
    for (float& h : column) h = 0.0f;
  TreeNum = 0;
  DataReader reader;
  if (!reader.Open(kMapDataPath)) return;  // a flat field without trees
  ReadMapData(reader, Height, &TreeNum, TreePos);
}

void Battle::UpdateGroundRei(D3DXVECTOR3* Pos) { Pos->y = GroundHeight(Height, Pos->x, Pos->z); }

bool Battle::InitSkildataLoad(CHARDATA_2* data) {
  // Callers release the table when done; a table still held here would only leak.
  delete[] lpSkill;
  const int count = (data->SkillNum < 0 ? 0 : data->SkillNum) + 1;
  lpSkill = new SKILL[count]();
  DataReader reader;
  if (!reader.Open(kSkillDataPath)) {
    std::fprintf(stderr, "battle: cannot open %s\n", kSkillDataPath);
    return false;
  }
  if (!ReadSkillTable(reader, data->Name, lpSkill, count)) {
    std::fprintf(stderr, "battle: no skills for \"%s\" in %s\n", SjisToUtf8(data->Name).c_str(), kSkillDataPath);
    return false;
  }
  return true;
}
