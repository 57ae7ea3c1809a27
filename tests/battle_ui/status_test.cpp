// The status screen's zoom, pages and page changes, the unit panels of the field, and the whole-number
// figure of the skill values.
#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <string>
#include <vector>

#include "tests/battle_ui/ui_fixture.h"

namespace {

// This is the expected colour of the portrait and the blinking sign at full alpha.
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// The given alpha goes in the top byte over yellow. The status texts are expected at Yellow(255)
// except where a fade lowers the alpha.
D3DCOLOR Yellow(unsigned a) { return a << 24 | 0xFFFF00; }

// ---- The figure of a skill value ----

struct WholeCase {
  // This holds the float handed to FormatWhole and the exact text expected back.
  float value;
  const char* text;
};
// Nine significant digits keep near-half values such as 1.4999999f distinct from 1.5 in failure
// output.
void PrintTo(const WholeCase& c, std::ostream* os) { *os << std::setprecision(9) << c.value; }

class Whole : public ::testing::TestWithParam<WholeCase> {};

// Halves round away from zero in both directions (2.5 to 3, −2.5 to −3). 1.4999999f stays below
// the half and gives 1. A value near the float maximum is written with all its integer digits and
// no exponent.
TEST_P(Whole, HalvesGoAwayFromZero) {
  char out[64];
  FormatWhole(GetParam().value, out, sizeof out);
  EXPECT_STREQ(out, GetParam().text) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Table, Whole,
                         ::testing::Values(WholeCase{12.5f, "13"}, WholeCase{0.5f, "1"}, WholeCase{2.4f, "2"},
                                           WholeCase{2.5f, "3"}, WholeCase{3.5f, "4"}, WholeCase{0.0f, "0"},
                                           WholeCase{1.4999999f, "1"}, WholeCase{99.5f, "100"},
                                           WholeCase{-2.5f, "-3"}, WholeCase{1234567.0f, "1234567"},
                                           WholeCase{3.4e38f, "339999995214436424907732413799364296704"}));

// A 4-byte buffer takes the first three digits of 123456 and a terminating zero, rather than
// overrunning.
TEST(WholeBuffer, ShortBufferIsCutAndTerminated) {
  char out[4] = {'x', 'x', 'x', 'x'};
  FormatWhole(123456.0f, out, sizeof out);
  EXPECT_STREQ(out, "123");
}

// ---- The status screen ----

class StatusScreen : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The fixed figures give page 1 known texts to compare: 85/120, 30/40 and the four stats.
    CHARDATA_2 u = Hero("ミオ", 85, 120, 30, 40);
    std::snprintf(u.Title, sizeof u.Title, "%s", "魔導士");
    u.Level = 12;
    u.AT = 40;
    u.DF = 31;
    u.MAT = 55;
    u.MDF = 47;
    u.MOVE = 12.9f;
    u.FaceNo = 2;
    b_->SetUnits({u});
    b_->ActionChar = 0;
    b_->Phase = PHASE_STATUS;
    b_->StatusState = STATUS_ZOOM_IN;
    // Scale 0 with the zoom state is the starting point. Each Status() adds 0.06 to the scale.
    b_->StatusScale = 0.0f;
  }
  // Runs the zoom to its end: page 1 at rest.
  void ZoomIn() {
    // Twenty frames are what the zoom takes. The assert stops a test at once if the state machine
    // did not reach page 1.
    for (int i = 0; i < 20; ++i) Status();
    ASSERT_EQ(b_->StatusState, STATUS_PAGE1);
  }
  // The status texture's 600 by 900 region is split into two layers: the upper half rows 0 to 450
  // and the lower half rows 450 to 900.
  std::vector<Quad> Upper() const { return Cells(b_->lpStatusTex, 0, 0, 600, 450); }
  std::vector<Quad> Lower() const { return Cells(b_->lpStatusTex, 0, 450, 600, 900); }
};

