// Text in the game's Japanese gothic face, drawn as sprite quads from a glyph atlas.
//
// Text arrives as Shift-JIS bytes. Each font has its own atlas textures (white, coverage in alpha) to which
// glyphs are added the first time they are drawn. A font draws through the sprite it is given, so the
// sprite's transform applies and its queue keeps the order; without a sprite it draws at once through its
// own. Only single-line placement is done: DT_CENTER centres each line on the middle of the rectangle,
// otherwise lines start at its left edge; a line feed starts a new line one cell lower; nothing is wrapped
// and nothing is clipped.
#pragma once
#include <memory>

#include "platform/core/refcount.h"
#include "platform/core/status.h"
#include "platform/gfx/device.h"
#include "platform/gfx/sprite.h"

using INT = int;

constexpr DWORD DT_TOP = 0x000, DT_LEFT = 0x000, DT_CENTER = 0x001, DT_NOCLIP = 0x100;
constexpr UINT FW_DONTCARE = 0, FW_THIN = 100, FW_NORMAL = 400, FW_MEDIUM = 500, FW_SEMIBOLD = 600,
               FW_BOLD = 700, FW_HEAVY = 900;
constexpr DWORD ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SHIFTJIS_CHARSET = 128;
constexpr DWORD OUT_DEFAULT_PRECIS = 0, OUT_TT_ONLY_PRECIS = 7;
constexpr DWORD DEFAULT_QUALITY = 0, ANTIALIASED_QUALITY = 4;
constexpr DWORD DEFAULT_PITCH = 0, FF_DONTCARE = 0;

class Font : public RefCounted {
 public:
  // Draws `count` bytes of `textSjis` (-1 = up to its terminating zero) with the top of the first line at
  // rect->top. `color` (0xAARRGGBB) multiplies the glyphs. Returns the height of the text in pixels
  // (lines x cell height), 0 when nothing was given.
  INT DrawTextA(Sprite* sprite, const char* textSjis, INT count, RECT* rect, DWORD format, D3DCOLOR color);
  // The atlas lives with the texture's own texels, which a reset does not lose.
  HRESULT OnLostDevice() { return S_OK; }
  HRESULT OnResetDevice() { return S_OK; }

  Device* GetDevice() const;
  INT CellHeight() const;  // ascent + descent in pixels, the height asked for
  INT Ascent() const;      // baseline below the top of the cell
  // Width in pixels of the widest line, as DrawTextA would lay it out.
  INT MeasureWidth(const char* textSjis, INT count);

  struct Impl;

 protected:
  ~Font() override;

 private:
  friend HRESULT D3DXCreateFontA(Device*, INT, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD, DWORD, const char*,
                                 Font**);
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};
using ID3DXFont = Font;
using LPD3DXFONT = Font*;

// `height`: the character cell in pixels (ascent + descent); a negative value is the em height instead.
// `weight` 600 and above is drawn emboldened; `italic` slants the glyphs. `width`, `mipLevels`, `charSet`,
// the precision, quality and pitch are accepted and ignored, and so is `faceName`: every font uses the
// Japanese gothic face. Fails with E_FAIL (and says why on stderr) when the face file cannot be opened.
HRESULT D3DXCreateFontA(Device* device, INT height, UINT width, UINT weight, UINT mipLevels, BOOL italic,
                        DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily,
                        const char* faceName, Font** out);

// Uses the given font file for fonts created from now on instead of the system's Japanese gothic face;
// null goes back to the default. For tests and tools.
void FontSetFaceFile(const char* path);
