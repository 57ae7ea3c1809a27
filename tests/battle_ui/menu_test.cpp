// The command menu, the turn menu and the help hints, read from the sprite quads and texts they produce.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/run_state.h"
#include "platform/core/text.h"
#include "tests/battle_ui/ui_fixture.h"

namespace {

// kWhite is the colour of an enabled row and kGrey the colour of a refused one in the command-row
// table below.
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFF646464;

// The zoom of the n-th frame after a restart, as single-precision tenths capped at 1.
float ZoomAt(int n) {
  // Adding 0.1f frame by frame with the cap repeats the float rounding of a per-frame accumulator,
  // which n * 0.1f would not. Any n of 10 or more gives exactly 1.0, which the test checks at
  // frame 10.
  float z = 0.0f;
  for (int i = 0; i < n; ++i) z = std::fmin(z + 0.1f, 1.0f);
  return z;
}

// The one hero is the acting unit in the command phase. Each test then sets the Input fields it
// needs before calling Command().
class CommandMenu : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    b_->SetUnits({Hero("a", 10, 10, 10, 10)});
    b_->ActionChar = 0;
    b_->Phase = PHASE_COMMAND;
  }
};

TEST_F(CommandMenu, PanelZoomsFromItsCornerInTenFramesAfterARequestAndStays) {
  // The request is consumed on the first frame: the loop expects CommandReset to read 0 after
  // every call.
  b_->Input.CommandReset = 1;
  b_->Input.CommandCursor = 2;
  for (int frame = 1; frame <= 12; ++frame) {
    Command();
    SCOPED_TRACE(frame);
    EXPECT_EQ(b_->Input.CommandReset, 0);
    const float z = ZoomAt(frame);
    // Only the panel's size follows the zoom, while its corner stays at 400, 300. At frame 3, for
    // example, z is 0.3, giving a quad 30 wide and 37.5 high.
    auto panel = Cells(b_->lpMenuTex, 0, 0, 100, 125);
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_FLOAT_EQ(panel[0].x, 400.0f);
    EXPECT_FLOAT_EQ(panel[0].y, 300.0f);
    EXPECT_NEAR(panel[0].w, 100.0f * z, 1e-3);
    EXPECT_NEAR(panel[0].h, 125.0f * z, 1e-3);
    // The panel is drawn with the alpha byte 0x9B over white, the same value on every frame.
    EXPECT_EQ(panel[0].color, 0x9BFFFFFFu);
    // The highlight keeps its position (402, 362 with cursor 2) from the first frame. Only its
    // width follows the zoom, so it grows from the same left edge as the panel.
    auto bar = Cells(b_->lpMenuTex, 0, 160, 96, 190);
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_NEAR(bar[0].x, 402.0f, 1e-3);
    EXPECT_NEAR(bar[0].y, 362.0f, 1e-3);
    EXPECT_NEAR(bar[0].w, 96.0f * z, 1e-3);
    // The labels zoom with the panel: their rectangles are in its transform.
    const UiText* row = Text("状態");
    ASSERT_NE(row, nullptr);
    EXPECT_NEAR(row->transform(0, 0), z, 1e-6);
    EXPECT_FLOAT_EQ(row->transform(3, 0), 400.0f);
    EXPECT_FLOAT_EQ(row->transform(3, 1), 300.0f);
  }
  // This confirms the cap is reached at frame 10, so frames 11 and 12 above check that the panel
  // stays at full size.
  EXPECT_EQ(ZoomAt(10), 1.0f);
  // Shown again without a request: at full size at once.
  Command();
  // With no request pending the menu draws at zoom 1 at once, and it leaves the sprite transform
  // at identity so that later sprites are not scaled.
  EXPECT_FLOAT_EQ(Cells(b_->lpMenuTex, 0, 0, 100, 125)[0].w, 100.0f);
  Matrix m;
  b_->lpSprite->GetTransform(&m);
  EXPECT_EQ(m, Matrix::Identity());
}

// This holds the State bits given to unit 0 and the expected colour of each of the four command
// rows, in label order.
struct GreyCase {
  int16_t state;
  std::vector<D3DCOLOR> rows;  // 移動 攻撃 特殊 状態
};
// Failure output names a case by its state bits instead of dumping the struct's bytes.
void PrintTo(const GreyCase& c, std::ostream* os) { *os << "state " << c.state; }