TEST_F(StatusScreen, ZoomGrowsFromTheCornerAndThe20thFrameShowsPage1AtFullScale) {
  float scale = 0.0f;
  for (int frame = 1; frame <= 19; ++frame) {
    Status();
    // The expectation is accumulated the same way the screen does it, so float steps match. For
    // example, frame 19 gives 19 × 0.06 = 1.14.
    scale += 0.06f;
    SCOPED_TRACE(frame);
    EXPECT_EQ(b_->StatusState, STATUS_ZOOM_IN);
    // During the zoom only the upper layer is drawn, scaled about 50, 50 × scale, with no text.
    ASSERT_EQ(device_->quads.size(), 1u);
    const Quad& q = device_->quads[0];
    EXPECT_TRUE(q.Cell(0, 0, 600, 450));
    EXPECT_NEAR(q.x, 50.0f * scale, 1e-3);
    EXPECT_NEAR(q.y, 50.0f * scale, 1e-3);
    EXPECT_NEAR(q.w, 600.0f * scale, 1e-2);
    EXPECT_TRUE(texts_.empty());
  }
  EXPECT_NEAR(b_->StatusScale, 1.14f, 1e-5);
  Status();
  EXPECT_EQ(b_->StatusState, STATUS_PAGE1);
  // The 20th frame still adds its step, leaving 1.16, and the page is drawn at that scale. The
  // layer spans 58 to 754 across (50 and 650 × 1.16) and ends at 500 × 1.16 = 580 down.
  EXPECT_FLOAT_EQ(b_->StatusScale, 1.1f + 0.06f);
  // The zoom picture, then page 1 complete: both layers, portrait and sign.
  auto upper = Upper();
  ASSERT_EQ(upper.size(), 2u);
  ASSERT_EQ(Lower().size(), 1u);
  EXPECT_NEAR(upper[1].x, 58.0f, 1e-3);
  EXPECT_NEAR(upper[1].x + upper[1].w, 754.0f, 1e-2);
  EXPECT_NEAR(upper[1].y + upper[1].h, 580.0f, 1e-2);
  EXPECT_EQ(Cells(b_->lpFaceTex, 300, 0, 450, 150).size(), 1u);
  EXPECT_EQ(Cells(b_->lpStatusTex, 600, 100, 700, 200).size(), 1u);
  // These are the ten page-1 texts: seven figures on the left and three lines beside the portrait.
  EXPECT_EQ(texts_.size(), 10u);
  Matrix m;
  b_->lpSprite->GetTransform(&m);
  // The transform is back to identity after the scaled drawing.
  EXPECT_EQ(m, Matrix::Identity());
}

TEST_F(StatusScreen, Page1FiguresPortraitAndSign) {
  ZoomIn();
  Status();
  struct Row {
    const char* text;
    LONG x, y;
  };
  const Row rows[] = {{"85/120", 300, 114},   {"30/40", 300, 176},   {"40", 300, 238},
                      {"31", 300, 300},       {"55", 300, 362},      {"47", 300, 424},
                      {"12", 300, 486},       {"       12", 520, 336}, {"   ミオ", 520, 417},
                      {"   魔導士", 520, 492}};
  ASSERT_EQ(texts_.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(texts_[i].text, rows[i].text);
    EXPECT_EQ(texts_[i].rect.left, rows[i].x);
    EXPECT_EQ(texts_[i].rect.top, rows[i].y);
    // Page-1 texts use the big font with no sprite, so they are drawn in screen space.
    EXPECT_EQ(texts_[i].font, b_->lpFontBig);
    EXPECT_EQ(texts_[i].sprite, nullptr);
    EXPECT_EQ(texts_[i].color, Yellow(255));
  }
  auto face = Cells(b_->lpFaceTex, 300, 0, 450, 150);
  ASSERT_EQ(face.size(), 1u);
  // The 150-texel portrait cell is drawn 225 wide (1.5 times) at 510, 114. The 100-texel sign cell
  // is drawn 50 wide at 700, 505.
  EXPECT_NEAR(face[0].x, 510.0f, 1e-3);
  EXPECT_NEAR(face[0].y, 114.0f, 1e-3);
  EXPECT_NEAR(face[0].w, 225.0f, 1e-3);
  EXPECT_EQ(face[0].color, kWhite);
  auto sign = Cells(b_->lpStatusTex, 600, 100, 700, 200);
  ASSERT_EQ(sign.size(), 1u);
  EXPECT_NEAR(sign[0].x, 700.0f, 1e-3);
  EXPECT_NEAR(sign[0].y, 505.0f, 1e-3);
  EXPECT_NEAR(sign[0].w, 50.0f, 1e-3);
  // Lower layer first, the upper one over it, both at rest.
  ASSERT_GE(device_->quads.size(), 2u);
  EXPECT_TRUE(device_->quads[0].Cell(0, 450, 600, 900));
  EXPECT_TRUE(device_->quads[1].Cell(0, 0, 600, 450));
  // On page 1 the lower layer is drawn first, and at rest it sits at 50 × 1.16 = 58.
  EXPECT_NEAR(device_->quads[0].y, 58.0f, 1e-3);
}

