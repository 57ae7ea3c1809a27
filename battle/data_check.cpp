#include "battle/data_check.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "battle/action_data.h"
#include "platform/core/text.h"

namespace {

// Every range a number of the battle's data must lie in, inclusive. Positions keep to the field (200 x 200);
// figures keep to the four places the panels and damage numbers show; cell indexes keep to their atlas.
// Where the game sets no bound the range is generous for any sensible data, yet far from where the
// arithmetic that uses the value would overflow or lose its meaning. docs/architecture.md lists the same.
struct NumberRange {
  const char* field;
  double min, max;
};

// Unit records.
constexpr NumberRange kUnitX{"x", 0.0, 200.0};
constexpr NumberRange kUnitY{"y", -100.0, 100.0};  // replaced by the ground height
constexpr NumberRange kUnitZ{"z", 0.0, 200.0};
constexpr NumberRange kUnitRot{"Rot", -360.0, 360.0};
constexpr NumberRange kUnitLevel{"Level", 0.0, 99.0};  // two places on the panels
constexpr NumberRange kUnitMaxHP{"MaxHP", 1.0, 9999.0};
constexpr NumberRange kUnitMaxSP{"MaxSP", 0.0, 9999.0};
constexpr NumberRange kUnitAT{"AT", 0.0, 9999.0};
constexpr NumberRange kUnitDF{"DF", 0.0, 9999.0};
constexpr NumberRange kUnitMAT{"MAT", 0.0, 9999.0};
constexpr NumberRange kUnitMDF{"MDF", 0.0, 9999.0};
constexpr NumberRange kUnitMOVE{"MOVE", 0.0, 300.0};  // more than the field's diagonal
constexpr NumberRange kUnitSkillNum{"SkillNum", 0.0, 16.0};
constexpr NumberRange kUnitFaceNo{"FaceNo", 0.0, 12.0};  // 150-pixel cells of a 2048-pixel row
constexpr NumberRange kUnitRadius{"Radius", 0.0, 20.0};
// Skill tables.
constexpr NumberRange kSkillPower{"Power", 0.0, 100.0};
constexpr NumberRange kSkillCost{"Cost", 0.0, 9999.0};
constexpr NumberRange kSkillAreaScale{"AreaScale", 0.0, 10.0};
constexpr NumberRange kSkillAtkType{"AtkType", ATK_PHYSICAL, ATK_HEAL};
constexpr NumberRange kSkillInfoNum{"InfoNum", 0.0, 9999.0};
constexpr NumberRange kSkillIconNo{"IconNo", 0.0, 7.0};  // 100-pixel rows below 200 of a 1024-pixel atlas
// Attack areas.
constexpr NumberRange kAreaQuads{"quad count", 1.0, kMaxAreaQuads};
constexpr NumberRange kAreaRange{"range", 0.0, 200.0};
constexpr NumberRange kAreaReach{"reach", -200.0, 200.0};
constexpr NumberRange kAreaCorner{"corner", -200.0, 200.0};
// Effect cues.
constexpr NumberRange kCueCount{"cue count", 0.0, 1000.0};
constexpr NumberRange kCueFrame{"frame", 0.0, 9999.0};
constexpr NumberRange kCueKind{"kind", 0.0, 99.0};
constexpr NumberRange kCueFrom{"from", POS_ACTOR, POS_ACTOR_TRACK};
constexpr NumberRange kCueTo{"to", POS_ACTOR, POS_ACTOR_TRACK};
// Pixels of the 1024 x 1024 effect atlas.
constexpr NumberRange kCueCellX{"cell x", 0.0, 1024.0};
constexpr NumberRange kCueCellY{"cell y", 0.0, 1024.0};
constexpr NumberRange kCueCellW{"cell width", 0.0, 1024.0};
constexpr NumberRange kCueCellH{"cell height", 0.0, 1024.0};
// The map.
constexpr NumberRange kMapCells{"cell count", 0.0, kFieldCells};
constexpr NumberRange kMapHeight{"height", -100.0, 100.0};
constexpr NumberRange kMapTrees{"tree count", 0.0, kMaxTrees};
constexpr NumberRange kTreeX{"x", 0.0, 200.0};
constexpr NumberRange kTreeY{"y", -100.0, 100.0};
constexpr NumberRange kTreeZ{"z", 0.0, 200.0};
constexpr NumberRange kTreeW{"fourth value", -1000.0, 1000.0};  // read and ignored

std::string Quoted(std::string_view sjis) {
  std::string quoted = "\"";
  quoted += SjisToUtf8(sjis);
  quoted += '"';
  return quoted;
}

// A fixed text field, which may fill its whole size without a terminator.
std::string Field(const char* field, size_t size) { return Quoted(std::string_view(field, strnlen(field, size))); }

// Gathers the first thing wrong with one record; later checks of the same record say nothing more.
class RecordCheck {
 public:
  RecordCheck(std::string record, std::string* problem) : record_(std::move(record)), problem_(problem) {}

