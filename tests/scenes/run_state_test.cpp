// The one reset of the run-long state: every record that outlives a battle or a result screen is back at the
// program's start afterwards, so that each run of the game in a test starts as the program does.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>

#include "battle/run_state.h"
#include "scenes/run_state.h"

namespace {

// Every byte set to 1: every field then leaves its start (none starts with all its bytes 1) for a value it
// may hold (a bool reads as true, a float as a tiny number).
template <class Records>
void SpoilEveryField(Records& records) {
  static_assert(std::is_trivially_copyable_v<Records>);
  std::memset(static_cast<void*>(&records), 1, sizeof records);
}

// The records held together are every record there is, so the reset is checked on each of them, the ones
// added later too.
TEST(RunRecords, TheRunResetPutsEveryRecordBackAtTheProgramsStart) {
  SpoilEveryField(BattleRun);
  SpoilEveryField(SceneRun);
  ASSERT_FALSE(BattleRun == BattleRunRecords{});
  ASSERT_FALSE(SceneRun == SceneRunRecords{});
  ResetRunState();
  EXPECT_TRUE(BattleRun == BattleRunRecords{});
  EXPECT_TRUE(SceneRun == SceneRunRecords{});
}

struct RunRecordCase {
  const char* name;
  std::function<void()> spoil;      // as a run would have left it
  std::function<bool()> atStart;    // the program's start value
};
void PrintTo(const RunRecordCase& c, std::ostream* os) { *os << c.name; }

class RunRecord : public ::testing::TestWithParam<RunRecordCase> {};

TEST_P(RunRecord, TheRunResetPutsItBackAtTheProgramsStart) {
  GetParam().spoil();
  ASSERT_FALSE(GetParam().atStart());
  ResetRunState();
  EXPECT_TRUE(GetParam().atStart());
}

INSTANTIATE_TEST_SUITE_P(
    Records, RunRecord,
    ::testing::Values(
        RunRecordCase{"opening banner", [] { RenderStartCounters = {500, 200}; },
                      [] { return RenderStartCounters.Cnt == 0 && RenderStartCounters.Alpha == 0; }},
        RunRecordCase{"field drawing",
                      [] {
                        GameRenderProcState.PRot = 90;
                        GameRenderProcState.alpha = 0.75f;
                        GameRenderProcState.regul = -0.02f;
                      },
                      [] {
                        return GameRenderProcState.PRot == 0 && GameRenderProcState.alpha == 0.5f &&
                               GameRenderProcState.regul == 0.02f;
                      }},
        RunRecordCase{"status panel",
                      [] {
                        RenderStatusState.alpha3 = 120;
                        RenderStatusState.s = 0.5f;
                      },
                      [] { return RenderStatusState.alpha3 == 0 && RenderStatusState.s == 0.0f; }},
        RunRecordCase{"camera's last look", [] { CameraRun.LastLook = D3DXVECTOR3(10.0f, 2.0f, 30.0f); },
                      [] { return CameraRun.LastLook == D3DXVECTOR3(0.0f, 0.0f, 0.0f); }},
        RunRecordCase{"command menu pulse", [] { MenuRun.command.alpha = 100; },
                      [] { return MenuRun.command.alpha == 250; }},
        RunRecordCase{"turn cut-in", [] { BannerRun.cutcontrol = CUT_HOLD; },
                      [] { return BannerRun.cutcontrol == CUT_SLIDE_IN; }},
        RunRecordCase{"result prompt", [] { ResultRun.s = -10; }, [] { return ResultRun.s == 10; }}),
    [](const auto& info) {
      std::string name;
      for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

}  // namespace
