// Loading the units: records, models and the enemies' plain names.
#include <string>

#include "battle/battle.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "skinmesh/skinmesh.h"

bool Battle::InitChardataLoad(CHARDATA_2* data, int CharM) {
  bool complete = true;
  int enemies = 0;
  for (int i = 0; i < CharM; ++i) {
    CHARDATA_2& unit = data[i];
    char modelPath[kModelPathSize] = {};
    DataReader reader;
    bool whole = false;
    if (!reader.Open(kCharDataPath)) {
      LogFailure("unit records", kCharDataPath, "cannot be opened");
      complete = false;
    } else if (!ReadCharRecord(reader, unit.Name, &unit, modelPath, &whole)) {
      LogFailure("unit records", kCharDataPath, "no unit \"" + SjisToUtf8(unit.Name) + "\"");
      complete = false;
    } else if (!whole) {
      LogFailure("unit records", kCharDataPath, "the record of \"" + SjisToUtf8(unit.Name) + "\" cannot be read whole");
      complete = false;
    }
    // Every unit gets a model object, loaded or not, since the frame animates and draws every live unit.
    unit.lpSkinMesh = new SkinMesh;
    unit.lpSkinMesh->LoadSkinMesh(modelPath);
    unit.lpSkinMesh->SelectAnimetion(ANIM_STAND, PLAY_LOOP);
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
  return complete;
}
