#include "platform/gfx/font.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "platform/core/log.h"
#include "platform/core/text.h"

namespace {

constexpr const char* kDefaultFaceFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* kDefaultFaceName = "IPAGothic";
constexpr UINT kPageMin = 512;
constexpr UINT kPageMax = 4096;
constexpr uint32_t kEmptyTexel = 0x00FFFFFFu;  // white at zero coverage, so filtering never darkens edges

std::string& FaceFileOverride() {
  static std::string path;
  return path;
}
bool& FaceFileOverridden() {
  static bool set = false;
  return set;
}

// The face's usual file, or where fontconfig knows it to be. Empty when neither has it: a stand-in face
// without the Japanese glyphs is not taken.
std::string FindDefaultFaceFile() {
  if (access(kDefaultFaceFile, R_OK) == 0) return kDefaultFaceFile;
  std::string found;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return found;
  if (FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>(kDefaultFaceName))) {
    FcConfigSubstitute(config, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, want, &result)) {
      FcChar8* family = nullptr;
      FcChar8* file = nullptr;
      bool named = false;
      for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        named = named || std::strcmp(reinterpret_cast<const char*>(family), kDefaultFaceName) == 0;
      }
      if (named && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        found = reinterpret_cast<const char*>(file);
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(want);
  }
  FcConfigDestroy(config);
  return found;
}

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

}  // namespace

struct Font::Impl {
  struct Glyph {
    bool drawn = false;  // has a bitmap in the atlas
    int page = 0;
    RECT cell;            // in the atlas page, texels
    int left = 0, top = 0;  // bitmap's top-left relative to the pen on the baseline (top is downwards)
    int advance = 0;
  };

  Device* device = nullptr;
  Sprite* own = nullptr;  // for drawing without a sprite
  FT_Face face = nullptr;
  int cellHeight = 0;
  int ascent = 0;
  bool bold = false, italic = false;
  FT_Pos boldStrength = 0;
  UINT pageSize = kPageMin;
  std::vector<Texture*> pages;
  int shelfX = 0, shelfY = 0, shelfHeight = 0;
  std::unordered_map<char32_t, Glyph> glyphs;

  ~Impl() {
    for (Texture* t : pages) t->Release();
    SafeRelease(own);
    if (face) FT_Done_Face(face);
    if (device) device->Release();
  }

  // Room for a w x h bitmap with a clear texel on every side; a new page when the current one is full.
  bool Place(int w, int h, int* page, int* x, int* y) {
    const int need_w = w + 2, need_h = h + 2;
    if (need_w > static_cast<int>(pageSize) || need_h > static_cast<int>(pageSize)) return false;
    if (!pages.empty() && shelfX + need_w > static_cast<int>(pageSize)) {
      shelfX = 0;
      shelfY += shelfHeight;
      shelfHeight = 0;
    }
    if (pages.empty() || shelfY + need_h > static_cast<int>(pageSize)) {
      Texture* t = nullptr;
      if (FAILED(device->CreateTexture(pageSize, pageSize, 1, true, &t)) || !t) return false;
      std::fill_n(t->Texels(), static_cast<size_t>(pageSize) * pageSize, kEmptyTexel);
      t->MarkDirty();
      pages.push_back(t);
      shelfX = shelfY = shelfHeight = 0;
    }
    *page = static_cast<int>(pages.size()) - 1;
    *x = shelfX + 1;
    *y = shelfY + 1;
    shelfX += need_w;
    shelfHeight = std::max(shelfHeight, need_h);
    return true;
  }