// An enemy's layers take the 0xFFFF0000 tint from the first zoom frame and through page 1, while
// every text keeps the yellow of a hero's.
TEST_F(StatusScreen, EnemyIsTintedRedAndItsTextsStayYellow) {
  b_->lpCharData[0].EnemyFlg = 1;
  Status();
  EXPECT_EQ(Upper().at(0).color, 0xFFFF0000u);
  for (int i = 0; i < 19; ++i) Status();
  EXPECT_EQ(Upper().at(1).color, 0xFFFF0000u);
  EXPECT_EQ(Lower().at(0).color, 0xFFFF0000u);
  for (const UiText& t : texts_) EXPECT_EQ(t.color, Yellow(255));
}

// Each leg runs 26 frames and the state changes on the 26th. Fading texts lose 10 alpha a frame (5
// left at frame 25, 0 at 26) and rising ones gain 10 (250, then 255). The upper layer moves
// upperStep per frame and the lower one mirrors it about 50, both times the rest scale.
TEST_F(StatusScreen, PageChangesTake26FramesEachHalfAndTheLayersComeBack) {
  b_->lpCharData[0].SkillNum = 2;
  b_->SetSkills({Skill("炎", 5, ATK_MAGIC, 0), Skill("氷", 6, ATK_MAGIC, 0)});
  ZoomIn();
  const float scale = b_->StatusScale;
  struct Leg {
    int16_t from, to;
    float upperStep;  // units per frame before the scale
  };
  b_->StatusState = STATUS_PAGE1_OUT;
  const Leg legs[] = {{STATUS_PAGE1_OUT, STATUS_PAGE2_IN, -10.0f},
                      {STATUS_PAGE2_IN, STATUS_PAGE2, 10.0f},
                      {STATUS_PAGE2_OUT, STATUS_PAGE1_IN, 10.0f},
                      {STATUS_PAGE1_IN, STATUS_PAGE1, -10.0f}};
  for (const Leg& leg : legs) {
    SCOPED_TRACE(leg.from);
    // Page 2 is left only through its out state, entered here with the skill cursor on 1 to show
    // that going back to page 1 clears it.
    if (leg.from == STATUS_PAGE2_OUT) {
      b_->StatusSkill = 1;
      b_->StatusState = STATUS_PAGE2_OUT;
    }
    ASSERT_EQ(b_->StatusState, leg.from);
    for (int frame = 1; frame <= 26; ++frame) {
      Status();
      EXPECT_EQ(b_->StatusState, frame < 26 ? leg.from : leg.to) << frame;
      const bool rising = leg.from == STATUS_PAGE2_IN || leg.from == STATUS_PAGE1_IN;
      const int a = rising ? (frame < 26 ? 10 * frame : 255) : (frame < 26 ? 255 - 10 * frame : 0);
      ASSERT_FALSE(texts_.empty());
      EXPECT_EQ(texts_.back().color >> 24, static_cast<unsigned>(a)) << frame;
      // Going out, the offset grows with the frame. Coming in, it shrinks to 0 at frame 26. In
      // frame 5 of the page-1 exit, for example, the offset is −50, which puts the upper layer at
      // 0 and the lower at 100 × 1.16.
      const float offset = leg.upperStep * (rising ? 26 - frame : frame);
      const auto up = Upper();
      const auto low = Lower();
      ASSERT_EQ(up.size(), 1u);
      ASSERT_EQ(low.size(), 1u);
      const float upperY = rising ? 50.0f - offset : 50.0f + offset;
      EXPECT_NEAR(up[0].y, upperY * scale, 1e-2) << frame;
      EXPECT_NEAR(low[0].y, (100.0f - upperY) * scale, 1e-2) << frame;
    }
  }
  // StatusSkill is back to 0 after the return to page 1.
  EXPECT_EQ(b_->StatusSkill, 0);
  Status();
  // One more frame on page 1 shows both layers at rest at 58.
  EXPECT_NEAR(Upper().at(0).y, 58.0f, 1e-3);
  EXPECT_NEAR(Lower().at(0).y, 58.0f, 1e-3);
}

