#include "platform/audio/mmio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/file.h"

// Offsets are kept in 64 bits internally: a chunk's 8-byte header plus a size near 4 GiB plus its pad
// byte must not wrap around and send a search back to the start of the file.
struct MmioFile {
  std::string bytes;  // the whole file, read at open
  int64_t fileSize = 0;
  std::vector<char> buffer;
  int64_t bufOffset = 0;  // file offset of buffer[0]
  size_t bufLen = 0;      // valid bytes in the buffer
  size_t next = 0;        // read position inside the buffer

  int64_t Position() const { return bufOffset + static_cast<int64_t>(next); }

  // Makes `pos` the read position; keeps the buffer when pos lies inside it.
  void MoveTo(int64_t pos) {
    if (pos >= bufOffset && pos <= bufOffset + static_cast<int64_t>(bufLen)) {
      next = static_cast<size_t>(pos - bufOffset);
      return;
    }
    bufOffset = pos;
    bufLen = 0;
    next = 0;
  }

  // Refills the buffer from the read position. False on an I/O error; an empty buffer afterwards is
  // the end of the file.
  bool Fill() {
    int64_t pos = Position();
    bufOffset = pos;
    bufLen = 0;
    next = 0;
    if (pos >= fileSize) return true;
    bufLen = std::min(buffer.size(), static_cast<size_t>(fileSize - pos));
    std::memcpy(buffer.data(), bytes.data() + pos, bufLen);
    return true;
  }

  // Reads up to n bytes; -1 on an I/O error.
  int64_t Read(char* dest, int64_t n) {
    int64_t done = 0;
    while (done < n) {
      if (next == bufLen) {
        if (!Fill()) return -1;
        if (bufLen == 0) break;
      }
      size_t take = bufLen - next;
      if (static_cast<int64_t>(take) > n - done) take = static_cast<size_t>(n - done);
      std::memcpy(dest + done, buffer.data() + next, take);
      next += take;
      done += static_cast<int64_t>(take);
    }
    return done;
  }

  // True when `p` lies in [buffer start, end of valid bytes]; compared as addresses so that a stray
  // pointer from the caller is refused rather than used.
  bool HoldsPointer(const char* p, size_t* index) const {
    auto base = reinterpret_cast<uintptr_t>(buffer.data());
    auto at = reinterpret_cast<uintptr_t>(p);
    if (at < base || at > base + bufLen) return false;
    *index = static_cast<size_t>(at - base);
    return true;
  }
};

namespace {

constexpr int64_t kMaxOffset = 0x7FFFFFFF;

uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Reads the chunk header at the current position into `ck`; false at the end of the file.
bool ReadHeader(MmioFile* f, MMCKINFO* ck) {
  unsigned char head[8];
  int64_t start = f->Position();
  if (f->Read(reinterpret_cast<char*>(head), 8) != 8) return false;
  ck->ckid = Le32(head);
  ck->cksize = Le32(head + 4);
  ck->fccType = 0;
  ck->dwFlags = 0;
  ck->dwDataOffset = static_cast<DWORD>(start + 8);
  return true;
}

bool ReadType(MmioFile* f, MMCKINFO* ck) {
  if (ck->ckid != FOURCC_RIFF && ck->ckid != FOURCC_LIST) return true;
  unsigned char type[4];
  if (f->Read(reinterpret_cast<char*>(type), 4) != 4) return false;
  ck->fccType = Le32(type);
  return true;
}

}  // namespace

HMMIO mmioOpenA(const char* fileName, MMIOINFO*, DWORD openFlags) {
  if (!fileName || (openFlags & (MMIO_WRITE | MMIO_READWRITE))) return nullptr;
  auto* f = new MmioFile;
  if (!ReadGameFile(fileName, kMaxSoundFileBytes, &f->bytes, nullptr)) {
    delete f;
    return nullptr;
  }
  f->fileSize = static_cast<int64_t>(f->bytes.size());
  f->buffer.resize(kMmioDefaultBuffer);
  return f;
}

