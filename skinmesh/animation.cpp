// Playback of a unit model's animation sets on track 0.
//
// Two clocks run side by side: the controller moves by the step the battle passes, while the end of a
// play-once set and the frame number of the play count a fixed 0.0165 per update on the model's own clock.
// The action timing of the whole battle (when damage lands, which effect cues fire) follows from the exact
// single-precision step and the double divisor below.
#include "skinmesh/skinmesh.h"

namespace {
// Added to the own clock per update: the float value, widened.
constexpr float kClockStep = 0.0165f;
// Frame numbers divide by the double value, slightly above the step: the n-th update reports n - 1.
constexpr double kFrameLength = 0.0165;
}  // namespace

bool SkinMesh::HasAnimationSet(DWORD AnimeID) const {
  if (!pAnimeController || AnimeID >= pAnimeController->GetMaxNumAnimationSets()) return false;
  LPD3DXANIMATIONSET set = nullptr;
  pAnimeController->GetAnimationSet(AnimeID, &set);
  if (!set) return false;
  set->Release();
  return true;
}

void SkinMesh::SelectAnimetion(DWORD AnimeID, DWORD Type) {
  LPD3DXANIMATIONSET set = nullptr;
  if (pAnimeController && AnimeID < pAnimeController->GetMaxNumAnimationSets())
    pAnimeController->GetAnimationSet(AnimeID, &set);
  if (!set) {
    // A set the model does not hold plays as one of no length: a play-once request ends at the next
    // update, since the battle waits for that end, and the pose stays as it was.
    AnimePeriod = 0.0;
    AnimeTime = 0.0;
    AnimeType = Type;
    return;
  }

  pAnimeController->SetTrackPosition(0, 0.0);
  AnimePeriod = set->GetPeriod();
  AnimeTime = 0.0;
  AnimeType = Type;
  pAnimeController->SetTrackAnimationSet(0, set);
  set->Release();
}

void SkinMesh::UpdateAnimetion(double Time, bool* flg, int* FrameNo) {
  switch (AnimeType) {
    case PLAY_LOOP:
      if (pAnimeController) pAnimeController->AdvanceTime(Time, nullptr);
      break;

    case PLAY_ONCE_BACK:
      if (pAnimeController) pAnimeController->AdvanceTime(Time, nullptr);
      AnimeTime += kClockStep;
      if (AnimeTime > AnimePeriod) {
        SelectAnimetion(ANIM_STAND, PLAY_LOOP);
        *flg = true;
      }
      break;

    case PLAY_ONCE_HOLD:
      *flg = true;
      if (AnimeTime < AnimePeriod) {
        if (pAnimeController) pAnimeController->AdvanceTime(Time, nullptr);
        AnimeTime += kClockStep;
        *flg = false;
      }
      break;

    default:
      break;
  }
  *FrameNo = static_cast<int>(AnimeTime / kFrameLength);
}