// Twelve frames stop the page-1 exit halfway. Setting the zoom state and a scale of 0 stands for
// leaving and reopening the screen. Afterwards both layers are at rest and every text is opaque,
// so no offset or alpha carries over.
TEST_F(StatusScreen, ChangeLeftMidFadeLeavesNoTraceOnTheNextOpening) {
  ZoomIn();
  b_->StatusState = STATUS_PAGE1_OUT;
  for (int i = 0; i < 12; ++i) Status();
  // Leaving the screen puts the state back to the zoom.
  b_->StatusState = STATUS_ZOOM_IN;
  b_->StatusScale = 0.0f;
  ZoomIn();
  Status();
  EXPECT_NEAR(Upper().at(0).y, 58.0f, 1e-3);
  EXPECT_NEAR(Lower().at(0).y, 58.0f, 1e-3);
  for (const UiText& t : texts_) EXPECT_EQ(t.color, Yellow(255));
}

TEST_F(StatusScreen, SignBlinksAsASawToothOf51Frames) {
  ZoomIn();
  for (int i = 0; i < 60; ++i) {
    Status();
    const auto sign = Cells(b_->lpStatusTex, 600, 100, 700, 200);
    ASSERT_EQ(sign.size(), 1u);
    // 5 × g_statusFrames % 255 climbs by 5 a frame and wraps to 0 every 51 frames, since 5 × 51 =
    // 255. Sixty frames cross one wrap.
    ASSERT_EQ(sign[0].color, static_cast<D3DCOLOR>(5 * g_statusFrames % 255) << 24 | 0xFFFFFF)
        << "frame " << g_statusFrames;
  }
}

TEST_F(StatusScreen, Page2SkillsFiguresDescriptionAndIcon) {
  CHARDATA_2& u = b_->lpCharData[0];
  u.SkillNum = 3;
  // 0.3125 × AT 40 = 12.5, which must appear as 13 under the away-from-zero rounding.
  SKILL slash = Skill("斬撃", 4, ATK_PHYSICAL, 0, 0.3125f);  // 0.3125 x AT 40 = 12.5
  slash.InfoNum = 3;
  slash.IconNo = 5;
  // Twenty characters: two lines, the second of two.
  std::snprintf(slash.Explain, sizeof slash.Explain, "%s", "あいうえおかきくけこさしすせそたちつてと");
  SKILL fire = Skill("火炎", 9, ATK_MAGIC, 1, 0.5f);
  std::snprintf(fire.Explain, sizeof fire.Explain, "%s", "炎A");  // ends on a lone byte
  // The list is fire, slash, heal, so StatusSkill 1 picks slash, the second row.
  b_->SetSkills({fire, slash, Skill("癒し", 2, ATK_HEAL, 0, 1.0f)});
  ZoomIn();
  b_->StatusState = STATUS_PAGE2;
  b_->StatusSkill = 1;
  Status();

  ASSERT_GE(texts_.size(), 6u);
  const char* names[] = {"火炎", "斬撃", "癒し"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(texts_[k].text, names[k]);
    // Skill names are set in italics at left 130, 60 apart from top 170. The selected row is red
    // and the others yellow.
    EXPECT_EQ(texts_[k].rect.left, 130);
    EXPECT_EQ(texts_[k].rect.top, 170 + 60 * k);
    EXPECT_EQ(texts_[k].font, b_->lpFontItalic);
    EXPECT_EQ(texts_[k].color, k == 1 ? 0xFFFF0000u : Yellow(255));
  }
  const struct {
    const char* text;
    LONG y;
  } figures[] = {{"13", 135}, {"4", 175}, {"3", 215}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(texts_[3 + i].text, figures[i].text);
    EXPECT_EQ(texts_[3 + i].rect.left, 450);
    EXPECT_EQ(texts_[3 + i].rect.top, figures[i].y);
  }
  // Each two-byte character of the description is its own text. Eighteen go on a line at 20 steps,
  // so character 18 (て) opens the second line at 350, 340.
  ASSERT_EQ(texts_.size(), 6u + 20u);
  for (int j = 0; j < 20; ++j) {
    const UiText& t = texts_[6 + j];
    EXPECT_EQ(t.text.size(), 2u) << j;
    EXPECT_EQ(t.rect.left, 350 + 20 * (j % 18)) << j;
    EXPECT_EQ(t.rect.top, 320 + 20 * (j / 18)) << j;
  }
  EXPECT_EQ(texts_[6].text, "あ");
  EXPECT_EQ(texts_[6 + 18].text, "て");
  // The icon cell drawn for IconNo 5 is twice its 100-texel size, at 530, 100, beside the sign
  // cell.
  auto icon = Cells(b_->lpStatusTex, 600, 700, 700, 800);
  ASSERT_EQ(icon.size(), 1u);
  EXPECT_NEAR(icon[0].x, 530.0f, 1e-3);
  EXPECT_NEAR(icon[0].y, 100.0f, 1e-3);
  EXPECT_NEAR(icon[0].w, 200.0f, 1e-3);
  EXPECT_EQ(Cells(b_->lpStatusTex, 700, 100, 800, 200).size(), 1u);
  // Page 2 lays the lower layer over the upper one.
  EXPECT_TRUE(device_->quads[0].Cell(0, 0, 600, 450));
  EXPECT_TRUE(device_->quads[1].Cell(0, 450, 600, 900));

  // A magic skill takes MAT: 0.5 x 55 = 27.5, shown as 28; the description stops at its lone last byte.
  b_->StatusSkill = 0;
  Status();
  EXPECT_EQ(texts_[3].text, "28");
  // 炎A gives one two-byte text and one one-byte text.
  ASSERT_EQ(texts_.size(), 6u + 2u);
  EXPECT_EQ(texts_[6].text, "炎");
  EXPECT_EQ(texts_[7].text, "A");
}

