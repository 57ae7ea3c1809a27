// Buffered reading of RIFF files: open, descend into and ascend out of chunks, read through a buffer the
// caller may walk itself (get-info / advance / set-info). Read access only. The file is read whole at open,
// so one larger than a sound file may be (kMaxSoundFileBytes) is refused there, as is anything that is not a
// regular file.
#pragma once
#include <cstdint>
#include <cstdio>  // SEEK_SET, SEEK_CUR, SEEK_END

#include "platform/core/status.h"

using FOURCC = DWORD;
using HPSTR = char*;
using MMRESULT = UINT;

struct MmioFile;
using HMMIO = MmioFile*;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
         (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');

// Open and access flags.
constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;
// Descend: search the parent's sub-chunks for the id preset in the record.
constexpr UINT MMIO_FINDCHUNK = 0x0010;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;
constexpr MMRESULT MMIOERR_CANNOTREAD = 259;
constexpr MMRESULT MMIOERR_CANNOTSEEK = 261;
constexpr MMRESULT MMIOERR_UNBUFFERED = 266;

constexpr LONG kMmioDefaultBuffer = 8192;

struct MMCKINFO {
  FOURCC ckid = 0;
  DWORD cksize = 0;
  FOURCC fccType = 0;       // form or list type, for "RIFF" and "LIST" chunks only
  DWORD dwDataOffset = 0;   // file offset of the contents (for "RIFF"/"LIST": of the type)
  DWORD dwFlags = 0;
};

// The state of a file's I/O buffer as handed to a caller that reads the bytes itself. The bytes the caller
// may take are [pchNext, pchEndRead); it moves pchNext and hands the record back with mmioSetInfo, or
// asks mmioAdvance for the next bufferful.
struct MMIOINFO {
  DWORD dwFlags = 0;
  LONG cchBuffer = 0;
  HPSTR pchBuffer = nullptr;
  HPSTR pchNext = nullptr;
  HPSTR pchEndRead = nullptr;
  HPSTR pchEndWrite = nullptr;
  LONG lBufOffset = 0;    // file offset of the buffer's first byte
  LONG lDiskOffset = 0;   // file offset just past the buffer's valid bytes
  UINT wErrorRet = 0;
  HMMIO hmmio = nullptr;
};

// Packed: these are byte images of a file's format record (the block is 18 bytes, the PCM part 16).
#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag = 0;
  WORD nChannels = 0;
  DWORD nSamplesPerSec = 0;
  DWORD nAvgBytesPerSec = 0;
  WORD nBlockAlign = 0;
  WORD wBitsPerSample = 0;
  WORD cbSize = 0;
};
using LPWAVEFORMATEX = WAVEFORMATEX*;

// The first 16 bytes of a "fmt " chunk, as a record.
struct WAVEFORMAT {
  WORD wFormatTag = 0;
  WORD nChannels = 0;
  DWORD nSamplesPerSec = 0;
  DWORD nAvgBytesPerSec = 0;
  WORD nBlockAlign = 0;
};
struct PCMWAVEFORMAT {
  WAVEFORMAT wf;
  WORD wBitsPerSample = 0;
};
#pragma pack(pop)

constexpr WORD WAVE_FORMAT_PCM = 1;

// The game's format blocks are byte images of the file's record; these layouts must match it exactly.
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(PCMWAVEFORMAT) == 16);

// Opens a game path (either separator, case-insensitive fallback) for reading. `info` is ignored.
// Null when the file cannot be opened, is too large, or write access is asked for.
HMMIO mmioOpenA(const char* fileName, MMIOINFO* info, DWORD openFlags);
MMRESULT mmioClose(HMMIO h, UINT flags);

// Bytes read (fewer at the end of the file), or -1.
LONG mmioRead(HMMIO h, HPSTR dest, LONG count);
// origin: SEEK_SET, SEEK_CUR or SEEK_END. The new position, or -1 (negative or beyond 2 GiB).
LONG mmioSeek(HMMIO h, LONG offset, int origin);

// flags 0: read the chunk header at the current position. MMIO_FINDCHUNK: from the current position,
// skip sub-chunks of `parent` (or of the whole file) until one with ck->ckid. On success the file stands
// at the chunk's contents (for "RIFF"/"LIST": past the type).
MMRESULT mmioDescend(HMMIO h, MMCKINFO* ck, const MMCKINFO* parent, UINT flags);
// Moves past the chunk's contents and its pad byte.
MMRESULT mmioAscend(HMMIO h, MMCKINFO* ck, UINT flags);

MMRESULT mmioGetInfo(HMMIO h, MMIOINFO* info, UINT flags);
// Takes back the caller's read position; it must lie inside the buffer's valid bytes.
MMRESULT mmioSetInfo(HMMIO h, const MMIOINFO* info, UINT flags);
// Takes back the caller's read position and refills the buffer from there. After it, pchNext equal to
// pchEndRead means the end of the file.
MMRESULT mmioAdvance(HMMIO h, MMIOINFO* info, UINT flags);
