/*
 * Evaluates keyframed animation sets and plays one of them through a single-track controller. The
 * AnimationSet constructor scans every key to find the first tick and the period in seconds.
 * GetSRT turns a local time back into a tick and interpolates each channel between the keys found
 * by binary search. Apply wraps a track position by the period and writes S x R x T into each
 * target frame matrix. The controller holds references to its sets and to the track-0 set, and
 * every AdvanceTime moves the track position and applies that set.
 */
#include "platform/mesh/anim.h"

#include <cmath>
#include <cstring>

AnimationSet::AnimationSet(std::string name, double ticksPerSecond, std::vector<Animation> animations)
    : name_(std::move(name)), ticksPerSecond_(ticksPerSecond > 0 ? ticksPerSecond : 4800.0),
      animations_(std::move(animations)) {
  bool any = false;
  double first = 0, last = 0;
  // The first key seeds both the minimum and the maximum; later keys widen them, across all
  // channels of all animations.
  auto see = [&](double t) {
    if (!any || t < first) first = t;
    if (!any || t > last) last = t;
    any = true;
  };
  for (const Animation& a : animations_) {
    for (const auto& k : a.scale) see(k.first);
    for (const auto& k : a.rotation) see(k.first);
    for (const auto& k : a.translation) see(k.first);
  }
  firstTick_ = first;
  // Example: keys from tick 480 to 9600 at 4800 per second give a period of 1.9 s. With no keys
  // the period is 0.
  period_ = any ? (last - first) / ticksPerSecond_ : 0.0;
}

double AnimationSet::GetPeriodicPosition(double position) const {
  if (period_ <= 0) return 0.0;
  // fmod keeps the sign of position, so negatives are shifted up. Example: -0.5 with period 2
  // gives -0.5, then 1.5.
  double t = std::fmod(position, period_);
  if (t < 0) t += period_;
  return t;
}

HRESULT AnimationSet::GetAnimationNameByIndex(UINT index, const char** name) const {
  if (!name || index >= animations_.size()) return D3DERR_INVALIDCALL;
  *name = animations_[index].frameName.c_str();
  return S_OK;
}

