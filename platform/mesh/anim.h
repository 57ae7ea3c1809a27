// Keyframed animation of frame hierarchies, as loaded from .x files.
//
// Rules shared with the asset generator:
// - Set index = position of the AnimationSet record in the file (first = 0).
// - Ticks per second from AnimTicksPerSecond, 4800 when the file has none.
// - Period = (last key time - first key time) / ticks per second over all keys of the set, in seconds.
// - Key types: 0 rotation quaternion written w, x, y, z; 1 scale; 2 position; 3 and 4 a matrix, split into
//   scale, rotation and translation at load. A rotation key q gives D3DXMatrixRotationQuaternion(q).
// - Pose at local time t (seconds, t = fmod(track position, period), 0 when the period is 0): for each
//   animated frame, TransformationMatrix = S x R x T with S and T interpolated linearly and R by slerp
//   along the shorter arc between the keys around t; before the first key the first value, after the last
//   the last. A channel without keys contributes no scale, no rotation or no translation.
// - One track (track 0) plays, at speed 1 and weight 1. Set 0 is on it when the controller is made.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/refcount.h"
#include "platform/core/status.h"

struct D3DXFRAME;

class AnimationSet : public RefCounted {
 public:
  struct Animation {
    std::string frameName;
    Matrix* target = nullptr;  // the frame's TransformationMatrix, or null when no frame has that name
    std::vector<std::pair<double, Vec3>> scale;      // (tick, value), sorted by tick
    std::vector<std::pair<double, Quat>> rotation;
    std::vector<std::pair<double, Vec3>> translation;
  };

  AnimationSet(std::string name, double ticksPerSecond, std::vector<Animation> animations);

  const char* GetName() const { return name_.c_str(); }
  double GetPeriod() const { return period_; }
  // The local time for a track position: fmod(position, period), 0 for a zero period.
  double GetPeriodicPosition(double position) const;
  UINT GetNumAnimations() const { return static_cast<UINT>(animations_.size()); }
  // Name of the frame animation i drives.
  HRESULT GetAnimationNameByIndex(UINT index, const char** name) const;
  // Scale, rotation and translation of animation i at local time `periodicPosition` (seconds).
  HRESULT GetSRT(double periodicPosition, UINT animation, Vec3* scale, Quat* rotation, Vec3* translation) const;
  double GetTicksPerSecond() const { return ticksPerSecond_; }

  // Writes the pose at `position` (a track position, wrapped by the period) into the frames this set drives.
  void Apply(double position) const;
  std::vector<Animation>& Animations() { return animations_; }

 protected:
  ~AnimationSet() override = default;

 private:
  std::string name_;
  double ticksPerSecond_;
  double firstTick_ = 0;
  double period_ = 0;
  std::vector<Animation> animations_;
};
using ID3DXAnimationSet = AnimationSet;
using ID3DXKeyframedAnimationSet = AnimationSet;
using LPD3DXANIMATIONSET = AnimationSet*;

struct D3DXTRACK_DESC {
  DWORD Priority = 0;
  float Weight = 1.0f;
  float Speed = 1.0f;
  double Position = 0.0;
  BOOL Enable = TRUE;
};

class AnimationController : public RefCounted {
 public:
  // Holds a reference to every set. Puts set 0 (if any) on track 0.
  explicit AnimationController(std::vector<AnimationSet*> sets);

  // The number of sets of the model (valid indices are below it).
  UINT GetMaxNumAnimationSets() const { return static_cast<UINT>(sets_.size()); }
  UINT GetNumAnimationSets() const { return static_cast<UINT>(sets_.size()); }
  UINT GetMaxNumTracks() const { return 1; }
  // The set with a reference added; D3DERR_INVALIDCALL (and null) for an index out of range.
  HRESULT GetAnimationSet(UINT index, AnimationSet** set);
  HRESULT GetAnimationSetByName(const char* name, AnimationSet** set);
  // Track 0 only. The controller keeps its own reference; null clears the track.
  HRESULT SetTrackAnimationSet(UINT track, AnimationSet* set);
  HRESULT GetTrackAnimationSet(UINT track, AnimationSet** set);
  HRESULT SetTrackPosition(UINT track, double position);
  HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) const;
  // Moves the global time and track 0 forward by `time` seconds, then writes the pose of track 0's set at
  // its new position. `callbacks` must be null (no events).
  HRESULT AdvanceTime(double time, void* callbacks);
  HRESULT ResetTime();
  double GetTime() const { return time_; }

 protected:
  ~AnimationController() override;

 private:
  std::vector<AnimationSet*> sets_;
  AnimationSet* track_ = nullptr;
  double trackPosition_ = 0;
  double time_ = 0;
};
using ID3DXAnimationController = AnimationController;
using LPD3DXANIMATIONCONTROLLER = AnimationController*;
