// One-shot sound effects from WAV files: every request reads the file again into a buffer of its own
// and plays it once; up to twenty play at the same time, and a request while all twenty are busy is
// dropped. Each scene that makes sounds owns one player from its initialisation to its end.
#pragma once
#include "platform/audio/dsound.h"
#include "platform/core/status.h"
#include "platform/win/window.h"

class CSound {
 public:
  static constexpr int SlotCount = 20;

  LPDIRECTSOUND8 lpDS;
  LPDIRECTSOUNDBUFFER lpPrimary;
  LPDIRECTSOUNDBUFFER8 lpSE[SlotCount];  // null: free; else a sound started and not yet seen finished
  LONG SaveVolume;

  // Everything null, so that a player whose Init failed, or that was never started, stays silent.
  CSound();

  // `hwnd` points at the window handle that owns the device (the application's main window).
  void Init(HWND* hwnd);
  // Plays the file once in the lowest free slot; does nothing when every slot is busy.
  void LoadWavSound(const char* fname);
  // Frees every slot whose sound is no longer playing.
  void UpdateCheckSound();
  // Stops and frees every sound, puts the primary volume back and lets go of the device.
  void End();
  // Reads the file into a new buffer in `pDSData`; leaves it null when the file or its format is refused.
  void LoadWAVE(LPDIRECTSOUNDBUFFER8& pDSData, const char* fname);
};
