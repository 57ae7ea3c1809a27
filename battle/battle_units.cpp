// Loading the units: records, models and the enemies' plain names.
#include <map>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/data_check.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "skinmesh/skinmesh.h"

namespace {

// The sets a unit's model must hold: standing, walking, hit, down and the attack, then one per special skill.
DWORD SetsPlayed(const CHARDATA_2& unit) { return ANIM_SKILL + static_cast<DWORD>(unit.SkillNum < 0 ? 0 : unit.SkillNum); }

std::string SetName(DWORD set) {
  static const char* const kNames[ANIM_SKILL] = {"standing", "walking", "hit", "down", "attack"};
  if (set < ANIM_SKILL) return kNames[set];
  return "special skill " + std::to_string(set - ANIM_SKILL + 1);
}

// Whether a loaded model can play `sets` sets; *why says what stops it. A file the loader could not read
// or build it reported itself, and *why stays empty.
bool ModelPlays(const SkinMesh& model, HRESULT loaded, DWORD sets, std::string* why) {
  if (!model.pFrameRoot) return false;
  if (FAILED(loaded)) {
    *why = "cannot be read whole: its skin names a bone that no frame has";
    return false;
  }
  const std::string played = "; its unit plays sets 0 to " + std::to_string(sets - 1);
  if (!model.pAnimeController) {
    *why = "holds no animation sets" + played;
    return false;
  }
  for (DWORD set = 0; set < sets; ++set) {
    if (model.HasAnimationSet(set)) continue;
    *why = "lacks animation set " + std::to_string(set) + " (" + SetName(set) + ")" + played;
    return false;
  }
  return true;
}

// Each model file once, in unit order, against the most sets any unit that uses it plays: a unit that
// cannot show its actions is as unplayable as one without its record.
bool CheckModels(const CHARDATA_2* data, const std::vector<std::string>& paths, const std::vector<HRESULT>& loads) {
  std::map<std::string, DWORD> sets;
  for (size_t i = 0; i < paths.size(); ++i) {
    DWORD& most = sets[paths[i]];
    if (SetsPlayed(data[i]) > most) most = SetsPlayed(data[i]);
  }
  bool all = true;
  for (size_t i = 0; i < paths.size(); ++i) {
    const auto unchecked = sets.find(paths[i]);
    if (unchecked == sets.end()) continue;
    std::string why;
    if (!ModelPlays(*data[i].lpSkinMesh, loads[i], unchecked->second, &why)) {
      all = false;
      if (!why.empty()) LogFailure("model", paths[i], why);
    }
    sets.erase(unchecked);
  }
  return all;
}

}  // namespace

bool Battle::InitChardataLoad(CHARDATA_2* data, int CharM, bool* modelsPlay) {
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
  std::vector<std::string> paths;
  std::vector<HRESULT> loads;
  for (int i = 0; i < CharM; ++i) {
    if (problem.empty()) {
      paths.emplace_back(models[i].path);
      loads.push_back(data[i].lpSkinMesh->LoadSkinMesh(models[i].path));
    }
    data[i].lpSkinMesh->SelectAnimetion(ANIM_STAND, PLAY_LOOP);
  }
  if (problem.empty()) {
    const bool play = CheckModels(data, paths, loads);
    if (modelsPlay) *modelsPlay = play;
    return true;
  }
  LogFailure("unit records", kCharDataPath, problem);
  return false;
}