class CommandRows : public CommandMenu, public ::testing::WithParamInterface<GreyCase> {};

// Rows are laid 30 apart from top 7 (7, 37, 67, 97) and centred across the 100-wide panel. Greying
// rows moves nothing, and the single highlight quad stays drawn for cursor 1.
TEST_P(CommandRows, RefusedCommandsAreGreyAndTheHighlightStaysOnItsRow) {
  b_->lpCharData[0].State = GetParam().state;
  b_->Input.CommandCursor = 1;
  Command();
  const char* labels[] = {"移動", "攻撃", "特殊", "状態"};
  for (int i = 0; i < 4; ++i) {
    const UiText* t = Text(labels[i]);
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(t->color, GetParam().rows[i]) << i;
    EXPECT_EQ(t->rect.top, 7 + 30 * i);
    EXPECT_EQ(t->rect.left, 0);
    EXPECT_EQ(t->rect.right, 100);
    EXPECT_EQ(t->format, DT_NOCLIP | DT_CENTER);
    EXPECT_EQ(t->font, b_->lpFont);
  }
  EXPECT_EQ(Cells(b_->lpMenuTex, 0, 160, 96, 190).size(), 1u);
}

// ST_MOVED greys only the first row and ST_ACTED the second and third. With all three flags the
// first three rows are grey. The fourth row is white in every case.
INSTANTIATE_TEST_SUITE_P(States, CommandRows,
                         ::testing::Values(GreyCase{0, {kWhite, kWhite, kWhite, kWhite}},
                                           GreyCase{ST_MOVED, {kGrey, kWhite, kWhite, kWhite}},
                                           GreyCase{ST_ACTED, {kWhite, kGrey, kGrey, kWhite}},
                                           GreyCase{ST_MOVED | ST_ACTED | ST_HOVER, {kGrey, kGrey, kGrey, kWhite}}));

