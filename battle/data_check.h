// The numbers the battle reads, checked before it starts: every value finite and within the range the
// field or the game's rules allow, every count within what its file holds. A value outside them would
// send a unit toward a goal it can never reach, or overflow the arithmetic that uses it, so a file that
// holds one is refused as a missing one is. Each check names the first bad value in *problem: the
// record, the field and why ("the unit \"ガルデン\": Rot 400 is outside -360..360"); texts are UTF-8.
// The ranges are kept in one table, in data_check.cpp, and listed in docs/architecture.md.
#pragma once
#include <string>
#include <string_view>

#include "battle/data_files.h"
#include "battle/data_reader.h"
#include "battle/records.h"

// A unit as read from its record, before its height is put on the ground.
bool CheckUnitNumbers(const CHARDATA_2& unit, std::string* problem);

// One record of a unit's skill table.
bool CheckSkillNumbers(const SKILL& skill, std::string_view unitName, std::string* problem);

// The area keyed by `name` in "DATA/atk.data", from the reader's position: its quad count, range, reach
// and every corner of every quad it declares. False also when the key does not occur.
bool CheckAttackArea(DataReader reader, std::string_view name, std::string* problem);

// The cues of `skill` in the part of `unit` in "DATA/effect.data", from the reader's position. A skill
// without cues passes (its action shows no effects); a count the file does not hold does not.
bool CheckEffectCues(DataReader reader, std::string_view unit, std::string_view skill, std::string* problem);

// The whole of "DATA/mdata.data": the cell counts, every height they declare, the tree count and every tree.
bool CheckMapNumbers(DataReader reader, std::string* problem);