MMRESULT mmioClose(HMMIO h, UINT) {
  if (!h) return MMSYSERR_INVALHANDLE;
  delete h;
  return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO h, HPSTR dest, LONG count) {
  if (!h || count < 0 || (!dest && count > 0)) return -1;
  return static_cast<LONG>(h->Read(dest, count));
}

LONG mmioSeek(HMMIO h, LONG offset, int origin) {
  if (!h) return -1;
  int64_t base;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = h->Position(); break;
    case SEEK_END: base = h->fileSize; break;
    default: return -1;
  }
  int64_t pos = base + offset;
  if (pos < 0 || pos > kMaxOffset) return -1;
  h->MoveTo(pos);
  return static_cast<LONG>(pos);
}

MMRESULT mmioDescend(HMMIO h, MMCKINFO* ck, const MMCKINFO* parent, UINT flags) {
  if (!h || !ck) return MMSYSERR_INVALPARAM;
  if (flags & ~MMIO_FINDCHUNK) return MMSYSERR_INVALPARAM;
  int64_t end = h->fileSize;
  if (parent) {
    int64_t parentEnd = static_cast<int64_t>(parent->dwDataOffset) + parent->cksize;
    if (parentEnd < end) end = parentEnd;
  }
  if (!(flags & MMIO_FINDCHUNK)) {
    int64_t start = h->Position();
    if (start + 8 > end) return MMIOERR_CHUNKNOTFOUND;
    MMCKINFO found;
    if (!ReadHeader(h, &found) || !ReadType(h, &found)) {
      h->MoveTo(start);
      return MMIOERR_CANNOTREAD;
    }
    *ck = found;
    return MMSYSERR_NOERROR;
  }
  const FOURCC wanted = ck->ckid;
  int64_t pos = h->Position();
  while (pos + 8 <= end) {
    h->MoveTo(pos);
    MMCKINFO found;
    if (!ReadHeader(h, &found)) break;
    if (found.ckid == wanted) {
      if (!ReadType(h, &found)) break;
      *ck = found;
      return MMSYSERR_NOERROR;
    }
    pos += 8 + static_cast<int64_t>(found.cksize) + (found.cksize & 1);
  }
  h->MoveTo(pos < end ? pos : end);
  return MMIOERR_CHUNKNOTFOUND;
}

MMRESULT mmioAscend(HMMIO h, MMCKINFO* ck, UINT) {
  if (!h || !ck) return MMSYSERR_INVALPARAM;
  int64_t pos = static_cast<int64_t>(ck->dwDataOffset) + ck->cksize + (ck->cksize & 1);
  if (pos > kMaxOffset) return MMIOERR_CANNOTSEEK;
  h->MoveTo(pos);
  return MMSYSERR_NOERROR;
}

MMRESULT mmioGetInfo(HMMIO h, MMIOINFO* info, UINT) {
  if (!h || !info) return MMSYSERR_INVALPARAM;
  *info = MMIOINFO{};
  info->dwFlags = MMIO_ALLOCBUF;
  info->cchBuffer = static_cast<LONG>(h->buffer.size());
  info->pchBuffer = h->buffer.data();
  info->pchNext = h->buffer.data() + h->next;
  info->pchEndRead = h->buffer.data() + h->bufLen;
  info->pchEndWrite = h->buffer.data() + h->buffer.size();
  info->lBufOffset = static_cast<LONG>(h->bufOffset);
  info->lDiskOffset = static_cast<LONG>(h->bufOffset + static_cast<int64_t>(h->bufLen));
  info->hmmio = h;
  return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO h, const MMIOINFO* info, UINT) {
  if (!h || !info) return MMSYSERR_INVALPARAM;
  size_t index;
  if (!h->HoldsPointer(info->pchNext, &index)) return MMSYSERR_INVALPARAM;
  h->next = index;
  return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO h, MMIOINFO* info, UINT flags) {
  if (!h || !info || flags != MMIO_READ) return MMSYSERR_INVALPARAM;
  size_t index;
  if (!h->HoldsPointer(info->pchNext, &index)) return MMSYSERR_INVALPARAM;
  h->next = index;
  if (!h->Fill()) return MMIOERR_CANNOTREAD;
  return mmioGetInfo(h, info, 0);
}