// With SP 10 and costs 5, 20 and 10, the affordable magic skill, the magic skill costing more than
// the unit's SP and the physical skill each get a different colour in the table below.
TEST_F(CommandMenu, SkillListRowsCostsColoursAndDescription) {
  b_->lpCharData[0].SP = 10;
  b_->lpCharData[0].SkillNum = 3;
  b_->SetSkills({Skill("炎", 5, ATK_MAGIC, 1), Skill("雷", 20, ATK_MAGIC, 1), Skill("斬", 10, ATK_PHYSICAL, 0)});
  b_->Input.CommandLevel = 1;
  b_->Input.CommandCursor = COMMAND_SPECIAL;
  b_->Input.SkillCursor = 2;
  // A request of 2 restarts the zoom of the skill panel and is cleared to 0 after one frame, as
  // for the command panel.
  b_->Input.CommandReset = 2;
  Command();
  EXPECT_EQ(b_->Input.CommandReset, 0);

  // Both panels: the command highlight keeps its row.
  EXPECT_EQ(Cells(b_->lpMenuTex, 0, 0, 100, 125).size(), 1u);
  EXPECT_NEAR(Cells(b_->lpMenuTex, 0, 160, 96, 190).at(0).y, 362.0f, 1e-3);
  auto panel = Cells(b_->lpMenuTex, 110, 0, 300, 176);
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_FLOAT_EQ(panel[0].x, 500.0f);
  EXPECT_FLOAT_EQ(panel[0].y, 336.0f);
  // The skill cell is 190 by 176 texels and is stretched 1.5 times across only. At frame 1 the
  // zoom of 0.1 gives 190 × 1.5 × 0.1 = 28.5 wide and 176 × 0.1 = 17.6 high.
  EXPECT_NEAR(panel[0].w, 190.0f * 1.5f * 0.1f, 1e-3);
  EXPECT_NEAR(panel[0].h, 17.6f, 1e-3);

  // The header, with its full-width blanks, is looked up by its exact string. Its scale of 1 while
  // the panel is at 0.1 shows it is not drawn inside the zooming transform.
  const UiText* header = Text("　技名　　　　　　　　　　　消費");
  ASSERT_NE(header, nullptr);
  EXPECT_FLOAT_EQ(header->transform(3, 0), 502.0f);
  EXPECT_FLOAT_EQ(header->transform(3, 1), 340.0f);
  EXPECT_FLOAT_EQ(header->transform(0, 0), 1.0f);

  struct Row {
    const char* name;
    const char* cost;
    D3DCOLOR colour;
  };
  // The cost strings must match exactly, bar and blanks included. The name and its cost share one
  // colour.
  const Row rows[] = {{"炎", "|  5 ", D3DCOLOR_XRGB(255, 50, 255)},
                      {"雷", "|  20 ", D3DCOLOR_XRGB(255, 50, 50)},
                      {"斬", "|  10 ", kWhite}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const UiText* name = Text(rows[k].name);
    const UiText* cost = Text(rows[k].cost);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(cost, nullptr);
    EXPECT_EQ(name->color, rows[k].colour);
    EXPECT_EQ(cost->color, rows[k].colour);
    EXPECT_EQ(name->rect.left, 3);
    EXPECT_EQ(cost->rect.left, 203);
    // Each row's rectangle steps 30 down from top 7, and all rows share one translation, 500, 362,
    // rather than each being placed on screen.
    EXPECT_EQ(name->rect.top, 7 + 30 * k);
    EXPECT_FLOAT_EQ(name->transform(3, 0), 500.0f);
    EXPECT_FLOAT_EQ(name->transform(3, 1), 362.0f);
  }
  // The cursor is on the third skill, a physical skill on one target, so the text matches the
  // physical single-target entry of the description table.
  const UiText* description = Text("単体対象への物理攻撃です");
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(description->rect.top, 126);
  EXPECT_EQ(description->color, kWhite);

  // The skill highlight cell is 186 wide. With SkillCursor 2 it sits at 502, 362 + 2 + 30 × 2 =
  // 424, and its first-frame width is 186 × 1.5 × 0.1.
  auto bar = Cells(b_->lpMenuTex, 0, 200, 186, 230);
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_NEAR(bar[0].x, 502.0f, 1e-3);
  EXPECT_NEAR(bar[0].y, 424.0f, 1e-3);
  EXPECT_NEAR(bar[0].w, 186.0f * 0.15f, 1e-3);
  // Nine more frames bring the zoom to 1, so the bar reaches its full width of 186 × 1.5 = 279.
  for (int frame = 2; frame <= 10; ++frame) Command();
  EXPECT_NEAR(Cells(b_->lpMenuTex, 0, 200, 186, 230).at(0).w, 279.0f, 1e-3);
}

// This holds the skill's attack type and multi flag, with the sentence expected in the skill
// panel.
struct DescriptionCase {
  int16_t type;
  uint8_t multi;
  const char* text;
};
void PrintTo(const DescriptionCase& c, std::ostream* os) {
  *os << (c.type == ATK_PHYSICAL ? "physical" : c.type == ATK_MAGIC ? "magic" : c.type == ATK_HEAL ? "heal" : "no kind")
      << (c.multi ? " on several" : " on one");
}

class SkillDescription : public CommandMenu, public ::testing::WithParamInterface<DescriptionCase> {};

// One skill with the cursor on it is enough, because the description shown is the one for the
// cursor's skill.
TEST_P(SkillDescription, NamesTheReachAndTheKind) {
  b_->lpCharData[0].SkillNum = 1;
  b_->SetSkills({Skill("x", 1, GetParam().type, GetParam().multi)});
  b_->Input.CommandLevel = 1;
  b_->Input.SkillCursor = 0;
  Command();
  EXPECT_NE(Text(GetParam().text), nullptr) << GetParam().text;
}

// In this table the sentence is a reach part followed by a kind part. Types 7 and -1 leave the
// kind part empty while the reach part still follows the multi flag.
INSTANTIATE_TEST_SUITE_P(Kinds, SkillDescription,
                         ::testing::Values(DescriptionCase{ATK_PHYSICAL, 0, "単体対象への物理攻撃です"},
                                           DescriptionCase{ATK_MAGIC, 1, "複数対象への魔法攻撃です"},
                                           DescriptionCase{ATK_HEAL, 0, "単体対象への回復です"},
                                           // A kind outside the three names none.
                                           DescriptionCase{7, 1, "複数対象へのです"},
                                           DescriptionCase{-1, 0, "単体対象へのです"}));

