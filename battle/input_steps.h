// Steps the input handlers of every phase share: polling, the mouse measured from the window centre,
// the camera controls, the latches that several handlers keep alike.
#pragma once
#include "battle/battle.h"

namespace input_steps {

// The button or key is down at the moment of the call.
bool KeyDown(int vk);

// Puts the mouse back at the window centre, so that the next read measures only new motion.
void PutBack();

// Reads the mouse into Cursor and gives its motion from the window centre, in pixels.
void ReadMotion(AllInput& in, float* dx, float* dy);

// Turns the view by the mouse motion over `divisor`, keeps the tilt within 4 to 80 degrees and puts the
// mouse back.
void Drag(AllInput& in, float divisor);

// R brings the camera nearer, F takes it farther, within -10 to -40.
void DistanceKeys(Battle& b);

// C toggles the action view on its release; while the indicator still shows the last toggle the release
// waits.
void CameraKey(AllInput& in);

// The button-release latch. While `vk` is down the latch is set; the first frame it is up with the latch set
// is its release: true, and the latch is cleared. A release `heldBack` (by a two-button press) does not count
// and leaves the latch set.
bool Latch(int vk, bool& latch, bool heldBack = false);

// The release alone, for handlers that set the latch only where the pointer is: true, clearing the latch,
// when `vk` is up with its latch set and not held back.
bool TakeRelease(int vk, bool& latch, bool heldBack = false);

// The first frame with both buttons up after a two-button press forgets all three button latches, so the
// end of a drag is never a click.
void ReleaseBothButtons(AllInput& in);

// Both buttons down marks a two-button press; otherwise its end is looked for (ReleaseBothButtons).
void TrackBothButtons(AllInput& in);

// The mouse motion as a step on the field: `pixelsPerUnit` pixels make one unit, right is the view's
// right and up is away from the viewer.
D3DXVECTOR3 FieldStep(Battle& b, float dx, float dy, float pixelsPerUnit);

// Moves `pos` by `step` unless a tree is in the way (it then stops short of the tree, or stays) or the
// move would leave the field. Trees farther than 9.0 from `pos` are not asked.
void StepPastTrees(Battle& b, D3DXVECTOR3* pos, const D3DXVECTOR3& step);

// Moves the ground cursor by the mouse at the chosen cursor speed and puts the mouse back.
void MoveGroundCursor(AllInput& in);

// The command menu opens again at its first row, zooming in.
void ResetCommandBlock(AllInput& in);

// The menu sound.
void PlayDecide(Battle& b);

}  // namespace input_steps
