// Sound-effect device and buffers in the DirectSound 8 shape: one device object per user (several may
// exist at once, sharing the audio output), a primary buffer that stands for the output's format and
// volume, and secondary buffers that hold one PCM sound each and play it once.
//
// Secondary buffers accept uncompressed PCM only: 8 or 16 bits, 1 or 2 channels, 100 Hz to 200 kHz, a
// block align that matches, 4 bytes to 0x0FFFFFFF bytes. Anything else fails to create, so a file the
// mixer could not play never gets a buffer.
#pragma once
#include <cstdint>

#include "platform/audio/mmio.h"
#include "platform/core/refcount.h"
#include "platform/core/status.h"
#include "platform/win/window.h"

struct DsGuid {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0, Data3 = 0;
  uint8_t Data4[8] = {};
  friend bool operator==(const DsGuid&, const DsGuid&) = default;
};
using IID = DsGuid;
using REFIID = const IID&;
using LPCGUID = const DsGuid*;

// Interface identifiers the sound buffers answer to.
extern const IID IID_IDirectSoundBuffer;
extern const IID IID_IDirectSoundBuffer8;
extern const DsGuid DS3DALG_DEFAULT;  // all zero: the default 3D algorithm

constexpr HRESULT DS_OK = S_OK;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x887800A0u);
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);

constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;

constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr DWORD DSBCAPS_CTRL3D = 0x00000010;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;
constexpr DWORD DSBPLAY_LOOPING = 0x00000001;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;

constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;

struct DSBUFFERDESC {
  DWORD dwSize = 0;
  DWORD dwFlags = 0;
  DWORD dwBufferBytes = 0;
  DWORD dwReserved = 0;
  WAVEFORMATEX* lpwfxFormat = nullptr;
  DsGuid guid3DAlgorithm;
};
using LPDSBUFFERDESC = DSBUFFERDESC*;
using LPCDSBUFFERDESC = const DSBUFFERDESC*;

class IDirectSound8;
struct SoundBufferState;

// One buffer: the primary buffer of a device or a secondary buffer holding one sound.
class IDirectSoundBuffer : public RefCounted {
 public:
  HRESULT QueryInterface(REFIID iid, void** out);

  HRESULT GetStatus(DWORD* status);
  // Writable regions covering `bytes` bytes from `offset`, wrapping around the end of the buffer
  // (DSBLOCK_ENTIREBUFFER: the whole buffer). The second region is empty when there is no wrap.
  HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2, DWORD flags);
  HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2);
  HRESULT Restore();
  // Plays the whole buffer from its start; DSBPLAY_LOOPING repeats it until Stop. Playing already: no change.
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
  HRESULT Stop();

  // Primary buffer only: the output format (kept; the mixer converts every sound to its own format)
  // and the master volume in hundredths of a decibel.
  HRESULT SetFormat(const WAVEFORMATEX* format);
  HRESULT GetFormat(WAVEFORMATEX* format, DWORD bytes, DWORD* written);
  HRESULT GetVolume(LONG* volume);
  HRESULT SetVolume(LONG volume);

 protected:
  friend class IDirectSound8;
  IDirectSoundBuffer(IDirectSound8* owner, bool primary);
  ~IDirectSoundBuffer() override;
  SoundBufferState* state_;
};

class IDirectSoundBuffer8 : public IDirectSoundBuffer {
 protected:
  friend class IDirectSound8;
  using IDirectSoundBuffer::IDirectSoundBuffer;
};

using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;
using LPDIRECTSOUNDBUFFER8 = IDirectSoundBuffer8*;

class IDirectSound8 : public RefCounted {
 public:
  HRESULT SetCooperativeLevel(HWND window, DWORD level);
  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* out, void* outer);

 private:
  friend HRESULT DirectSoundCreate8(LPCGUID, IDirectSound8**, void*);
  friend class IDirectSoundBuffer;
  IDirectSound8();
  ~IDirectSound8() override;
  DWORD level_ = 0;
  IDirectSoundBuffer8* primary_ = nullptr;  // not a reference: the primary tells us when it goes
  WAVEFORMATEX primaryFormat_{};
  LONG primaryVolume_ = 0;
};
using LPDIRECTSOUND8 = IDirectSound8*;

// A device on the default output. `device` must be null (the default device); `outer` must be null.
HRESULT DirectSoundCreate8(LPCGUID device, IDirectSound8** out, void* outer);

// True when a secondary buffer of this format and size would be created.
bool DirectSoundAcceptsFormat(const WAVEFORMATEX* format, DWORD bytes);