// With no skills the skill panel quad is still drawn. The texts are only the four command labels
// and the header, so no row or description is emitted for SkillCursor 0.
TEST_F(CommandMenu, UnitWithoutSpecialSkillsListsNothingAndDescribesNothing) {
  b_->lpCharData[0].SkillNum = 0;
  b_->SetSkills({});
  b_->Input.CommandLevel = 1;
  b_->Input.SkillCursor = 0;
  Command();
  // The labels of the command panel and the header only.
  EXPECT_EQ(texts_.size(), 5u);
  EXPECT_EQ(Cells(b_->lpMenuTex, 110, 0, 300, 176).size(), 1u);
}

// g_commandFrames is read after each Command(), so the expected alpha is PulseAt of the counter
// value that frame drew with. A hundred frames run the pulse through more than one cycle.
TEST_F(CommandMenu, HighlightPulsesBetween55And255AcrossFrames) {
  for (int i = 0; i < 100; ++i) {
    Command();
    const int expected = PulseAt(g_commandFrames);
    ASSERT_EQ(Cells(b_->lpMenuTex, 0, 160, 96, 190).at(0).color, static_cast<D3DCOLOR>(expected) << 24 | 0xFFFFFF)
        << "frame " << g_commandFrames;
  }
}

// The pulse belongs to the run, not to a battle: the next battle's menu goes on where the last one left it;
// only the run's reset starts it over.
TEST_F(CommandMenu, HighlightPulseGoesOnInTheNextBattleUntilTheRunIsReset) {
  // Seven frames advance the shared counter. Deleting the battle and loading a new one leaves it
  // where it was.
  for (int i = 0; i < 7; ++i) Command();
  delete b_;
  b_ = new UiBattle();
  b_->Load();
  b_->SetUnits({Hero("a", 10, 10, 10, 10)});
  b_->ActionChar = 0;
  b_->Phase = PHASE_COMMAND;
  Command();
  // The counter here is 8, continuing from the last battle rather than starting again from 1.
  EXPECT_EQ(Cells(b_->lpMenuTex, 0, 160, 96, 190).at(0).color, static_cast<D3DCOLOR>(PulseAt(g_commandFrames)) << 24 | 0xFFFFFF);

  // Without the reset the next frame would show a different pulse, so the reset is what is seen.
  ASSERT_NE(PulseAt(g_commandFrames + 1), PulseAt(1));
  // The test zeroes the counter itself next to the run reset, so the following frame must draw
  // with PulseAt(1).
  ResetBattleRunState();
  g_commandFrames = 0;
  Command();
  EXPECT_EQ(Cells(b_->lpMenuTex, 0, 160, 96, 190).at(0).color, static_cast<D3DCOLOR>(PulseAt(1)) << 24 | 0xFFFFFF);
}

// ---- The turn menu ----

class TurnMenu : public UiTest {
 protected:
  // Open puts the battle in the turn-menu phase at the given screen and requests a zoom restart.
  // TurnMenuReset is consumed on the first Turn().
  void Open(int level) {
    b_->Phase = PHASE_TURN_MENU;
    b_->Input.TurnMenuLevel = level;
    b_->Input.TurnMenuReset = 1;
  }
};

TEST_F(TurnMenu, ListRowsWithRetreatGreyAndTheHighlightOnTheCursor) {
  // With cursor 4 the highlight sits at 660 + 2 = 662 and 40 + 2 + 30 × 4 = 162.
  Open(TURNMENU_LIST);
  b_->Input.TurnMenuCursor = 4;
  for (int frame = 1; frame <= 10; ++frame) Turn();
  EXPECT_EQ(b_->Input.TurnMenuReset, 0);
  // The turn-menu panel cell is 112 by 154 texels, placed at 660, 40.
  auto panel = Cells(b_->lpMenuTex, 310, 0, 422, 154);
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_FLOAT_EQ(panel[0].x, 660.0f);
  EXPECT_FLOAT_EQ(panel[0].y, 40.0f);
  EXPECT_FLOAT_EQ(panel[0].w, 112.0f);
  const char* labels[] = {"ターン終了", "勝敗条件", "設定", "退却", "タイトルへ"};
  for (int i = 0; i < 5; ++i) {
    const UiText* t = Text(labels[i]);
    ASSERT_NE(t, nullptr) << i;
    // The fourth row, 退却, alone is drawn in the darker 0xFF323232. The others stay white.
    EXPECT_EQ(t->color, i == 3 ? 0xFF323232u : kWhite);
    // Rows are centred on 56, half the panel width, and step 30 down from top 9.
    EXPECT_EQ((t->rect.left + t->rect.right) / 2, 56);
    EXPECT_EQ(t->rect.top, 9 + 30 * i);
    EXPECT_FLOAT_EQ(t->transform(3, 0), 660.0f);
  }
  auto bar = Cells(b_->lpMenuTex, 0, 240, 108, 270);
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_NEAR(bar[0].x, 662.0f, 1e-3);
  EXPECT_NEAR(bar[0].y, 162.0f, 1e-3);
}