// With no skills, page 2 emits no text and only three quads: the two layers and the sign.
TEST_F(StatusScreen, UnitWithoutSpecialSkillsShowsOnlyTheLayersAndTheSign) {
  b_->SetSkills({});
  ZoomIn();
  b_->StatusState = STATUS_PAGE2;
  Status();
  EXPECT_TRUE(texts_.empty());
  EXPECT_EQ(device_->quads.size(), 3u);
  EXPECT_EQ(Cells(b_->lpStatusTex, 700, 100, 800, 200).size(), 1u);
}

TEST_F(StatusScreen, DescriptionFillingItsWholeFieldStopsAtItsEnd) {
  b_->lpCharData[0].SkillNum = 1;
  SKILL s = Skill("x", 1, ATK_MAGIC, 0);
  std::memset(s.Explain, 'A', sizeof s.Explain);  // no terminating zero
  b_->SetSkills({s});
  ZoomIn();
  b_->StatusState = STATUS_PAGE2;
  Status();
  // Besides the name and three figures, the number of texts depends only on the size of the
  // Explain field, since it has no terminator to end on.
  EXPECT_EQ(texts_.size(), 4u + sizeof s.Explain / 2);
}

// ---- The unit panels ----

class UnitPanels : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Unit 0 is a hero with MaxSP 0, and units 1 to 3 are copies of one enemy. The target tests
    // need several enemies.
    CHARDATA_2 hero = Hero("ガルデン", 85, 120, 0, 0);
    hero.Level = 7;
    hero.FaceNo = 3;
    CHARDATA_2 enemy = Hero("青スライム", 5, 50, 12, 20);
    enemy.EnemyFlg = 1;
    enemy.Level = 10;
    b_->SetUnits({hero, enemy, enemy, enemy});
    b_->Phase = PHASE_SELECT;
    b_->ActionChar = -1;
    Sub();  // nothing hovered: the slide starts over
  }
  // The unit panel cell is 190 by 124 texels of the menu texture.
  std::vector<Quad> Panels() const { return Cells(b_->lpMenuTex, 0, 320, 190, 444); }
};

