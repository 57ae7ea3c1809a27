/*
 * Reads the unit, skill and map files through a DataReader that FindKey places at a record's key,
 * skipping the key and legend lines before the values. Each read goes on past a value that fails,
 * leaving that field as it was. The map's heights are stored x index first, and GroundHeight reads
 * a unit's height from them by casting an upward ray through the two triangles of its cell.
 */
#include "battle/data_files.h"

#include <string>

const char* const kCharDataPath = "DATA/chardata000.data";
const char* const kMapDataPath = "DATA/mdata.data";
const char* const kSkillDataPath = "DATA/skillList.data";

namespace {
constexpr int kCharLineSkip = 100;
constexpr int kSkillLineSkip = 32;
}  // namespace

// Ranks 0 to 4 name the five enemies in order; any other rank gives null, and the caller then
// keeps the name the record holds.
const char* EnemyColourName(int rank) {
  static const char* const kNames[] = {"緑スライム", "桃スライム", "青スライム", "黄スライム", "赤スライム"};
  if (rank < 0 || rank >= 5) return nullptr;
  return kNames[rank];
}

// Returns false only when the key does not occur; the fields are read in file order, and one that
// fails keeps its earlier value.
bool ReadCharRecord(DataReader& r, std::string_view key, CHARDATA_2* data, char (&modelPath)[kModelPathSize]) {
  if (!r.FindKey(key)) return false;
  r.SkipLine(kCharLineSkip);  // the rest of the key's line
  r.SkipLine(kCharLineSkip);  // the legend line
  std::string token;
  if (r.Token(&token)) CopyDataField(data->Title, sizeof data->Title, token);
  r.Flag(&data->EnemyFlg, true);
  // The chain stops at the first coordinate that fails, so the later ones are not read.
  r.Float(&data->Pos.x, true) && r.Float(&data->Pos.y, true) && r.Float(&data->Pos.z, true);
  r.Int(&data->Rot, true);
  r.Short(&data->Level, true);
  r.Short(&data->MaxHP, true);
  r.Short(&data->MaxSP, true);
  r.Short(&data->AT, true);
  r.Short(&data->DF, true);
  r.Short(&data->MAT, true);
  r.Short(&data->MDF, true);
  r.Float(&data->MOVE, true);
  r.Short(&data->SkillNum, true);
  // A negative count becomes 0, so loops over the unit's skills run none.
  if (data->SkillNum < 0) data->SkillNum = 0;
  r.Short(&data->FaceNo, true);
  r.Float(&data->Radius, true);
  if (r.Token(&token)) CopyDataField(modelPath, kModelPathSize, token);
  return true;
}

// Reads `count` records in a row, each ending where the rest of its line is skipped; false only
// when the key does not occur.
bool ReadSkillTable(DataReader& r, std::string_view key, SKILL* table, int count) {
  if (!r.FindKey(key)) return false;
  r.SkipLine(kSkillLineSkip);
  r.SkipLine(kSkillLineSkip);
  std::string token;
  for (int i = 0; i < count; ++i) {
    SKILL& s = table[i];
    if (r.Token(&token)) CopyDataField(s.Name, sizeof s.Name, token);
    r.Float(&s.Power, true);
    r.Short(&s.Cost, true);
    // At most 15 bytes: the action copies the name into a 16-byte field.
    if (r.Token(&token)) CopyDataField(s.AreaName, 16, token);
    r.Float(&s.AreaScale, true);
    r.Short(&s.AtkType, true);
    r.Flag(&s.MultiFlg, true);
    r.Short(&s.InfoNum, true);
    r.Short(&s.IconNo, true);
    if (r.Token(&token)) CopyDataField(s.Explain, sizeof s.Explain, token);
    r.SkipLine(kSkillLineSkip);
  }
  return true;
}

void ReadMapData(DataReader& r, float (&Height)[kFieldCells + 1][kFieldCells + 1], int* TreeNum,
                 D3DXVECTOR3 (&TreePos)[kMaxTrees]) {
  int32_t n = 0, m = 0;  // cells along z and along x
  r.Int(&n, false);
  r.Int(&m, false);
  // n counts cells, so a grid of n cells has n + 1 rows of heights: n = 20 gives 21. The 64-bit
  // sum cannot overflow when n is the largest int32.
  const int64_t rows = n < 0 ? 0 : int64_t{n} + 1;
  const int64_t cols = m < 0 ? 0 : int64_t{m} + 1;
  bool surplusEnded = false;  // a surplus value failed to read: stop dropping
  for (int64_t i = 0; i < rows; ++i) {
    // Surplus rows are dropped while they still find values; rows of no cells (a negative column count)
    // hold none, and counting through two billion of them would hang the load.
    if (i > kFieldCells && (surplusEnded || cols == 0)) break;
    for (int64_t j = 0; j < cols; ++j) {
      float h = 0.0f;
      bool ok = r.Float(&h, true);
      // Values past kFieldCells in either direction are read and dropped, so the reader reaches
      // the tree count after them.
      if (i <= kFieldCells && j <= kFieldCells) {
        if (ok) Height[j][i] = h;
      } else if (!ok) {
        surplusEnded = true;
        break;
      }
    }
  }
  int32_t trees = 0;
  r.Int(&trees, false);
  int stored = 0;
  // Trees past kMaxTrees are read into a scratch vector and not counted: a count of kMaxTrees + 3
  // stores kMaxTrees.
  for (int64_t k = 0; k < trees; ++k) {
    D3DXVECTOR3 surplus;
    D3DXVECTOR3& p = k < kMaxTrees ? TreePos[k] : surplus;
    float w = 0.0f;  // read and ignored
    bool ok = r.Float(&p.x, true) && r.Float(&p.y, true) && r.Float(&p.z, true) && r.Float(&w, true);
    if (k < kMaxTrees) {
      ++stored;
    } else if (!ok) {
      break;
    }
  }
  *TreeNum = stored;
}

float GroundHeight(const float (&Height)[kFieldCells + 1][kFieldCells + 1], float x, float z) {
  // The cell index is kept between 0 and kFieldCells - 1, so ix + 1 and iz + 1 stay inside the
  // array.
  auto cell = [](float w) {
    float q = w / kCellSize;
    if (!(q >= 1.0f)) return 0;  // also NaN; truncation toward zero makes (-1, 1) cell 0
    if (q >= static_cast<float>(kFieldCells - 1)) return kFieldCells - 1;
    return static_cast<int>(q);
  };
  const int ix = cell(x), iz = cell(z);
  const float x0 = kCellSize * static_cast<float>(ix), z0 = kCellSize * static_cast<float>(iz);
  const D3DXVECTOR3 a(x0, Height[ix][iz], z0);
  const D3DXVECTOR3 b(x0, Height[ix][iz + 1], z0 + kCellSize);
  const D3DXVECTOR3 c(x0 + kCellSize, Height[ix + 1][iz + 1], z0 + kCellSize);
  const D3DXVECTOR3 d(x0 + kCellSize, Height[ix + 1][iz], z0);
  const D3DXVECTOR3 origin(x, 0.0f, z), up(0.0f, 1.0f, 0.0f);
  float dist = 0.0f;
  // The cell is split along its diagonal from (x0, z0) to (x0 + kCellSize, z0 + kCellSize). An
  // upward ray that meets neither triangle gives 0.
  if (D3DXIntersectTri(&a, &b, &c, &origin, &up, nullptr, nullptr, &dist)) return dist;
  if (D3DXIntersectTri(&a, &c, &d, &origin, &up, nullptr, nullptr, &dist)) return dist;
  return 0.0f;
}