TEST_F(TurnMenu, OtherScreensStartOverAndTheListReturnsAtFullSizeWithoutARequest) {
  Open(TURNMENU_LIST);
  Turn();
  // The first frame after the request shows 112 × 0.1 = 11.2.
  EXPECT_NEAR(Cells(b_->lpMenuTex, 310, 0, 422, 154).at(0).w, 11.2f, 1e-3);
  for (int frame = 2; frame <= 10; ++frame) Turn();
  // Closed with the turn's end and opened again: no request, full size.
  Turn();
  // The extra Turn() with no pending request draws the list at the full width of 112 at once.
  EXPECT_FLOAT_EQ(Cells(b_->lpMenuTex, 310, 0, 422, 154).at(0).w, 112.0f);
}

TEST_F(TurnMenu, VictoryPicturesFadeInByTensAndAreOpaqueFromThe26thFrame) {
  Open(TURNMENU_VICTORY);
  // These are the screen positions and source cells of the four victory pictures. The last cell is
  // wider than the other three.
  const float at[4][2] = {{40, 100}, {40, 200}, {40, 300}, {40, 400}};
  const long cells[4][4] = {{0, 0, 400, 100}, {0, 100, 400, 200}, {0, 200, 400, 300}, {0, 300, 600, 400}};
  for (int frame = 1; frame <= 28; ++frame) {
    Turn();
    SCOPED_TRACE(frame);
    auto pics = Of(b_->lpStartEndTex);
    ASSERT_EQ(pics.size(), 4u);
    // Alpha rises by 10 a frame up to 250 at frame 25, then jumps to 255 from frame 26 rather than
    // stepping on to 260.
    const unsigned a = frame < 26 ? 10u * frame : 255u;
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(pics[i].Cell(cells[i][0], cells[i][1], cells[i][2], cells[i][3])) << i;
      EXPECT_FLOAT_EQ(pics[i].x, at[i][0]);
      EXPECT_FLOAT_EQ(pics[i].y, at[i][1]);
      EXPECT_EQ(pics[i].color, a << 24 | 0xFFFFFF);
    }
    // The victory screen draws nothing from the menu texture.
    EXPECT_TRUE(Of(b_->lpMenuTex).empty());
  }
}

// The settings panel, a 200 by 100 cell, is drawn from the first frame. The 196-wide highlight
// waits until frame 9.
TEST_F(TurnMenu, SettingsHighlightFromTheNinthFrameAndTheValuesShown) {
  Open(TURNMENU_SETTINGS);
  b_->HelpFlg = false;
  b_->CursorSpeed = 0;
  b_->Input.TurnMenuCursor = 1;
  for (int frame = 1; frame <= 10; ++frame) {
    Turn();
    EXPECT_EQ(Cells(b_->lpMenuTex, 310, 270, 506, 300).size(), frame >= 9 ? 1u : 0u) << frame;
    EXPECT_EQ(Cells(b_->lpMenuTex, 310, 160, 510, 260).size(), 1u);
  }
  auto bar = Cells(b_->lpMenuTex, 310, 270, 506, 300);
  // With cursor 1 the highlight sits at 302, 282.
  EXPECT_NEAR(bar.at(0).x, 302.0f, 1e-3);
  EXPECT_NEAR(bar.at(0).y, 282.0f, 1e-3);
  ASSERT_NE(Text("ヘルプ表示："), nullptr);
  ASSERT_NE(Text("カーソル速度："), nullptr);
  const UiText* help = Text("オフ");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->format, DT_NOCLIP | DT_CENTER);
  // The help value is centred on 160 in the panel's space.
  EXPECT_EQ((help->rect.left + help->rect.right) / 2, 160);

  const char* speeds[] = {"高速", "速め", "普通", "遅め", "低速"};
  b_->HelpFlg = true;
  // Each CursorSpeed from 0 to 4 selects its name in this order. HelpFlg true shows オン in place of
  // オフ.
  for (int16_t s = 0; s < 5; ++s) {
    b_->CursorSpeed = s;
    Turn();
    EXPECT_NE(Text(speeds[s]), nullptr) << s;
    EXPECT_NE(Text("オン"), nullptr);
  }
  // A speed outside the five names none.
  b_->CursorSpeed = 9;
  Turn();
  const UiText* value = nullptr;
  for (const UiText& t : texts_)
    if (t.rect.left == 120 && t.rect.top == 36) value = &t;
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->text, "");
}

