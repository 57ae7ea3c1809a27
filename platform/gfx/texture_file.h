// Textures made from image files.
//
// Two ways in: the extended call, used for every 2D picture, which places the image unscaled at the
// top-left of a texture of the asked size and can key out one colour; and the plain call, used for the
// textures named in model materials, which stretches the image to a power-of-two size with mipmaps.
#pragma once
#include <initializer_list>

#include "platform/core/status.h"
#include "platform/gfx/device.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_LINEAR = 3;

// `width`, `height`: texture size; 0 or D3DX_DEFAULT = the image's size rounded up to a power of two.
// `mipLevels`: 1 = one level; 0 or D3DX_DEFAULT = a full chain (the device builds the smaller levels).
// `format`: D3DFMT_UNKNOWN follows the image (alpha when the file has it or a colour key is given).
// `filter`: D3DX_FILTER_NONE never scales: texel (x, y) is pixel (x, y), texels past the image are
// transparent black and an image bigger than the texture is cropped; any other filter stretches the image
// over the whole texture.
// `colorKey`: 0 = none; otherwise every pixel whose 32-bit ARGB equals it exactly (opaque pixels have
// A = FF) becomes transparent black 0x00000000.
// `usage`, `pool`, `mipFilter`, `srcInfo` and `palette` are accepted and ignored: textures always keep
// their texels and survive a device reset.
// On failure returns a negative status and sets *out to null.
HRESULT D3DXCreateTextureFromFileExA(Device* device, const char* file, UINT width, UINT height, UINT mipLevels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                     D3DCOLOR colorKey, void* srcInfo, void* palette, Texture** out);

// The image stretched to its size rounded up to a power of two, with a full mip chain and no colour key.
HRESULT D3DXCreateTextureFromFileA(Device* device, const char* file, Texture** out);

// Queues the named image files for the loading service's workers (platform/core/loading.h), which take
// them in the order given. A later load of the same path (as written here) takes the decoded picture
// instead of reading the file itself, so a scene that loads several pictures in a row waits less than for
// all of them one by one. A path prefetched again before being loaded is decoded once. A picture that
// cannot be decoded is reported by its load, exactly as without the prefetch.
void PrefetchImageFiles(std::initializer_list<const char*> files);
