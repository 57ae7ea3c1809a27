// Pictures, unit models, sounds and music as the game opens them.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/targets.h"
#include "platform/audio/audio.h"
#include "platform/audio/music_length.h"
#include "platform/core/clock.h"
#include "platform/gfx/image.h"
#include "platform/gfx/texture_file.h"
#include "skinmesh/skinmesh.h"
#include "sound/sound.h"
#include "sound/wavread.h"

// The program's device, which the unit model draws with: the null device here.
LPDIRECT3DDEVICE9 lpD3DDevice = nullptr;

namespace {

Device* NullDevice() {
  if (!lpD3DDevice) lpD3DDevice = CreateNullDevice();
  return lpD3DDevice;
}

// PNG and JPEG decoders size the whole picture from the header before reading any pixel (up to
// kMaxImagePixels, 32 MB, when the file could hold that many), as they should: a small file may hold a large
// picture. Filling that much memory for each of a
// fuzzer's mutated headers would make it crawl, so inputs claiming more than 2048 x 2048 pixels are passed
// over (the decoders' size limit has its own tests).
bool ClaimsHugePicture(const uint8_t* d, size_t size) {
  constexpr uint64_t kBudget = 2048ull * 2048;
  auto be16 = [&](size_t at) { return static_cast<uint64_t>(d[at] << 8 | d[at + 1]); };
  auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
  const ImageFormat format = DetectImageFormat(d, size);
  if (format == ImageFormat::Png && size >= 24) return be32(16) * be32(20) > kBudget;
  if (format == ImageFormat::Jpeg)
    for (size_t i = 2; i + 9 <= size; ++i)
      if (d[i] == 0xFF && d[i + 1] >= 0xC0 && d[i + 1] <= 0xCF && d[i + 1] != 0xC4 && d[i + 1] != 0xC8 &&
          d[i + 1] != 0xCC && be16(i + 5) * be16(i + 7) > kBudget)
        return true;
  return false;
}

// Per format (by the file's signature): inputs seen, passed over as huge, decoded. With KALDO_FUZZ_TALLY
// set, the program prints the counts when it ends, so that a campaign can tell which decoders its inputs
// actually reached.
static_assert(static_cast<int>(ImageFormat::Jpeg) == 3, "one tally entry per format");
struct ImageTally {
  uint64_t inputs[4] = {};
  uint64_t huge[4] = {};
  uint64_t decoded[4] = {};
  ~ImageTally() {
    if (!std::getenv("KALDO_FUZZ_TALLY")) return;
    static const char* const kNames[4] = {"other", "bmp", "png", "jpeg"};
    for (int f = 0; f < 4; ++f) {
      std::fprintf(stderr, "image tally: %s inputs %llu passed-over %llu decoded %llu\n", kNames[f],
                   static_cast<unsigned long long>(inputs[f]), static_cast<unsigned long long>(huge[f]),
                   static_cast<unsigned long long>(decoded[f]));
    }
  }
};
ImageTally g_imageTally;

}  // namespace

int FuzzImage(const uint8_t* data, size_t size) {
  const int format = static_cast<int>(DetectImageFormat(data, size));
  ++g_imageTally.inputs[format];
  if (ClaimsHugePicture(data, size)) {
    ++g_imageTally.huge[format];
    return 0;
  }
  Image image;
  if (DecodeImage(data, size, &image)) {
    ++g_imageTally.decoded[format];
    if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide || image.height > kMaxImageSide ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height)
      FuzzFault("a decoded image does not hold its own size");
  } else if (!image.pixels.empty() || image.width || image.height) {
    FuzzFault("a refused image left pixels behind");
  }
  const std::string path = FuzzScratchFile("image", data, size);
  Device* device = NullDevice();
  // The 2D pictures' call (unscaled, keyed) or the model materials' call (stretched, mipmapped), by the
  // input's length: each decodes the file again.
  Texture* tex = reinterpret_cast<Texture*>(1);
  if (size % 2 == 0) {
    const HRESULT hr = D3DXCreateTextureFromFileExA(device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                            D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0xFF000000u, nullptr,
                                            nullptr, &tex);
    if (FAILED(hr) != (tex == nullptr)) FuzzFault("the keyed texture call's status and texture disagree");
  } else {
    const HRESULT hr = D3DXCreateTextureFromFileA(device, path.c_str(), &tex);
    if (FAILED(hr) != (tex == nullptr)) FuzzFault("the stretched texture call's status and texture disagree");
  }
  SafeRelease(tex);
  std::remove(path.c_str());
  return 0;
}

int FuzzSkinMesh(const uint8_t* data, size_t size) {
  NullDevice();
  const std::string path = FuzzScratchFile("model.x", data, size);
  {
    SkinMesh model;
    const HRESULT hr = model.LoadSkinMesh(path.c_str());
    if (SUCCEEDED(hr) && !model.pFrameRoot) FuzzFault("a loaded model has no frames");
    // One of the sets the game plays, one of the ways it plays them (by the input's length), a few frames
    // drawn.
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1, 0, 2);
    model.SelectAnimetion(static_cast<DWORD>(size % (ANIM_SKILL + 2)), static_cast<DWORD>(size / 7 % 3));
    bool flag = false;
    int frame = 0;
    for (int n = 0; n < 3; ++n) {
      model.UpdateAnimetion(0.015, &flag, &frame);
      if (frame < 0) FuzzFault("the play went to a frame before its start");
      model.DrawSkinMesh(world, "fuzz");
    }
  }
  std::remove(path.c_str());
  return 0;
}

int FuzzWav(const uint8_t* data, size_t size) {
  const std::string path = FuzzScratchFile("sound.wav", data, size);
  {
    CWaveSoundRead reader;
    if (SUCCEEDED(reader.Open(path.c_str()))) {
      if (!reader.pwfx) FuzzFault("an opened sound has no format");
      // The data handed out never runs past the file.
      const size_t start = reader.ckIn.dwDataOffset;
      std::vector<BYTE> piece(4096);
      size_t done = 0;
      while (reader.ckIn.cksize > 0) {
        UINT got = 0;
        if (FAILED(reader.Read(static_cast<UINT>(piece.size()), piece.data(), &got))) break;
        done += got;
        if (got == 0 || start + done > size) FuzzFault("the reader handed out bytes the file does not have");
      }
    }
  }
  // The player, on the silent output: loading plays the sound when the device takes it.
  AudioSetBackend(AudioBackend::Null);
  ClockUseVirtual(true, 0);
  HWND window = nullptr;
  CSound sound;
  sound.Init(&window);
  sound.LoadWavSound(path.c_str());
  sound.UpdateCheckSound();
  sound.End();
  ClockUseVirtual(false);
  std::remove(path.c_str());
  return 0;
}

int FuzzMusic(const uint8_t* data, size_t size) {
  uint32_t ms = 0;
  Mp3LengthMs(data, size, &ms);
  const std::string path = FuzzScratchFile("tune.mp3", data, size);
  MusicFileLengthMs(path, &ms);
  std::remove(path.c_str());
  return 0;
}
