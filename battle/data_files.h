// The battle's three data files: unit records ("DATA/chardata000.data"), the map ("DATA/mdata.data") and
// the skill tables ("DATA/skillList.data"), read through DataReader. The battle's loaders are thin
// wrappers around these, which work on plain records so that they can be checked on their own.
#pragma once
#include <cstddef>
#include <string_view>

#include "battle/data_reader.h"
#include "battle/records.h"

constexpr int kFieldCells = 20;        // the ground is 20 x 20 cells of 10 x 10 units
constexpr float kCellSize = 10.0f;
constexpr int kMaxTrees = 18;
constexpr size_t kModelPathSize = 30;  // model paths are at most 29 bytes

extern const char* const kCharDataPath;   // "DATA/chardata000.data"
extern const char* const kMapDataPath;    // "DATA/mdata.data"
extern const char* const kSkillDataPath;  // "DATA/skillList.data"

// Plain colour name of the k-th enemy (0-based) in roster order: green, pink, blue, yellow, red.
// Null past the fifth.
const char* EnemyColourName(int rank);

// Reads the record keyed by `key` from the reader's position into `data` (title, side, position,
// heading, figures, allowance, skill count, portrait, radius) and its model path. Fields whose number
// does not read keep their values. A negative skill count is read as 0 (the table would have no room
// even for the normal attack). False when the key does not occur: nothing is stored then. *whole, when
// given, tells whether every field and the model path were read.
bool ReadCharRecord(DataReader& reader, std::string_view key, CHARDATA_2* data, char (&modelPath)[kModelPathSize],
                    bool* whole = nullptr);

// Reads the section keyed by `key`: `count` skill records in file order. False when the key does not
// occur: nothing is stored then. *whole, when given, tells whether every field of every record was read.
bool ReadSkillTable(DataReader& reader, std::string_view key, SKILL* table, int count, bool* whole = nullptr);

// Reads the height grid and the trees. Heights the file does not give stay as they are (the caller zeroes
// them); counts beyond the grid (20 cells) or the tree table (18) are cut, and their surplus values are
// read and dropped so that what follows still lines up. TreeNum is the number of trees stored.
void ReadMapData(DataReader& reader, float (&Height)[kFieldCells + 1][kFieldCells + 1], int* TreeNum,
                 D3DXVECTOR3 (&TreePos)[kMaxTrees]);

// Ground height under (x, z): the cell's triangle under the point, cells split along the diagonal from
// (10 ix, 10 iz) to (10 ix + 10, 10 iz + 10); 0 where that surface lies below 0 and off the field.
float GroundHeight(const float (&Height)[kFieldCells + 1][kFieldCells + 1], float x, float z);