  bool Ok() const { return ok_; }

  // The value lies within the range (NaN does not); `where` tells which of several fields of one name.
  RecordCheck& Number(const NumberRange& range, double value, const std::string& where = "") {
    if (!ok_ || (value >= range.min && value <= range.max)) return *this;
    char text[96];
    // A whole number is shown whole: a count of 2147483647 would read as 2.14748e+09 otherwise.
    const bool whole = std::fabs(value) < 1e15 && value == std::trunc(value);
    std::snprintf(text, sizeof text, whole ? " %.0f is outside %g..%g" : " %g is outside %g..%g", value, range.min,
                  range.max);
    return Fail(std::string(range.field) + where + text);
  }
  // A number or a count that had to be read and was not.
  RecordCheck& Read(bool read, const std::string& what) { return read ? *this : Fail(what + " cannot be read"); }
  RecordCheck& Fail(const std::string& why) {
    if (ok_) *problem_ = record_ + ": " + why;
    ok_ = false;
    return *this;
  }

 private:
  std::string record_;
  std::string* problem_;
  bool ok_ = true;
};

std::string Index(const char* what, int64_t i) { return std::string(" ") + what + " " + std::to_string(i); }

}  // namespace

bool CheckUnitNumbers(const CHARDATA_2& u, std::string* problem) {
  RecordCheck c(std::string("the unit ") + Field(u.Name, sizeof u.Name), problem);
  c.Number(kUnitX, u.Pos.x).Number(kUnitY, u.Pos.y).Number(kUnitZ, u.Pos.z).Number(kUnitRot, u.Rot);
  c.Number(kUnitLevel, u.Level).Number(kUnitMaxHP, u.MaxHP).Number(kUnitMaxSP, u.MaxSP);
  c.Number(kUnitAT, u.AT).Number(kUnitDF, u.DF).Number(kUnitMAT, u.MAT).Number(kUnitMDF, u.MDF);
  c.Number(kUnitMOVE, u.MOVE).Number(kUnitSkillNum, u.SkillNum).Number(kUnitFaceNo, u.FaceNo);
  c.Number(kUnitRadius, u.Radius);
  return c.Ok();
}

bool CheckSkillNumbers(const SKILL& s, std::string_view unitName, std::string* problem) {
  RecordCheck c(std::string("the skill ") + Field(s.Name, sizeof s.Name) + " of " + Quoted(unitName), problem);
  c.Number(kSkillPower, s.Power).Number(kSkillCost, s.Cost).Number(kSkillAreaScale, s.AreaScale);
  c.Number(kSkillAtkType, s.AtkType).Number(kSkillInfoNum, s.InfoNum).Number(kSkillIconNo, s.IconNo);
  return c.Ok();
}