TEST_F(UnitPanels, HoverPanelSlidesInOverTenFramesAndRestartsWhenNothingIsHovered) {
  b_->ActionChar = 0;
  b_->lpCharData[0].State = ST_HOVER;
  float s = 0.0f;
  for (int frame = 1; frame <= 12; ++frame) {
    Sub();
    // The slide fraction is accumulated like the screen's, 0.1 a frame up to 1. The panel travels
    // from −190, −124 to 15, 15, so frame 1 lands at −190 + 20.5 = −169.5.
    s = std::fmin(s + 0.1f, 1.0f);
    auto p = Panels();
    ASSERT_EQ(p.size(), 1u) << frame;
    EXPECT_NEAR(p[0].x, -190.0f + 205.0f * s, 1e-3) << frame;
    EXPECT_NEAR(p[0].y, -124.0f + 139.0f * s, 1e-3) << frame;
  }
  EXPECT_FLOAT_EQ(Panels()[0].x, 15.0f);
  // Straight to another unit: new contents, no new slide.
  b_->lpCharData[0].State = 0;
  b_->lpCharData[1].State = ST_HOVER;
  b_->ActionChar = 1;
  // Hovering another unit keeps the finished slide. The enemy panel is tinted 0xFFFF0000 where a
  // hero's is 0xFF0000FF.
  Sub();
  EXPECT_FLOAT_EQ(Panels().at(0).x, 15.0f);
  EXPECT_EQ(Panels()[0].color, 0xFFFF0000u);
  // Off every unit: gone, and the next one slides in from the start.
  b_->lpCharData[1].State = 0;
  // With no hovered unit nothing is drawn. The next hover restarts at the first-frame position of
  // −169.5.
  Sub();
  EXPECT_TRUE(device_->quads.empty());
  b_->lpCharData[1].State = ST_HOVER;
  Sub();
  EXPECT_NEAR(Panels().at(0).x, -169.5f, 1e-3);
}

TEST_F(UnitPanels, PanelShowsNameFiguresBarsAndPortrait) {
  b_->ActionChar = 0;
  b_->lpCharData[0].State = ST_HOVER;
  for (int i = 0; i < 10; ++i) Sub();
  auto p = Panels();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].color, 0xFF0000FFu);
  auto strip = Cells(b_->lpMenuTex, 100, 450, 121, 510);
  ASSERT_EQ(strip.size(), 1u);
  // The strip cell 100, 450 to 121, 510 sits at 95, 50 beside the portrait.
  EXPECT_FLOAT_EQ(strip[0].x, 95.0f);
  EXPECT_FLOAT_EQ(strip[0].y, 50.0f);
  // HP 85 of 120: a 70-texel bar; MaxSP 0: no SP bar.
  auto hp = Cells(b_->lpMenuTex, 0, 280, 70, 285);
  ASSERT_EQ(hp.size(), 1u);
  EXPECT_FLOAT_EQ(hp[0].x, 95.0f);
  EXPECT_FLOAT_EQ(hp[0].y, 85.0f);
  EXPECT_FLOAT_EQ(hp[0].w, 70.0f);
  // Texture row 300 is the SP bar's. No quad from it appears when MaxSP is 0.
  for (const Quad& q : Of(b_->lpMenuTex)) EXPECT_NE(q.t, 300) << "SP bar";
  // Digits: level 7 in the last of two places, HP 85 in the last two of four, SP 0 as one digit.
  std::vector<std::pair<float, float>> digitAt;
  std::vector<long> digits;
  for (const Quad& q : Of(b_->lpMenuTex)) {
    // Digit cells are 10 wide on texture rows 450 to 465, so a quad's left edge divided by 10 is
    // the digit it shows.
    if (q.t == 450 && q.b == 465) {
      digitAt.emplace_back(q.x, q.y);
      digits.push_back(q.l / 10);
    }
  }
  const std::vector<long> expectDigits = {7, 8, 5, 0};
  const std::vector<std::pair<float, float>> expectAt = {{185.0f, 46.0f}, {175.0f, 66.0f}, {185.0f, 66.0f},
                                                         {185.0f, 96.0f}};
  EXPECT_EQ(digits, expectDigits);
  EXPECT_EQ(digitAt, expectAt);
  auto face = Cells(b_->lpFaceTex, 225, 150, 300, 255);
  ASSERT_EQ(face.size(), 1u);
  EXPECT_FLOAT_EQ(face[0].x, 20.0f);
  EXPECT_FLOAT_EQ(face[0].y, 40.0f);
  // The name is the panel's only text, drawn through the battle's sprite at 95, 25.
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(texts_[0].text, "ガルデン");
  EXPECT_EQ(texts_[0].rect.left, 95);
  EXPECT_EQ(texts_[0].rect.top, 25);
  EXPECT_EQ(texts_[0].sprite, b_->lpSprite);
}

struct DigitCase {
  int16_t level, hp;
  std::vector<long> digits;
};
void PrintTo(const DigitCase& c, std::ostream* os) { *os << "level " << c.level << " hp " << c.hp; }

class PanelDigits : public UnitPanels, public ::testing::WithParamInterface<DigitCase> {};

