// Reads one RIFF WAVE file: checks the header, keeps a copy of the format record and hands out the
// sample bytes of the "data" chunk in pieces of the caller's choosing.
#pragma once
#include "platform/audio/mmio.h"
#include "platform/core/status.h"

// On success the file stands just past the "fmt " chunk and *ppwfxInfo is a new format block (18 bytes
// plus the extra bytes of a non-PCM format), to be freed with FreeWaveFormat.
HRESULT ReadMMIO(HMMIO hmmioIn, MMCKINFO* pckInRIFF, WAVEFORMATEX** ppwfxInfo);
// Opens the file and reads its header; on failure the file is closed again and *phmmioIn not written.
HRESULT WaveOpenFile(const char* strFileName, HMMIO* phmmioIn, WAVEFORMATEX** ppwfxInfo, MMCKINFO* pckInRIFF);
// Positions the file at the first sample byte; pckIn->cksize = the data size.
HRESULT WaveStartDataRead(HMMIO* phmmioIn, MMCKINFO* pckIn, MMCKINFO* pckInRIFF);
// Copies min(cbRead, bytes left) bytes; the bytes left are lowered by that count before copying.
HRESULT WaveReadFile(HMMIO hmmioIn, UINT cbRead, BYTE* pbDest, MMCKINFO* pckIn, UINT* cbActualRead);

void FreeWaveFormat(WAVEFORMATEX* pwfx);

class CWaveSoundRead {
 public:
  WAVEFORMATEX* pwfx;  // owned
  HMMIO hmmioIn;
  MMCKINFO ckIn;       // the "data" chunk; cksize = bytes still to be read
  MMCKINFO ckInRIFF;

  CWaveSoundRead();
  ~CWaveSoundRead();
  CWaveSoundRead(const CWaveSoundRead&) = delete;
  CWaveSoundRead& operator=(const CWaveSoundRead&) = delete;

  HRESULT Open(const char* strFilename);
  HRESULT Reset();
  HRESULT Read(UINT nSizeToRead, BYTE* pbData, UINT* pnSizeRead);
  HRESULT Close();
};