namespace {

// Index of the last key at or before `tick` (keys sorted), and the interpolation factor to the next one.
template <class T>
bool Bracket(const std::vector<std::pair<double, T>>& keys, double tick, size_t* k, float* s) {
  if (keys.empty()) return false;
  // Ticks outside the key range clamp to an end key with s = 0, so callers never read keys[k + 1]
  // past the end.
  if (tick <= keys.front().first) {
    *k = 0;
    *s = 0;
    return true;
  }
  if (tick >= keys.back().first) {
    *k = keys.size() - 1;
    *s = 0;
    return true;
  }
  // Example: keys at ticks 0, 100 and 200 with tick 150 end with lo = 1, hi = 2 and s = 0.5.
  size_t lo = 0, hi = keys.size() - 1;  // keys[lo] <= tick < keys[hi]
  while (hi - lo > 1) {
    size_t mid = (lo + hi) / 2;
    if (keys[mid].first <= tick) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  *k = lo;
  *s = static_cast<float>((tick - keys[lo].first) / (keys[hi].first - keys[lo].first));
  return true;
}

Vec3 LerpKeys(const std::vector<std::pair<double, Vec3>>& keys, double tick, const Vec3& none) {
  size_t k;
  float s;
  if (!Bracket(keys, tick, &k, &s)) return none;
  // An exact key, or a clamped end, is returned directly; this also skips keys[k + 1] when k is
  // the last key.
  if (s == 0.0f) return keys[k].second;
  Vec3 out;
  D3DXVec3Lerp(&out, &keys[k].second, &keys[k + 1].second, s);
  return out;
}

Quat SlerpKeys(const std::vector<std::pair<double, Quat>>& keys, double tick) {
  size_t k;
  float s;
  // No rotation keys gives a default-constructed Quat.
  if (!Bracket(keys, tick, &k, &s)) return Quat();
  if (s == 0.0f) return keys[k].second;
  Quat out;
  D3DXQuaternionSlerp(&out, &keys[k].second, &keys[k + 1].second, s);
  return out;
}

}  // namespace

HRESULT AnimationSet::GetSRT(double periodicPosition, UINT animation, Vec3* scale, Quat* rotation,
                             Vec3* translation) const {
  if (animation >= animations_.size() || !scale || !rotation || !translation) return D3DERR_INVALIDCALL;
  const Animation& a = animations_[animation];
  // Seconds become ticks counted from the set's first key. Example: 0.5 s at 4800 per second after
  // a first tick of 480 gives tick 2880.
  const double tick = firstTick_ + periodicPosition * ticksPerSecond_;
  *scale = LerpKeys(a.scale, tick, Vec3(1, 1, 1));
  *rotation = SlerpKeys(a.rotation, tick);
  *translation = LerpKeys(a.translation, tick, Vec3(0, 0, 0));
  return S_OK;
}

void AnimationSet::Apply(double position) const {
  const double local = GetPeriodicPosition(position);
  for (UINT i = 0; i < animations_.size(); ++i) {
    const Animation& a = animations_[i];
    // Animations whose frame name matched no frame have no target and are skipped.
    if (!a.target) continue;
    Vec3 s, t;
    Quat q;
    GetSRT(local, i, &s, &q, &t);
    Matrix ms, mr, mt;
    D3DXMatrixScaling(&ms, s.x, s.y, s.z);
    D3DXMatrixRotationQuaternion(&mr, &q);
    D3DXMatrixTranslation(&mt, t.x, t.y, t.z);
    *a.target = ms * mr * mt;
  }
}

AnimationController::AnimationController(std::vector<AnimationSet*> sets) : sets_(std::move(sets)) {
  // Each set gets one reference here. The track takes a second reference to set 0, which the
  // destructor releases separately.
  for (AnimationSet* s : sets_) s->AddRef();
  if (!sets_.empty()) {
    track_ = sets_[0];
    track_->AddRef();
  }
}

AnimationController::~AnimationController() {
  if (track_) track_->Release();
  for (AnimationSet* s : sets_) s->Release();
}

HRESULT AnimationController::GetAnimationSet(UINT index, AnimationSet** set) {
  if (!set) return D3DERR_INVALIDCALL;
  *set = nullptr;
  if (index >= sets_.size()) return D3DERR_INVALIDCALL;
  *set = sets_[index];
  (*set)->AddRef();
  return S_OK;
}

HRESULT AnimationController::GetAnimationSetByName(const char* name, AnimationSet** set) {
  if (!set) return D3DERR_INVALIDCALL;
  *set = nullptr;
  if (!name) return D3DERR_INVALIDCALL;
  for (AnimationSet* s : sets_) {
    if (std::strcmp(s->GetName(), name) == 0) {
      *set = s;
      s->AddRef();
      return S_OK;
    }
  }
  return D3DERR_INVALIDCALL;
}

HRESULT AnimationController::SetTrackAnimationSet(UINT track, AnimationSet* set) {
  if (track != 0) return D3DERR_INVALIDCALL;
  // The new set is AddRef'd before the old one is released, so setting the set already on the
  // track cannot drop its last reference.
  if (set) set->AddRef();
  if (track_) track_->Release();
  track_ = set;
  return S_OK;
}

HRESULT AnimationController::GetTrackAnimationSet(UINT track, AnimationSet** set) {
  if (!set) return D3DERR_INVALIDCALL;
  *set = nullptr;
  if (track != 0) return D3DERR_INVALIDCALL;
  *set = track_;
  if (track_) track_->AddRef();
  return S_OK;
}

HRESULT AnimationController::SetTrackPosition(UINT track, double position) {
  if (track != 0) return D3DERR_INVALIDCALL;
  trackPosition_ = position;
  return S_OK;
}

HRESULT AnimationController::GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) const {
  if (track != 0 || !desc) return D3DERR_INVALIDCALL;
  *desc = D3DXTRACK_DESC();
  desc->Position = trackPosition_;
  return S_OK;
}

HRESULT AnimationController::AdvanceTime(double time, void*) {
  time_ += time;
  // ResetTime clears only time_, so the track keeps its position after a reset.
  trackPosition_ += time;
  if (track_) track_->Apply(trackPosition_);
  return S_OK;
}

HRESULT AnimationController::ResetTime() {
  time_ = 0;
  return S_OK;
}