// MaxHP 9999 lets HP use all four places. The digits come out as level, then HP, then SP 0.
TEST_P(PanelDigits, FiguresStayOnDigitCells) {
  CHARDATA_2& u = b_->lpCharData[0];
  u.Level = GetParam().level;
  u.HP = GetParam().hp;
  u.MaxHP = 9999;
  u.SP = 0;
  u.State = ST_HOVER;
  b_->ActionChar = 0;
  Sub();
  std::vector<long> digits;
  for (const Quad& q : Of(b_->lpMenuTex))
    if (q.t == 450 && q.b == 465) digits.push_back(q.l / 10);
  EXPECT_EQ(digits, GetParam().digits);
}

// Inner zeros are drawn (1005 gives 1, 0, 0, 5), but a zero figure is a single 0. Values past
// their places are capped at 99 and 9999, and negatives show as 0.
INSTANTIATE_TEST_SUITE_P(Figures, PanelDigits,
                         ::testing::Values(DigitCase{99, 9999, {9, 9, 9, 9, 9, 9, 0}},
                                           DigitCase{10, 1005, {1, 0, 1, 0, 0, 5, 0}},
                                           DigitCase{0, 0, {0, 0, 0}},
                                           // Beyond their places: the widest figure that fits.
                                           DigitCase{150, 12345, {9, 9, 9, 9, 9, 9, 0}},
                                           DigitCase{-3, -20, {0, 0, 0}}));

// The earlier finished hover slide is why the target panels appear at once without sliding in.
TEST_F(UnitPanels, AreaTargetsStackDownTheRightEdgeScrolledByTheTargetNumber) {
  // The hover panel finished its slide: the target panels start at their end positions.
  b_->ActionChar = 0;
  b_->lpCharData[0].State = ST_HOVER;
  for (int i = 0; i < 10; ++i) Sub();
  b_->lpCharData[0].State = 0;
  b_->Phase = PHASE_TARGET;
  b_->Atk.MultiFlg = true;
  b_->TargetNo = 1;
  for (int i = 1; i < 4; ++i) b_->lpCharData[i].State = ST_TARGET;
  Sub();
  auto p = Panels();
  ASSERT_EQ(p.size(), 3u);
  // The three targets stack 124 apart at x 595, and TargetNo 1 puts the second at 15. That gives
  // 15 + 124 × (i − 1): −109, 15, 139.
  const float ys[] = {-109.0f, 15.0f, 139.0f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(p[i].x, 595.0f);
    EXPECT_FLOAT_EQ(p[i].y, ys[i]);
  }
  // The portrait sits flush with the panel's left edge.
  auto face = Cells(b_->lpFaceTex, 0, 150, 75, 255);
  ASSERT_EQ(face.size(), 3u);
  EXPECT_FLOAT_EQ(face[1].x, 595.0f);
  EXPECT_FLOAT_EQ(face[1].y, 40.0f);
}

TEST_F(UnitPanels, SingleTargetSlidesInFromTheTopRight) {
  b_->Phase = PHASE_TARGET;
  // In the target phase with no target, this frame restarts the slide, so the next frames start it
  // from the right edge.
  Sub();  // no target: the slide starts over
  b_->Atk.MultiFlg = false;
  b_->TargetNo = 3;
  b_->lpCharData[2].State = ST_TARGET;
  // Each frame adds one step per target and one after the scan.
  const float expectX[] = {924.0f - 32.9f, 924.0f - 32.9f * 3, 924.0f - 32.9f * 5, 924.0f - 32.9f * 7,
                           924.0f - 32.9f * 9, 595.0f};
  for (float x : expectX) {
    Sub();
    auto p = Panels();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0].x, x, 1e-3);
  }
  EXPECT_FLOAT_EQ(Panels()[0].y, 15.0f);
}

TEST_F(UnitPanels, OtherPhasesDrawNoPanel) {
  // Even with the hover and target bits both set and an action unit chosen, these phases draw no
  // unit panel.
  b_->lpCharData[0].State = ST_HOVER | ST_TARGET;
  b_->ActionChar = 0;
  for (int phase : {PHASE_START, PHASE_MOVE_SELECT, PHASE_ACTION, PHASE_STATUS, PHASE_ENEMY}) {
    b_->Phase = phase;
    Sub();
    EXPECT_TRUE(device_->quads.empty()) << phase;
  }
}

}  // namespace
