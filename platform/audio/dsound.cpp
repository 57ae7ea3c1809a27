/*
 * Implements the sound device and its buffers over the shared audio output. A buffer's PCM lives
 * in its SoundBufferState: Lock hands out pointers into that memory, and Unlock marks it dirty.
 * Play either starts a timer (null backend) or converts the whole buffer to the output format as a
 * Mix_Chunk and plays it on a channel taken from audio_output. GetStatus reads the timer against
 * lengthMs, or asks Mix_Playing. Each device holds the output from construction to destruction,
 * and each buffer holds a reference on its device.
 */
#include "platform/audio/dsound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/audio/output.h"
#include "platform/core/clock.h"

// The two identifiers differ only in Data3, and QueryInterface compares whole GUIDs.
const IID IID_IDirectSoundBuffer = {0x6B61'6C01, 0x646F, 0x0001, {'k', 'a', 'l', 'd', 'o', 's', 'n', 'd'}};
const IID IID_IDirectSoundBuffer8 = {0x6B61'6C01, 0x646F, 0x0008, {'k', 'a', 'l', 'd', 'o', 's', 'n', 'd'}};
const DsGuid DS3DALG_DEFAULT = {};

namespace {

// A sound this long (about three minutes at the output format) is as much as one buffer will mix;
// anything past it is cut. Keeps a buffer whose header claims a huge size from taking gigabytes once
// converted to the output rate.
constexpr size_t kMaxMixedBytes = 32u << 20;
// Frames of silence fed after the sound in BuildChunk so that the stream gives back all of the
// sound.
constexpr size_t kTailFrames = 64;

}  // namespace

struct SoundBufferState {
  IDirectSound8* owner = nullptr;
  bool primary = false;
  WAVEFORMATEX format{};
  DWORD size = 0;
  uint8_t* data = nullptr;  // zero-filled at creation: an unwritten buffer plays silence

  // SDL mixer
  bool dirty = true;
  // Backing memory of chunk: Mix_QuickLoad_RAW uses it without copying, so it is only changed
  // after chunk is freed.
  std::vector<uint8_t> mixed;
  Mix_Chunk* chunk = nullptr;
  // -1 while no channel is held. Play takes one and FreeChunk gives it back.
  int channel = -1;

  // timer backend
  bool timedPlaying = false;
  bool looping = false;
  DWORD startMs = 0;
  // Play length rounded up to whole milliseconds, at least 1; set by CreateSoundBuffer.
  DWORD lengthMs = 0;

  void FreeChunk() {
    if (channel >= 0) {
      audio_output::GiveChannel(channel);
      channel = -1;
    }
    if (chunk) {
      Mix_FreeChunk(chunk);
      chunk = nullptr;
    }
  }

  // Converts the PCM to the output format. False when SDL cannot.
  bool BuildChunk() {
    // No Unlock since the last conversion, so the existing chunk is reused.
    if (chunk && !dirty) return true;
    // The channel may still be playing the chunk that is about to be freed.
    if (channel >= 0) Mix_HaltChannel(channel);
    if (chunk) {
      Mix_FreeChunk(chunk);
      chunk = nullptr;
    }
    const auto& out = audio_output::Format();
    SDL_AudioStream* stream =
        SDL_NewAudioStream(format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB, static_cast<Uint8>(format.nChannels),
                           static_cast<int>(format.nSamplesPerSec), out.format, static_cast<Uint8>(out.channels), out.rate);
    if (!stream) return false;
    mixed.clear();
    // The size cut to whole frames. For example, 1001 bytes with a 4-byte block align gives 1000
    // bytes, or 250 frames.
    const DWORD whole = size - size % format.nBlockAlign;
    const uint64_t frames = whole / format.nBlockAlign;
    // Pieces of about a megabyte of output, so that the output never runs far past the limit.
    const uint64_t pieceFrames =
        std::clamp<uint64_t>((uint64_t{1} << 18) * format.nSamplesPerSec / static_cast<uint64_t>(out.rate), 1,
                             65536 / format.nBlockAlign);
    const DWORD piece = static_cast<DWORD>(pieceFrames * format.nBlockAlign);
    const size_t outFrame = static_cast<size_t>(SDL_AUDIO_BITSIZE(out.format) / 8) * static_cast<size_t>(out.channels);
    // Expected output bytes, capped at the limit rounded to whole output frames. For example, 250
    // frames from 22050 Hz into 44100 Hz stereo 16-bit (4-byte frames) gives 500 frames, or 2000
    // bytes.
    const uint64_t wanted = std::min<uint64_t>(frames * static_cast<uint64_t>(out.rate) / format.nSamplesPerSec * outFrame,
                                               kMaxMixedBytes - kMaxMixedBytes % outFrame);
    // The stream keeps back part of the last input it was given even when flushed; a little silence
    // after the sound pushes all of it out, and the output is cut back to the sound's own length below.
    const std::vector<uint8_t> tail(kTailFrames * format.nBlockAlign, format.wBitsPerSample == 8 ? 0x80 : 0);
    uint8_t scratch[16384];
    bool ok = true;
    int got = 0;
    // Stops once the input is used up, an SDL call fails, or the output has reached wanted; that
    // last case is how the size cap cuts a long sound.
    for (DWORD at = 0; ok && at < whole && mixed.size() < wanted; at += piece) {
      DWORD n = std::min(piece, whole - at);
      ok = SDL_AudioStreamPut(stream, data + at, static_cast<int>(n)) == 0;
      if (ok && at + n >= whole) {
        ok = SDL_AudioStreamPut(stream, tail.data(), static_cast<int>(tail.size())) == 0 &&
             SDL_AudioStreamFlush(stream) == 0;
      }
      // Draining after every put keeps the stream from holding more than about one piece.
      while (ok && (got = SDL_AudioStreamGet(stream, scratch, sizeof scratch)) > 0) {
        mixed.insert(mixed.end(), scratch, scratch + got);
      }
      if (got < 0) ok = false;
    }
    SDL_FreeAudioStream(stream);
    if (!ok) return false;
    // Drops the output that came from the tail and from any overshoot past the cap, then trims to
    // whole output frames.
    size_t keep = static_cast<size_t>(std::min<uint64_t>(mixed.size(), wanted));
    keep -= keep % outFrame;
    mixed.resize(keep);
    if (mixed.empty()) mixed.resize(outFrame, 0);  // a sound shorter than one output frame still plays
    // Done before Mix_QuickLoad_RAW, because the chunk points into this memory from then on.
    mixed.shrink_to_fit();
    chunk = Mix_QuickLoad_RAW(mixed.data(), static_cast<Uint32>(mixed.size()));
    dirty = false;
    return chunk != nullptr;
  }
};

bool DirectSoundAcceptsFormat(const WAVEFORMATEX* f, DWORD bytes) {
  if (!f || f->wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f->nChannels < 1 || f->nChannels > 2) return false;
  if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) return false;
  if (f->nSamplesPerSec < 100 || f->nSamplesPerSec > 200000) return false;
  // Stereo 16-bit must give 4. Since the smallest accepted value is 1, BuildChunk and
  // CreateSoundBuffer can divide by it.
  if (f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8) return false;
  return bytes >= DSBSIZE_MIN && bytes <= DSBSIZE_MAX;
}

// ---- buffers ----

IDirectSoundBuffer::IDirectSoundBuffer(IDirectSound8* owner, bool primary) : state_(new SoundBufferState) {
  state_->owner = owner;
  state_->primary = primary;
  // Each buffer keeps its device alive; the destructor gives the reference back.
  owner->AddRef();
}

IDirectSoundBuffer::~IDirectSoundBuffer() {
  state_->FreeChunk();
  std::free(state_->data);
  // Clears the device's pointer only while it still refers to this buffer.
  if (state_->primary && state_->owner->primary_ == this) state_->owner->primary_ = nullptr;
  state_->owner->Release();
  // Deleted last, because the lines above read the owner from the state.
  delete state_;
}

HRESULT IDirectSoundBuffer::QueryInterface(REFIID iid, void** out) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (iid == IID_IDirectSoundBuffer) {
    AddRef();
    *out = this;
    return S_OK;
  }
  // Every buffer object is created as the newer interface; only secondary buffers offer it.
  if (iid == IID_IDirectSoundBuffer8 && !state_->primary) {
    AddRef();
    *out = static_cast<IDirectSoundBuffer8*>(this);
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT IDirectSoundBuffer::GetStatus(DWORD* status) {
  if (!status) return DSERR_INVALIDPARAM;
  *status = 0;
  SoundBufferState& s = *state_;
  if (s.primary) return DS_OK;
  if (audio_output::IsNull()) {
    // The unsigned subtraction keeps the elapsed time right when the clock wraps. A looping sound
    // never ends here.
    if (s.timedPlaying && !s.looping && static_cast<DWORD>(timeGetTime() - s.startMs) >= s.lengthMs) {
      s.timedPlaying = false;
    }
    if (s.timedPlaying) *status = DSBSTATUS_PLAYING;
  } else if (s.channel >= 0 && Mix_Playing(s.channel)) {
    *status = DSBSTATUS_PLAYING;
  }
  // LOOPING is only reported together with PLAYING.
  if (*status && s.looping) *status |= DSBSTATUS_LOOPING;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                                 DWORD flags) {
  SoundBufferState& s = *state_;
  if (s.primary) return DSERR_PRIOLEVELNEEDED;
  if (!ptr1 || !bytes1) return DSERR_INVALIDPARAM;
  if (flags & DSBLOCK_ENTIREBUFFER) {
    offset = 0;
    bytes = s.size;
  }
  // Example of a wrap: size 100, offset 80, bytes 50 gives 20 bytes at data + 80 and 30 bytes at
  // data.
  if (offset >= s.size || bytes == 0 || bytes > s.size) return DSERR_INVALIDPARAM;
  DWORD first = std::min(bytes, s.size - offset);
  DWORD second = bytes - first;
  if (second > 0 && (!ptr2 || !bytes2)) return DSERR_INVALIDPARAM;
  *ptr1 = s.data + offset;
  *bytes1 = first;
  if (ptr2) *ptr2 = second ? s.data : nullptr;
  if (bytes2) *bytes2 = second;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void* ptr1, DWORD bytes1, void*, DWORD) {
  SoundBufferState& s = *state_;
  if (s.primary) return DSERR_INVALIDCALL;
  auto base = reinterpret_cast<uintptr_t>(s.data);
  auto at = reinterpret_cast<uintptr_t>(ptr1);
  // Only the first region is checked: it must lie inside the buffer. Any accepted Unlock marks the
  // buffer dirty, so the next Play converts it again.
  if (at < base || at > base + s.size || bytes1 > base + s.size - at) return DSERR_INVALIDPARAM;
  s.dirty = true;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Restore() { return DS_OK; }

HRESULT IDirectSoundBuffer::Play(DWORD, DWORD, DWORD flags) {
  SoundBufferState& s = *state_;
  if (s.primary) return DS_OK;
  DWORD status = 0;
  // GetStatus first retires a timed sound that has run its length. A buffer still playing is
  // neither restarted nor given new loop flags.
  GetStatus(&status);
  if (status & DSBSTATUS_PLAYING) return DS_OK;
  s.looping = (flags & DSBPLAY_LOOPING) != 0;
  if (audio_output::IsNull()) {
    s.timedPlaying = true;
    s.startMs = timeGetTime();
    return DS_OK;
  }
  if (!s.BuildChunk()) return DSERR_INVALIDCALL;
  // The channel is kept across plays and only given back by FreeChunk.
  if (s.channel < 0) s.channel = audio_output::TakeChannel();
  if (s.channel < 0) return DSERR_INVALIDCALL;
  // A loop count of -1 makes SDL_mixer repeat the chunk until it is halted.
  if (Mix_PlayChannel(s.channel, s.chunk, s.looping ? -1 : 0) < 0) return DSERR_INVALIDCALL;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop() {
  SoundBufferState& s = *state_;
  // Stop keeps the chunk and channel, so a later Play needs no new conversion unless the buffer
  // was unlocked.
  s.timedPlaying = false;
  if (s.channel >= 0) Mix_HaltChannel(s.channel);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
  SoundBufferState& s = *state_;
  if (!s.primary) return DSERR_INVALIDCALL;
  // Requires SetCooperativeLevel with DSSCL_PRIORITY or above.
  if (s.owner->level_ < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  // Checked against the minimum size, since the primary has no data of its own.
  if (!DirectSoundAcceptsFormat(format, DSBSIZE_MIN)) return DSERR_BADFORMAT;
  s.owner->primaryFormat_ = *format;
  s.owner->primaryFormat_.cbSize = 0;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* format, DWORD bytes, DWORD* written) {
  SoundBufferState& s = *state_;
  const WAVEFORMATEX& f = s.primary ? s.owner->primaryFormat_ : s.format;
  // With no output struct, only the needed size is reported.
  if (!format) {
    if (!written) return DSERR_INVALIDPARAM;
    *written = sizeof(WAVEFORMATEX);
    return DS_OK;
  }
  if (bytes < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
  *format = f;
  if (written) *written = sizeof(WAVEFORMATEX);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(LONG* volume) {
  if (!volume) return DSERR_INVALIDPARAM;
  *volume = state_->primary ? state_->owner->primaryVolume_ : 0;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(LONG volume) {
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  if (!state_->primary) return DSERR_UNSUPPORTED;
  state_->owner->primaryVolume_ = volume;
  return DS_OK;
}

// ---- device ----

IDirectSound8::IDirectSound8() {
  audio_output::Acquire();
  // 22050 Hz, stereo, 16-bit: 4-byte blocks, 88200 bytes a second.
  primaryFormat_ = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
}

IDirectSound8::~IDirectSound8() { audio_output::Release(); }

HRESULT IDirectSound8::SetCooperativeLevel(HWND, DWORD level) {
  // Levels 1 to 3 are accepted. level_ stays 0 until this is called, and CreateSoundBuffer refuses
  // while it is 0.
  if (level < DSSCL_NORMAL || level > 3) return DSERR_INVALIDPARAM;
  level_ = level;
  return DS_OK;
}

HRESULT IDirectSound8::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* out, void* outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (!desc || outer || level_ == 0) return DSERR_INVALIDPARAM;
  if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    // There is one primary per device. Later requests return the same object with one more
    // reference.
    if (primary_) {
      primary_->AddRef();
    } else {
      primary_ = new IDirectSoundBuffer8(this, true);
    }
    *out = primary_;
    return DS_OK;
  }
  if (!DirectSoundAcceptsFormat(desc->lpwfxFormat, desc->dwBufferBytes)) {
    // A missing format is a bad parameter; a format present but refused is a bad format.
    return desc->lpwfxFormat ? DSERR_BADFORMAT : DSERR_INVALIDPARAM;
  }
  // calloc: pages of a large buffer that is never written cost nothing until mixed.
  auto* data = static_cast<uint8_t*>(std::calloc(desc->dwBufferBytes, 1));
  if (!data) return E_OUTOFMEMORY;
  auto* buffer = new IDirectSoundBuffer8(this, false);
  buffer->state_->data = data;
  buffer->state_->size = desc->dwBufferBytes;
  buffer->state_->format = *desc->lpwfxFormat;
  buffer->state_->format.cbSize = 0;
  const WAVEFORMATEX& f = buffer->state_->format;
  uint64_t frames = desc->dwBufferBytes / f.nBlockAlign;
  // Rounded up: 1000 frames at 22050 Hz is 45.35 ms, stored as 46.
  uint64_t ms = (frames * 1000 + f.nSamplesPerSec - 1) / f.nSamplesPerSec;
  buffer->state_->lengthMs = static_cast<DWORD>(std::max<uint64_t>(ms, 1));
  *out = buffer;
  return DS_OK;
}

HRESULT DirectSoundCreate8(LPCGUID device, IDirectSound8** out, void* outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  // Only a null or all-zero GUID is accepted.
  if (outer || (device && !(*device == DsGuid{}))) return DSERR_INVALIDPARAM;
  *out = new IDirectSound8;
  return DS_OK;
}
