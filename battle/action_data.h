// The two files an action is set up from: the effect cues of every unit's skills ("DATA/effect.data") and
// the attack areas by name ("DATA/atk.data"), read through DataReader; and the rules of an action that
// need no battle around them (the amount dealt or healed, the colours of the area, the damage number's
// digits), so that the hero set-up, the enemy set-up and the tests share one version of each.
#pragma once
#include <cstdint>
#include <string_view>

#include "battle/data_reader.h"
#include "battle/records.h"

extern const char* const kEffectDataPath;  // "DATA/effect.data"
extern const char* const kAtkDataPath;     // "DATA/atk.data"

constexpr int kMaxAreaQuads = 12;      // AreaVtx holds 12 quads of 4 vertices
constexpr int kActionLineSkip = 100;   // longest skipped line remainder of both files, line feed included

// Reads the cue list of `skill` in the part of `unit`: the unit key from the reader's position, then the
// first later skill key. Any previous list of `atk` is released first. The list holds only the cues that
// were read whole (a count beyond the cues present gives fewer); a count below 1 gives no list. Each cue
// is allocated with new[] (the frame releases it with delete[]). A sound name longer than its field is
// dropped (the cue plays no sound). False when either key does not occur: the action then has no cues.
bool ReadEffectCues(DataReader& reader, std::string_view unit, std::string_view skill, ATK* atk);

// Reads the area keyed by `name` from the reader's position, scaled by `scale` (x, z, reach and range;
// heights stay): AreaQuadNum, AreaRange, AreaOffset and the positions of the quads in use. The count is
// cut to 0..12; surplus quad lines are read and dropped. Numbers that do not read count as 0. False when
// the key does not occur: nothing is stored then.
bool ReadAttackArea(DataReader& reader, std::string_view name, float scale, ATK* atk);

// Colours the quads in use by the kind of action: top edge (vertices 0, 1) faint, bottom edge strong;
// green for healing, red for everything else.
void ColourArea(ATK* atk);
constexpr D3DCOLOR kHealAreaTop = 0x3700FF00;
constexpr D3DCOLOR kHealAreaBottom = 0x9B00FF00;
constexpr D3DCOLOR kHarmAreaTop = 0x37FF0000;
constexpr D3DCOLOR kHarmAreaBottom = 0x9BFF0000;

// What the action deals to (or heals on) `target`: physical AT x Power - DF, magic MAT x Power - MDF,
// healing MAT x Power, worked in double and truncated toward zero; at least 1. An unknown kind deals 1.
int ActionAmount(const CHARDATA_2& actor, const CHARDATA_2& target, const ATK& atk);

// One digit of a damage number: its cell in "BMP/Menu.png" and the screen position of its top-left corner.
struct DamageDigit {
  RECT cell;
  D3DXVECTOR3 pos;
};
constexpr D3DCOLOR kHealNumberColour = 0xFF64FF64;
constexpr D3DCOLOR kHarmNumberColour = 0xFFFF3232;
constexpr int kDamageDisplayFrames = 81;  // the display rises 0.5 a frame and ends past 40
// Lays out the number `n` centred on the projected point (x, y), `rise` pixels above the usual 70:
// one to four digits of 10 pixels. Numbers above 9999 show 9999, the most the four places hold.
// Returns the count of digits written to `out`.
int LayoutDamageNumber(int n, float x, float y, float rise, DamageDigit (&out)[4]);