TEST_F(TurnMenu, ConfirmationTextsAndTheNarrowedHighlightOnYesOrNo) {
  Open(TURNMENU_TO_TITLE);
  b_->Input.TurnMenuCursor = 1;
  // The confirmation screen's highlight is hidden for the first eight frames and appears on the
  // ninth.
  for (int frame = 1; frame <= 8; ++frame) {
    Turn();
    EXPECT_TRUE(Cells(b_->lpMenuTex, 0, 160, 96, 190).empty()) << frame;
  }
  Turn();
  Turn();
  ASSERT_NE(Text("中断し戻りますか？"), nullptr);
  const UiText* answers = Text("はい　　いいえ");
  ASSERT_NE(answers, nullptr);
  // Shift-JIS bytes: seven double-byte characters, the two blanks between the words full-width ones.
  EXPECT_EQ(answers->text, Utf8ToSjis(reinterpret_cast<const char*>(u8"はい\u3000\u3000いいえ")));
  EXPECT_EQ(answers->text.size(), 14u);
  EXPECT_EQ(answers->rect.top, 70);
  // The question and the answers are laid out in a transform translated to 305, 238.
  EXPECT_FLOAT_EQ(answers->transform(3, 0), 305.0f);
  EXPECT_FLOAT_EQ(answers->transform(3, 1), 238.0f);
  auto bar = Cells(b_->lpMenuTex, 0, 160, 96, 190);
  ASSERT_EQ(bar.size(), 1u);
  // With cursor 1 the highlight is narrowed to 76.8 by 30 and placed at 396, 303, over the second
  // answer.
  EXPECT_NEAR(bar[0].x, 396.0f, 1e-3);
  EXPECT_NEAR(bar[0].y, 303.0f, 1e-3);
  EXPECT_NEAR(bar[0].w, 76.8f, 1e-3);
  EXPECT_NEAR(bar[0].h, 30.0f, 1e-3);
}

// Screen level 3 emits no quad and no text, while the turn pulse keeps its own counter,
// g_turnFrames, apart from the command menu's.
TEST_F(TurnMenu, RetreatScreenDrawsNothingButThePulseRuns) {
  Open(3);
  Turn();
  EXPECT_TRUE(device_->quads.empty());
  EXPECT_TRUE(texts_.empty());
  Open(TURNMENU_LIST);
  for (int i = 0; i < 90; ++i) {
    Turn();
    ASSERT_EQ(Cells(b_->lpMenuTex, 0, 240, 108, 270).at(0).color,
              static_cast<D3DCOLOR>(PulseAt(g_turnFrames)) << 24 | 0xFFFFFF)
        << "frame " << g_turnFrames;
  }
}

// ---- Help ----

struct HintCell {
  // l, t is the top-left of a 100 by 40 cell in the help texture, and x, y is where the hint lands
  // on screen.
  long l, t;
  float x, y;
};

// The label names the case. Phase, unit 0's state and enemy flag, and ActionChar set up the
// battle, and cells lists the expected hints in drawing order.
struct HelpCase {
  const char* label;
  int phase;
  int16_t state;  // of unit 0
  uint8_t enemy;
  int action;
  std::vector<HintCell> cells;
};
// Failure output names a case by its label.
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.label; }