bool CheckAttackArea(DataReader r, std::string_view name, std::string* problem) {
  RecordCheck c(std::string("the area ") + Quoted(name), problem);
  if (!r.FindKey(name)) return c.Fail("it occurs nowhere").Ok();
  r.SkipLine(kActionLineSkip);
  r.SkipLine(kActionLineSkip);
  int32_t quads = 0, range = 0;
  float reach = 0.0f;
  c.Read(r.Int(&quads, true), kAreaQuads.field).Number(kAreaQuads, quads);
  c.Read(r.Int(&range, true), kAreaRange.field).Number(kAreaRange, range);
  c.Read(r.Float(&reach, true), kAreaReach.field).Number(kAreaReach, reach);
  static const char* const kAxes[] = {" x", " y", " z"};
  for (int32_t q = 0; q < quads && c.Ok(); ++q) {
    for (int v = 0; v < 4; ++v) {
      for (const char* axis : kAxes) {
        const std::string where = std::string(" ") + std::to_string(v + 1) + axis + Index("of quad", q + 1);
        float p = 0.0f;
        c.Read(r.Float(&p, true), std::string(kAreaCorner.field) + where).Number(kAreaCorner, p, where);
      }
    }
    r.SkipLine(kActionLineSkip);
  }
  return c.Ok();
}

bool CheckEffectCues(DataReader r, std::string_view unit, std::string_view skill, std::string* problem) {
  RecordCheck c(std::string("the cues of ") + Quoted(skill) + " of " + Quoted(unit), problem);
  DataReader head = r;
  if (!head.FindKey(unit) || !head.FindKey(skill)) return true;
  head.SkipLine(kActionLineSkip);
  int32_t count = 0;
  c.Read(head.Int(&count, true), kCueCount.field).Number(kCueCount, count);
  if (!c.Ok()) return false;
  ATK atk;
  ReadEffectCues(r, unit, skill, &atk);
  if (atk.EffectPointNum != count) {
    c.Fail(std::string("the count is ") + std::to_string(count) + " but " + std::to_string(atk.EffectPointNum) +
           " cues can be read");
  }
  for (int i = 0; i < atk.EffectPointNum && c.Ok(); ++i) {
    const EfectPoint& e = atk.lpEffectPoint[i];
    const std::string of = Index("of cue", i + 1);
    c.Number(kCueFrame, e.FrameNo, of).Number(kCueKind, e.EffectNo, of);
    c.Number(kCueFrom, e.PosType[0], of).Number(kCueTo, e.PosType[1], of);
    c.Number(kCueCellX, e.UsePos.x, of).Number(kCueCellY, e.UsePos.y, of);
    c.Number(kCueCellW, e.UseSize.x, of).Number(kCueCellH, e.UseSize.y, of);
  }
  FreeEffectPoints(&atk);
  return c.Ok();
}

bool CheckMapNumbers(DataReader r, std::string* problem) {
  RecordCheck c("the map", problem);
  int32_t n = 0, m = 0;
  c.Read(r.Int(&n, false), "the cell count along z").Number(kMapCells, n, " along z");
  c.Read(r.Int(&m, false), "the cell count along x").Number(kMapCells, m, " along x");
  for (int32_t i = 0; i <= n && c.Ok(); ++i) {
    for (int32_t j = 0; j <= m && c.Ok(); ++j) {
      const std::string where = std::string(" at x ") + std::to_string(10 * j) + ", z " + std::to_string(10 * i);
      float h = 0.0f;
      c.Read(r.Float(&h, true), std::string(kMapHeight.field) + where).Number(kMapHeight, h, where);
    }
  }
  int32_t trees = 0;
  c.Read(r.Int(&trees, false), kMapTrees.field).Number(kMapTrees, trees);
  for (int32_t k = 0; k < trees && c.Ok(); ++k) {
    const NumberRange* const kValues[] = {&kTreeX, &kTreeY, &kTreeZ, &kTreeW};
    for (const NumberRange* range : kValues) {
      const std::string where = Index("of tree", k + 1);
      float v = 0.0f;
      c.Read(r.Float(&v, true), std::string(range->field) + where).Number(*range, v, where);
    }
  }
  return c.Ok();
}
