#include "battle/run_state.h"

void ResetBattleRunState() {
  TargetAreaRun = TargetAreaRunState{};
  BannerRun = BannerRunState{};
  CameraRun = CameraRunState{};
  DamageRun = DamageRunState{};
  EnemyRun = EnemyRunState{};
  MenuRun = MenuRunState{};
  WalkRun = WalkRunState{};
  RenderStartCounters = StartBannerCounters{};
  GameRenderProcState = FieldDrawingState{};
  RenderStatusState = StatusPanelState{};
}
