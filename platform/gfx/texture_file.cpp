#include "platform/gfx/texture_file.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/loading.h"
#include "platform/core/log.h"
#include "platform/gfx/image.h"

namespace {

UINT RoundUpToPowerOfTwo(UINT v) {
  UINT p = 1;
  while (p < v) p <<= 1;
  return p;
}

UINT FullChainLevels(UINT w, UINT h) {
  UINT levels = 1;
  for (UINT side = std::max(w, h); side > 1; side >>= 1) ++levels;
  return levels;
}

uint32_t Lerp(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
    const float c = ca + (cb - ca) * t;
    out |= static_cast<uint32_t>(std::clamp(c + 0.5f, 0.0f, 255.0f)) << shift;
  }
  return out;
}

// Bilinear resampling of the whole image onto the whole texture, edges clamped.
void Stretch(const Image& img, uint32_t* dst, UINT dw, UINT dh) {
  const float sx = static_cast<float>(img.width) / static_cast<float>(dw);
  const float sy = static_cast<float>(img.height) / static_cast<float>(dh);
  for (UINT y = 0; y < dh; ++y) {
    const float fy = std::clamp((static_cast<float>(y) + 0.5f) * sy - 0.5f, 0.0f, static_cast<float>(img.height - 1));
    const UINT y0 = static_cast<UINT>(fy), y1 = std::min(y0 + 1, img.height - 1);
    const float ty = fy - static_cast<float>(y0);
    for (UINT x = 0; x < dw; ++x) {
      const float fx = std::clamp((static_cast<float>(x) + 0.5f) * sx - 0.5f, 0.0f, static_cast<float>(img.width - 1));
      const UINT x0 = static_cast<UINT>(fx), x1 = std::min(x0 + 1, img.width - 1);
      const float tx = fx - static_cast<float>(x0);
      const uint32_t top = Lerp(img.At(x0, y0), img.At(x1, y0), tx);
      const uint32_t bottom = Lerp(img.At(x0, y1), img.At(x1, y1), tx);
      dst[static_cast<size_t>(y) * dw + x] = Lerp(top, bottom, ty);
    }
  }
}

// A decoded picture, or why it could not be decoded.
struct Decoded {
  bool ok = false;
  Image image;
  std::string why;
};

constexpr std::string_view kPictureKind = "picture";

}  // namespace

void PrefetchImageFiles(std::initializer_list<const char*> files) {
  for (const char* file : files) {
    if (!file) continue;
    PrefetchFile<Decoded>(kPictureKind, file, [](const std::string& path) {
      Decoded d;
      try {
        d.ok = LoadImageFile(path, &d.image, &d.why);
      } catch (const std::bad_alloc&) {
        d = Decoded{false, Image{}, "out of memory"};
      }
      return d;
    });
  }
}

HRESULT D3DXCreateTextureFromFileExA(Device* device, const char* file, UINT width, UINT height, UINT mipLevels,
                                     DWORD /*usage*/, D3DFORMAT format, D3DPOOL /*pool*/, DWORD filter,
                                     DWORD /*mipFilter*/, D3DCOLOR colorKey, void* /*srcInfo*/, void* /*palette*/,
                                     Texture** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!device || !file) return D3DERR_INVALIDCALL;

  Image img;
  std::string why;
  bool decoded = false;
  Decoded prefetched;
  if (TakePrefetchedFile(kPictureKind, file, &prefetched)) {
    decoded = prefetched.ok;
    img = std::move(prefetched.image);
    why = std::move(prefetched.why);
  } else {
    decoded = LoadImageFile(file, &img, &why);
  }
  if (!decoded) {
    // The caller draws without it; stderr says which picture and why.
    LogFailure("picture", file, why);
    return E_FAIL;
  }

  if (colorKey != 0)
    for (uint32_t& p : img.pixels)
      if (p == colorKey) p = 0;

  const UINT w = width == 0 || width == D3DX_DEFAULT ? RoundUpToPowerOfTwo(img.width) : width;
  const UINT h = height == 0 || height == D3DX_DEFAULT ? RoundUpToPowerOfTwo(img.height) : height;
  const UINT full = FullChainLevels(w, h);
  const UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? full : std::min(mipLevels, full);

  bool alpha = img.hasAlpha || colorKey != 0;
  if (format == D3DFMT_A8R8G8B8) alpha = true;
  if (format == D3DFMT_X8R8G8B8) alpha = false;

  // Level 0 is built once and handed to the texture: the decoded pixels themselves when they fit exactly
  // (resampling onto the same size changes nothing).
  std::vector<uint32_t> texels;
  const bool sameSize = img.width == w && img.height == h;
  if (sameSize) {
    texels = std::move(img.pixels);
  } else if ((filter & 0xFF) == D3DX_FILTER_NONE) {
    // Unscaled at the top-left; the rest of the texture stays transparent black.
    texels.assign(static_cast<size_t>(w) * h, 0u);
    const UINT cw = std::min(w, img.width), ch = std::min(h, img.height);
    for (UINT y = 0; y < ch; ++y)
      std::copy_n(img.pixels.data() + static_cast<size_t>(y) * img.width, cw, texels.data() + static_cast<size_t>(y) * w);
  } else {
    texels.resize(static_cast<size_t>(w) * h);
    Stretch(img, texels.data(), w, h);
  }
  // The device may keep the only copy when it reads back the same texels: always with alpha, and without
  // alpha when every texel came opaque from the file (no transparent border).
  const bool covered = (filter & 0xFF) != D3DX_FILTER_NONE || (img.width >= w && img.height >= h);
  const bool exactOnDevice = alpha || (!img.hasAlpha && covered);

  Texture* tex = nullptr;
  HRESULT hr = device->CreateTexture(w, h, levels, alpha, std::move(texels), &tex);
  if (FAILED(hr) || !tex) {
    LogFailure("picture", file,
               std::string("the device cannot create a ") + std::to_string(w) + " x " + std::to_string(h) + " texture");
    return FAILED(hr) ? hr : E_FAIL;
  }
  if (exactOnDevice) tex->AllowDroppingTexels();
  tex->MarkDirty();
  *out = tex;
  return S_OK;
}

HRESULT D3DXCreateTextureFromFileA(Device* device, const char* file, Texture** out) {
  return D3DXCreateTextureFromFileExA(device, file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_DEFAULT, 0, nullptr, nullptr, out);
}
