/*
 * Plays one-shot WAV effects through DirectSound. Init creates the device and a 16-bit stereo
 * 44100 Hz primary buffer and saves its volume. LoadWavSound has LoadWAVE build a fresh buffer in
 * the lowest free slot of lpSE and starts it. UpdateCheckSound releases slots whose buffers have
 * stopped, and End stops and releases everything after restoring the saved volume. A null slot is
 * free, and every method stays silent when Init found no device.
 */
#include "sound/sound.h"

#include <string>

#include "platform/core/file.h"
#include "platform/core/log.h"
#include "sound/wavread.h"

CSound::CSound() : lpDS(nullptr), lpPrimary(nullptr), lpSE(), SaveVolume(0) {}

void CSound::Init(HWND* hwnd) {
  for (auto& slot : lpSE) slot = nullptr;
  lpPrimary = nullptr;
  SaveVolume = 0;

  DirectSoundCreate8(nullptr, &lpDS, nullptr);
  if (!lpDS) return;  // no device: the player stays silent
  lpDS->SetCooperativeLevel(hwnd ? *hwnd : nullptr, DSSCL_PRIORITY);

  DSBUFFERDESC dsbdesc{};
  dsbdesc.dwSize = 36;
  // CTRLVOLUME lets GetVolume below and SetVolume in End work on the primary buffer.
  dsbdesc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
  dsbdesc.dwBufferBytes = 0;
  dsbdesc.lpwfxFormat = nullptr;
  lpDS->CreateSoundBuffer(&dsbdesc, &lpPrimary, nullptr);
  if (!lpPrimary) return;

  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = 2;
  wfx.nSamplesPerSec = 44100;
  wfx.nBlockAlign = 4;
  // 2 channels of 16 bits make 4 bytes per frame, so 44100 × 4 = 176400 bytes a second.
  wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * wfx.nBlockAlign;
  wfx.wBitsPerSample = 16;
  wfx.cbSize = 0;
  lpPrimary->SetFormat(&wfx);

  lpPrimary->GetVolume(&SaveVolume);
}

void CSound::LoadWavSound(const char* fname) {
  if (!lpDS) return;
  // The scan returns after the first free slot whether or not the file loaded, so a refused file
  // leaves that slot null and no later slot is tried.
  for (auto& slot : lpSE) {
    if (slot) continue;
    LoadWAVE(slot, fname);
    if (slot) slot->Play(0, 0, 0);
    return;
  }
}

namespace {

// Why a sound file could not be opened by the WAVE reader, which only says that it failed.
std::string WaveOpenProblem(const char* fname) {
  if (!fname) return "no file name given";
  std::string why;
  if (!CheckGameFile(fname, kMaxSoundFileBytes, &why)) return why;
  return "not a RIFF WAVE file with a format and a data chunk";
}

}  // namespace

void CSound::LoadWAVE(LPDIRECTSOUNDBUFFER8& pDSData, const char* fname) {
  CWaveSoundRead waveSoundRead;
  if (FAILED(waveSoundRead.Open(fname))) {
    LogFailure("sound", fname ? fname : "", WaveOpenProblem(fname));
    return;
  }

  DSBUFFERDESC dsbdesc{};
  dsbdesc.dwSize = 36;
  dsbdesc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS |
                    DSBCAPS_GETCURRENTPOSITION2;
  // The buffer holds the whole data chunk, whose size Reset left in ckIn.
  dsbdesc.dwBufferBytes = waveSoundRead.ckIn.cksize;
  dsbdesc.dwReserved = 0;
  dsbdesc.lpwfxFormat = waveSoundRead.pwfx;
  dsbdesc.guid3DAlgorithm = DS3DALG_DEFAULT;

  // The device refuses what it cannot play (a compressed format, an empty or oversized "data" chunk):
  // then there is no buffer and the slot stays free.
  LPDIRECTSOUNDBUFFER pDSBuffer = nullptr;
  if (FAILED(lpDS->CreateSoundBuffer(&dsbdesc, &pDSBuffer, nullptr)) || !pDSBuffer) {
    LogFailure("sound", fname, "the sound device cannot play its format or its data size");
    return;
  }

  // pDSData keeps its own reference from the query, so the base interface is released at once; a
  // failed query leaves the slot null.
  pDSBuffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&pDSData));
  pDSBuffer->Release();
  if (!pDSData) return;

  void* pbData = nullptr;
  void* pbData2 = nullptr;
  DWORD dwLength = 0;
  DWORD dwLength2 = 0;
  HRESULT hr = pDSData->Lock(0, dsbdesc.dwBufferBytes, &pbData, &dwLength, &pbData2, &dwLength2, 0);
  // A lost buffer is restored and locked once more; any other failure leaves the buffer unfilled
  // but still in the slot.
  if (hr == DSERR_BUFFERLOST) {
    pDSData->Restore();
    hr = pDSData->Lock(0, dsbdesc.dwBufferBytes, &pbData, &dwLength, &pbData2, &dwLength2, 0);
  }
  if (SUCCEEDED(hr)) {
    UINT cbBytesRead = 0;
    waveSoundRead.Read(dwLength, static_cast<BYTE*>(pbData), &cbBytesRead);
    if (dwLength2 != 0) waveSoundRead.Read(dwLength2, static_cast<BYTE*>(pbData2), &cbBytesRead);
    pDSData->Unlock(pbData, dwLength, pbData2, dwLength2);
  }
}

void CSound::UpdateCheckSound() {
  for (auto& slot : lpSE) {
    if (!slot) continue;
    DWORD status = 0;
    slot->GetStatus(&status);
    // Only a status of exactly playing keeps the slot; a stopped one-shot is released so
    // LoadWavSound can reuse it.
    if (status != DSBSTATUS_PLAYING) {
      slot->Release();
      slot = nullptr;
    }
  }
}

void CSound::End() {
  for (auto& slot : lpSE) {
    if (slot) slot->Stop();
  }
  if (lpPrimary) lpPrimary->SetVolume(SaveVolume);
  for (auto& slot : lpSE) SafeRelease(slot);
  SafeRelease(lpPrimary);
  SafeRelease(lpDS);
}