class Help : public UiTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(Help, HintCellsOfThePhaseInOrder) {
  const HelpCase& c = GetParam();
  CHARDATA_2 u = Hero("a", 1, 1, 1, 1);
  u.State = c.state;
  u.EnemyFlg = c.enemy;
  b_->SetUnits({u});
  b_->Phase = c.phase;
  b_->ActionChar = c.action;
  // Clear() empties the recording before RenderHelp, so the count covers only this call. The last
  // check shows every quad it draws comes from the help texture.
  Clear();
  b_->RenderHelp();
  auto quads = Of(b_->lpHelpTex);
  ASSERT_EQ(quads.size(), c.cells.size());
  for (size_t i = 0; i < quads.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(quads[i].Cell(c.cells[i].l, c.cells[i].t, c.cells[i].l + 100, c.cells[i].t + 40));
    EXPECT_FLOAT_EQ(quads[i].x, c.cells[i].x);
    EXPECT_FLOAT_EQ(quads[i].y, c.cells[i].y);
    EXPECT_FLOAT_EQ(quads[i].w, 100.0f);
    EXPECT_EQ(quads[i].color, kWhite);
  }
  EXPECT_EQ(device_->quads.size(), quads.size());
}

// In the select phase a hovered action unit adds a third hint, with cell left 0 for a hero and 300
// for an enemy, placed before the last one. ActionChar 0 without ST_HOVER adds nothing. In the
// target phase the hint at 100, 80 disappears once the unit has ST_MOVED. The phases at the end
// draw no hint.
INSTANTIATE_TEST_SUITE_P(
    Phases, Help,
    ::testing::Values(
        HelpCase{"SelectNothingHovered", PHASE_SELECT, 0, 0, -1, {{0, 0, 660, 40}, {100, 0, 20, 450}, {200, 0, 250, 340}}},
        HelpCase{"SelectPickedButNotHovered", PHASE_SELECT, 0, 0, 0,
                 {{0, 0, 660, 40}, {100, 0, 20, 450}, {200, 0, 250, 340}}},
        HelpCase{"SelectHoveredHero", PHASE_SELECT, ST_HOVER, 0, 0,
                 {{0, 0, 660, 40}, {100, 0, 20, 450}, {0, 40, 250, 300}, {200, 0, 250, 340}}},
        HelpCase{"SelectHoveredEnemy", PHASE_SELECT, ST_HOVER, 1, 0,
                 {{0, 0, 660, 40}, {100, 0, 20, 450}, {300, 40, 250, 300}, {200, 0, 250, 340}}},
        HelpCase{"Command", PHASE_COMMAND, 0, 0, 0, {{100, 40, 250, 300}, {200, 40, 250, 340}}},
        HelpCase{"MoveSelect", PHASE_MOVE_SELECT, 0, 0, 0, {{100, 40, 250, 300}, {200, 40, 250, 340}}},
        HelpCase{"TargetBeforeWalking", PHASE_TARGET, 0, 0, 0,
                 {{100, 40, 250, 300}, {200, 40, 250, 340}, {100, 80, 350, 400}, {200, 0, 490, 40}}},
        HelpCase{"TargetAfterWalking", PHASE_TARGET, ST_MOVED, 0, 0,
                 {{100, 40, 250, 300}, {200, 40, 250, 340}, {200, 0, 490, 40}}},
        HelpCase{"Action", PHASE_ACTION, 0, 0, 0, {{100, 0, 20, 450}}},
        HelpCase{"TurnMenu", PHASE_TURN_MENU, 0, 0, 0, {{100, 40, 560, 40}, {200, 40, 560, 80}}},
        HelpCase{"Start", PHASE_START, 0, 0, -1, {}}, HelpCase{"Moving", PHASE_MOVING, 0, 0, 0, {}},
        HelpCase{"Damage", PHASE_DAMAGE, 0, 0, 0, {}}, HelpCase{"Status", PHASE_STATUS, 0, 0, 0, {}},
        HelpCase{"Enemy", PHASE_ENEMY, 0, 0, 0, {}}, HelpCase{"End", PHASE_END, 0, 0, 0, {}}),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.label); });

}  // namespace
