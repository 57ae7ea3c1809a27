// Loading the units: records, models and the enemies' plain names.
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/data_check.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "skinmesh/skinmesh.h"

bool Battle::InitChardataLoad(CHARDATA_2* data, int CharM) {
  // The first thing wrong with the file; what follows from it would only say the same again.
  std::string problem;
  struct ModelPath {
    char path[kModelPathSize] = {};
  };
  std::vector<ModelPath> models(static_cast<size_t>(CharM < 0 ? 0 : CharM));
  int enemies = 0;
  for (int i = 0; i < CharM; ++i) {
    CHARDATA_2& unit = data[i];
    char(&modelPath)[kModelPathSize] = models[i].path;
    DataReader reader;
    bool whole = false;
    std::string why;
    // A file that cannot be read fills `why` itself.
    if (reader.Open(kCharDataPath, &why)) {
      if (!ReadCharRecord(reader, unit.Name, &unit, modelPath, &whole)) {
        why = std::string("no unit \"") + SjisToUtf8(unit.Name) + "\"";
      } else if (!whole) {
        why = std::string("the record of \"") + SjisToUtf8(unit.Name) + "\" cannot be read whole";
      } else {
        CheckUnitNumbers(unit, &why);
      }
    }
    if (problem.empty()) problem = why;
    // Every unit gets a model object, loaded or not, since the frame animates and draws every live unit.
    unit.lpSkinMesh = new SkinMesh;
    unit.LiveFlg = 1;
    unit.State = 0;
    unit.HP = unit.MaxHP;
    unit.SP = unit.MaxSP;
    unit.MoveUse = 0.0f;
    UpdateGroundRei(&unit.Pos);
    if (unit.EnemyFlg == 1) {
      // Every difficulty shares the skill table and effect cues filed under the plain colour name.
      if (const char* plain = EnemyColourName(enemies)) CopyDataField(unit.Name, sizeof unit.Name, plain);
      ++enemies;
    }
  }
  // The models of a file that fails are not looked for: the battle will not be played, and a damaged
  // record names no model worth a line of its own.
  for (int i = 0; i < CharM; ++i) {
    if (problem.empty()) data[i].lpSkinMesh->LoadSkinMesh(models[i].path);
    data[i].lpSkinMesh->SelectAnimetion(ANIM_STAND, PLAY_LOOP);
  }
  if (problem.empty()) return true;
  LogFailure("unit records", kCharDataPath, problem);
  return false;
}