  const Glyph& Get(char32_t cp) {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
      FT_GlyphSlot slot = face->glyph;
      g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Thicker strokes sideways only, as a heavy weight is simulated on faces without one: the glyph
        // keeps its height inside the cell.
        if (bold) FT_Outline_EmboldenXY(&slot->outline, boldStrength, 0);
        if (italic) {
          // Lean the top to the right about the baseline, as a slanted face would.
          FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};
          FT_Outline_Transform(&slot->outline, &shear);
        }
      }
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bm = slot->bitmap;
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        int page, x, y;
        if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY && Place(w, h, &page, &x, &y)) {
          Texture* t = pages[page];
          uint32_t* texels = t->Texels();
          for (int row = 0; row < h; ++row) {
            const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
            uint32_t* dst = texels + static_cast<size_t>(y + row) * pageSize + x;
            for (int col = 0; col < w; ++col)
              dst[col] = static_cast<uint32_t>(src[col]) << 24 | 0x00FFFFFFu;
          }
          t->MarkDirty();
          g.drawn = true;
          g.page = page;
          g.cell = RECT{x, y, x + w, y + h};
          g.left = slot->bitmap_left;
          g.top = -slot->bitmap_top;
        }
      }
    }
    return glyphs.emplace(cp, g).first->second;
  }

  // Code points of each line of the text.
  static std::vector<std::u32string> Lines(const char* text, INT count) {
    const size_t n = count < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(count));
    const std::u32string all = SjisToUtf32(std::string_view(text, n));
    std::vector<std::u32string> lines(1);
    for (char32_t c : all) {
      if (c == U'\n') lines.emplace_back();
      else if (c != U'\r') lines.back().push_back(c);
    }
    return lines;
  }

  int LineWidth(const std::u32string& line) {
    int w = 0;
    for (char32_t c : line) w += Get(c).advance;
    return w;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

Device* Font::GetDevice() const { return impl_->device; }
INT Font::CellHeight() const { return impl_->cellHeight; }
INT Font::Ascent() const { return impl_->ascent; }

INT Font::MeasureWidth(const char* textSjis, INT count) {
  if (!textSjis) return 0;
  int widest = 0;
  for (const std::u32string& line : Impl::Lines(textSjis, count)) widest = std::max(widest, impl_->LineWidth(line));
  return widest;
}

INT Font::DrawTextA(Sprite* sprite, const char* textSjis, INT count, RECT* rect, DWORD format, D3DCOLOR color) {
  if (!textSjis || !rect) return 0;
  const std::vector<std::u32string> lines = Impl::Lines(textSjis, count);

  Sprite* target = sprite ? sprite : impl_->own;
  const bool openHere = !target->InBatch();
  if (openHere) target->Begin(D3DXSPRITE_ALPHABLEND);
  int top = rect->top;
  for (const std::u32string& line : lines) {
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - impl_->LineWidth(line)) / 2;
    const int baseline = top + impl_->ascent;
    for (char32_t c : line) {
      const Impl::Glyph& g = impl_->Get(c);
      if (g.drawn) {
        const Vec3 pos(static_cast<float>(x + g.left), static_cast<float>(baseline + g.top), 0.0f);
        target->Draw(impl_->pages[g.page], &g.cell, nullptr, &pos, color);
      }
      x += g.advance;
    }
    top += impl_->cellHeight;
  }
  if (openHere) target->End();
  return static_cast<INT>(lines.size()) * impl_->cellHeight;
}

HRESULT D3DXCreateFontA(Device* device, INT height, UINT /*width*/, UINT weight, UINT /*mipLevels*/, BOOL italic,
                        DWORD /*charSet*/, DWORD /*outputPrecision*/, DWORD /*quality*/, DWORD /*pitchAndFamily*/,
                        const char* /*faceName*/, Font** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!device || height < -4096 || height > 4096) return D3DERR_INVALIDCALL;

  const std::string file = FaceFileOverridden() ? FaceFileOverride() : FindDefaultFaceFile();
  FT_Library lib = Library();
  FT_Face face = nullptr;
  if (!lib || file.empty() || FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
    // The face file is a system path, already UTF-8: it goes in the reason, not where a game path goes.
    LogFailure("font", "", std::string("cannot open the Japanese gothic face ") + kDefaultFaceName + " (" +
                               (file.empty() ? std::string("neither at ") + kDefaultFaceFile + " nor known to fontconfig" : file) + "); install fonts-ipafont-gothic");
    return E_FAIL;
  }
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 || face->ascender - face->descender <= 0) {
    LogFailure("font", "", file + " is not a scalable face");
    FT_Done_Face(face);
    return E_FAIL;
  }

  auto impl = std::make_unique<Font::Impl>();
  impl->device = device;
  device->AddRef();
  impl->face = face;
  const double em = face->units_per_EM, span = face->ascender - face->descender;
  // A positive height is the whole cell, ascent plus descent; a negative one the em square.
  const double cell = height > 0 ? height : height < 0 ? -height * span / em : 16.0 * span / em;
  const double pixels = cell * em / span;
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixels * 64.0)), 72, 72);
  impl->cellHeight = static_cast<int>(std::lround(cell));
  impl->ascent = static_cast<int>(std::lround(face->ascender * pixels / em));
  impl->bold = weight >= FW_SEMIBOLD;
  impl->italic = italic != 0;
  // About one pixel of extra stroke at the game's 20-pixel size, more for bigger text.
  impl->boldStrength = std::max<FT_Pos>(64, static_cast<FT_Pos>(pixels * 64.0 / 20.0));
  while (impl->pageSize < kPageMax && impl->pageSize < static_cast<UINT>(4 * impl->cellHeight)) impl->pageSize *= 2;

  HRESULT hr = D3DXCreateSprite(device, &impl->own);
  if (FAILED(hr)) return hr;
  *out = new Font(std::move(impl));
  return S_OK;
}

void FontSetFaceFile(const char* path) {
  FaceFileOverridden() = path != nullptr;
  FaceFileOverride() = path ? path : "";
}
