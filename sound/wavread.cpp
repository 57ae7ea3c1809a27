/*
 * Parses RIFF WAVE files with the Windows multimedia I/O calls. WaveOpenFile opens the file and
 * has ReadMMIO check the header and copy the "fmt " record into a heap block. WaveStartDataRead
 * then descends into the "data" chunk, and WaveReadFile copies sample bytes out of the mmio buffer
 * while counting ckIn.cksize down. CWaveSoundRead owns the handle and the format block; Open runs
 * the opening and Reset, after which Read hands out successive pieces.
 */
#include "sound/wavread.h"

#include <cstring>
#include <new>

namespace {

constexpr FOURCC kRiff = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

// nothrow turns a failed allocation into null, which each caller checks; the block is a BYTE array
// so FreeWaveFormat deletes it as one.
WAVEFORMATEX* AllocWaveFormat(size_t bytes) {
  return reinterpret_cast<WAVEFORMATEX*>(new (std::nothrow) BYTE[bytes]);
}

}  // namespace

void FreeWaveFormat(WAVEFORMATEX* pwfx) { delete[] reinterpret_cast<BYTE*>(pwfx); }

HRESULT ReadMMIO(HMMIO hmmioIn, MMCKINFO* pckInRIFF, WAVEFORMATEX** ppwfxInfo) {
  MMCKINFO ckIn;
  PCMWAVEFORMAT pcmWaveFormat;

  *ppwfxInfo = nullptr;

  // With no parent the descent takes the file's first chunk, filling the RIFF chunk's id, form
  // type and data offset.
  if (mmioDescend(hmmioIn, pckInRIFF, nullptr, 0) != 0) return E_FAIL;
  if (pckInRIFF->ckid != kRiff || pckInRIFF->fccType != kWave) return E_FAIL;

  ckIn.ckid = kFmt;
  if (mmioDescend(hmmioIn, &ckIn, pckInRIFF, MMIO_FINDCHUNK) != 0) return E_FAIL;
  if (ckIn.cksize < sizeof(PCMWAVEFORMAT)) return E_FAIL;

  if (mmioRead(hmmioIn, reinterpret_cast<HPSTR>(&pcmWaveFormat), sizeof(pcmWaveFormat)) != sizeof(pcmWaveFormat)) {
    return E_FAIL;
  }

  if (pcmWaveFormat.wf.wFormatTag == WAVE_FORMAT_PCM) {
    *ppwfxInfo = AllocWaveFormat(sizeof(WAVEFORMATEX));
    if (!*ppwfxInfo) return E_FAIL;
    std::memcpy(reinterpret_cast<BYTE*>(*ppwfxInfo), &pcmWaveFormat, sizeof(pcmWaveFormat));
    (*ppwfxInfo)->cbSize = 0;
  } else {
    // Taken right after the first 16 bytes even when the chunk ends there.
    WORD cbExtraBytes = 0;
    if (mmioRead(hmmioIn, reinterpret_cast<HPSTR>(&cbExtraBytes), sizeof(WORD)) != sizeof(WORD)) return E_FAIL;

    *ppwfxInfo = AllocWaveFormat(sizeof(WAVEFORMATEX) + cbExtraBytes);
    if (!*ppwfxInfo) return E_FAIL;
    std::memcpy(reinterpret_cast<BYTE*>(*ppwfxInfo), &pcmWaveFormat, sizeof(pcmWaveFormat));
    (*ppwfxInfo)->cbSize = cbExtraBytes;

    HPSTR extra = reinterpret_cast<HPSTR>(*ppwfxInfo) + sizeof(WAVEFORMATEX);
    if (mmioRead(hmmioIn, extra, cbExtraBytes) != cbExtraBytes) {
      FreeWaveFormat(*ppwfxInfo);
      *ppwfxInfo = nullptr;
      return E_FAIL;
    }
  }

  // Ascending leaves the file just past the end of the "fmt " chunk.
  if (mmioAscend(hmmioIn, &ckIn, 0) != 0) {
    FreeWaveFormat(*ppwfxInfo);
    *ppwfxInfo = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT WaveOpenFile(const char* strFileName, HMMIO* phmmioIn, WAVEFORMATEX** ppwfxInfo, MMCKINFO* pckInRIFF) {
  // MMIO_ALLOCBUF gives the handle the I/O buffer that WaveReadFile walks through pchNext and
  // pchEndRead.
  HMMIO hmmioIn = mmioOpenA(strFileName, nullptr, MMIO_ALLOCBUF | MMIO_READ);
  if (!hmmioIn) return E_FAIL;

  HRESULT hr = ReadMMIO(hmmioIn, pckInRIFF, ppwfxInfo);
  if (FAILED(hr)) {
    mmioClose(hmmioIn, 0);
    return hr;
  }
  *phmmioIn = hmmioIn;
  return S_OK;
}

HRESULT WaveStartDataRead(HMMIO* phmmioIn, MMCKINFO* pckIn, MMCKINFO* pckInRIFF) {
  // Back to the first sub-chunk, just past the form type.
  if (mmioSeek(*phmmioIn, static_cast<LONG>(pckInRIFF->dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1) {
    return E_FAIL;
  }
  pckIn->ckid = kData;
  // Searching from the first sub-chunk finds "data" whether it lies before or after "fmt "; on
  // success pckIn->cksize is the data size.
  if (mmioDescend(*phmmioIn, pckIn, pckInRIFF, MMIO_FINDCHUNK) != 0) return E_FAIL;
  return S_OK;
}

HRESULT WaveReadFile(HMMIO hmmioIn, UINT cbRead, BYTE* pbDest, MMCKINFO* pckIn, UINT* cbActualRead) {
  MMIOINFO mmioinfoIn;

  *cbActualRead = 0;

  if (mmioGetInfo(hmmioIn, &mmioinfoIn, 0) != 0) return E_FAIL;

  UINT cbDataIn = cbRead;
  // Example: asking 1000 bytes with 600 left copies 600 and leaves 0, so later calls copy nothing
  // and succeed.
  if (cbDataIn > pckIn->cksize) cbDataIn = pckIn->cksize;
  pckIn->cksize -= cbDataIn;

  for (DWORD cT = 0; cT < cbDataIn; cT++) {
    if (mmioinfoIn.pchNext == mmioinfoIn.pchEndRead) {
      if (mmioAdvance(hmmioIn, &mmioinfoIn, MMIO_READ) != 0) return E_FAIL;
      // A refill that brings no bytes means the file ended inside the data chunk.
      if (mmioinfoIn.pchNext == mmioinfoIn.pchEndRead) return E_FAIL;
    }
    *(pbDest + cT) = static_cast<BYTE>(*mmioinfoIn.pchNext);
    mmioinfoIn.pchNext++;
  }

  // Writing the advanced pointer back keeps the handle's position in step for the next call.
  if (mmioSetInfo(hmmioIn, &mmioinfoIn, 0) != 0) return E_FAIL;

  *cbActualRead = cbDataIn;
  return S_OK;
}

CWaveSoundRead::CWaveSoundRead() : pwfx(nullptr), hmmioIn(nullptr), ckIn(), ckInRIFF() {}

CWaveSoundRead::~CWaveSoundRead() {
  Close();
  FreeWaveFormat(pwfx);
  pwfx = nullptr;
}

HRESULT CWaveSoundRead::Open(const char* strFilename) {
  FreeWaveFormat(pwfx);
  pwfx = nullptr;
  Close();  // a reader opened twice would otherwise lose its first file handle

  HRESULT hr = WaveOpenFile(strFilename, &hmmioIn, &pwfx, &ckInRIFF);
  if (FAILED(hr)) return hr;
  // Reset is part of Open so the first Read already gets sample bytes; calling it again starts the
  // data over from its first byte.
  return Reset();
}

HRESULT CWaveSoundRead::Reset() { return WaveStartDataRead(&hmmioIn, &ckIn, &ckInRIFF); }

HRESULT CWaveSoundRead::Read(UINT nSizeToRead, BYTE* pbData, UINT* pnSizeRead) {
  return WaveReadFile(hmmioIn, nSizeToRead, pbData, &ckIn, pnSizeRead);
}

HRESULT CWaveSoundRead::Close() {
  if (hmmioIn) {
    mmioClose(hmmioIn, 0);
    hmmioIn = nullptr;
  }
  return S_OK;
}
