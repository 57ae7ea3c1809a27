/*
 * Tests the font by drawing through a recording device that keeps its draws. Each test creates
 * fonts with Make and draws with DrawTextA, either into the fixture's sprite batch or, with a null
 * sprite, straight to the device. It then reads the recorded draws back. Drawn folds the vertices
 * of every kept draw into one bounding box and a quad count, so placement, centring and scaling
 * are checked by comparing boxes, with device_->draws cleared between the two draws. The fixture
 * owns one device and one sprite, and each test releases the fonts it makes.
 */
#include "platform/gfx/font.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/text.h"
#include "tests/support/recording_device.h"

namespace {

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before any draw so that device_->draws holds every draw, with its vertices, for Drawn
    // and the texture checks.
    device_ = new RecordingDevice();
    device_->keepDraws = true;
    ASSERT_EQ(D3DXCreateSprite(device_, &sprite_), S_OK);
  }
  void TearDown() override {
    SafeRelease(sprite_);
    SafeRelease(device_);
  }
  // Creates a Shift-JIS font of the given height and italic flag. On failure it records a failed
  // expectation and returns null, so callers ASSERT_NE on the result before using it.
  Font* Make(int height, BOOL italic = FALSE) {
    Font* font = nullptr;
    EXPECT_EQ(D3DXCreateFontA(device_, height, 0, 1000, 1, italic, SHIFTJIS_CHARSET, OUT_TT_ONLY_PRECIS,
                              DEFAULT_QUALITY, 0, nullptr, &font),
              S_OK);
    return font;
  }
  struct Box {
    // Starts inverted, so the first vertex sets every edge through min and max; with no vertices
    // it stays inverted with quads 0.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    int quads = 0;
  };
  // The extent of every glyph quad drawn so far.
  Box Drawn() const {
    Box b;
    for (const RecordedDraw& d : device_->draws)
      for (const Sprite::Vertex& v : d.vertices) {
        b.left = std::min(b.left, v.x);
        b.right = std::max(b.right, v.x);
        b.top = std::min(b.top, v.y);
        b.bottom = std::max(b.bottom, v.y);
      }
    // A quad is two triangles of three vertices, so six vertices count as one glyph; e.g. 12
    // recorded vertices give 2 quads.
    for (const RecordedDraw& d : device_->draws) b.quads += int(d.vertices.size() / 6);
    return b;
  }

  RecordingDevice* device_ = nullptr;
  Sprite* sprite_ = nullptr;
};

TEST_F(FontTest, CellHeightAndFullWidthAdvanceFollowTheHeight) {
  for (int height : {20, 40}) {
    SCOPED_TRACE(height);
    Font* font = Make(height);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->CellHeight(), height);
    EXPECT_GT(font->Ascent(), height / 2);
    EXPECT_LT(font->Ascent(), height);
    // The screens lay text out on a grid of full-width characters one cell wide, half-width half of that.
    EXPECT_EQ(font->MeasureWidth("移動攻撃", -1), 4 * height);
    // Fourteen half-width characters: at height 20 this measures 14 * 20 / 2 = 140.
    EXPECT_EQ(font->MeasureWidth("VERSION : 1.10", -1), 14 * height / 2);
    EXPECT_EQ(font->MeasureWidth("移動攻撃", 4), 2 * height);  // a byte count, two bytes per character
    font->Release();
  }
}

TEST_F(FontTest, GlyphsSitInsideTheirCellThroughTheGivenSprite) {
  Font* font = Make(20);
  ASSERT_NE(font, nullptr);
  RECT rect{100, 50, 120, 150};
  ASSERT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
  // The return of 20 is one line of the 20-pixel font; the two-line draw in a later test returns
  // 40.
  EXPECT_EQ(font->DrawTextA(sprite_, "状態", -1, &rect, DT_NOCLIP, 0xFFFFFF00u), 20);
  EXPECT_TRUE(device_->draws.empty()) << "glyphs join the sprite's queue";
  ASSERT_EQ(sprite_->End(), S_OK);
  const Box b = Drawn();
  // One quad for each of the two characters, taken from every draw the sprite issued at End.
  EXPECT_EQ(b.quads, 2);
  // The rectangle starts at (100, 50): the glyphs must stay inside two cells to its right and one
  // cell down, and be more than 14 pixels tall.
  EXPECT_GE(b.left, 100.0f);
  EXPECT_LE(b.right, 141.0f);  // two 20-pixel cells, emboldening may add a pixel
  EXPECT_GE(b.top, 50.0f);
  EXPECT_LE(b.bottom, 71.0f);
  EXPECT_GT(b.bottom - b.top, 14.0f);
  for (const RecordedDraw& d : device_->draws) {
    ASSERT_NE(d.texture, nullptr);
    for (const Sprite::Vertex& v : d.vertices) EXPECT_EQ(v.color, 0xFFFFFF00u);
    // Atlas texels are white; the glyph lives in the alpha.
    bool covered = false;
    // Every texel of each page is scanned. Colour bits must be white, and at least one texel must
    // be fully opaque, so a page holding no glyph fails.
    for (UINT y = 0; y < d.texture->Height(); ++y)
      for (UINT x = 0; x < d.texture->Width(); ++x) {
        const uint32_t t = d.texture->Texel(x, y);
        ASSERT_EQ(t & 0xFFFFFF, 0xFFFFFFu);
        covered |= (t >> 24) == 0xFF;
      }
    EXPECT_TRUE(covered);
  }
  font->Release();
}

TEST_F(FontTest, CentringUsesTheMiddleOfTheRectangle) {
  Font* font = Make(20);
  ASSERT_NE(font, nullptr);
  const char* text = "はい　　いいえ";  // 7 full-width characters = 140 pixels
  RECT left{200, 20, 800, 50};
  // With a null sprite the text is drawn at once, so the draws are there with no End.
  font->DrawTextA(nullptr, text, -1, &left, DT_NOCLIP, 0xFFFFFFFFu);
  const Box a = Drawn();
  // Cleared so the second box covers only the centred draw.
  device_->draws.clear();
  RECT centred = left;
  font->DrawTextA(nullptr, text, -1, &centred, DT_NOCLIP | DT_CENTER, 0xFFFFFFFFu);
  const Box b = Drawn();
  EXPECT_EQ(a.quads, b.quads);
  // The rectangle is 800 - 200 = 600 wide and the text 140, so centring moves the left edge by
  // (600 - 140) / 2 = 230 while the top stays.
  EXPECT_FLOAT_EQ(b.left - a.left, (600.0f - 140.0f) / 2.0f);
  EXPECT_FLOAT_EQ(b.top, a.top);
  font->Release();
}

TEST_F(FontTest, WithoutASpriteTextIsDrawnAtOnceAndTheDeviceIsLeftAsItWas) {
  Font* font = Make(20, TRUE);
  ASSERT_NE(font, nullptr);
  // Lighting is on before the draw, so the test sees the font's own draw turn it off and the
  // device keep TRUE afterwards.
  device_->SetRenderState(D3DRS_LIGHTING, TRUE);
  RECT rect{0, 0, 200, 200};
  // The newline splits the text into two lines, so the return is two 20-pixel cells, 40.
  EXPECT_EQ(font->DrawTextA(nullptr, "AT\n%d", -1, &rect, DT_NOCLIP, 0xFF000000u), 40);  // two lines
  ASSERT_FALSE(device_->draws.empty());
  EXPECT_EQ(device_->draws[0].render[D3DRS_LIGHTING], DWORD(FALSE));
  DWORD lighting = 0;
  device_->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, DWORD(TRUE));
  EXPECT_GE(Drawn().bottom, 21.0f) << "the second line sits one cell lower";
  font->Release();
}

TEST_F(FontTest, TheSpriteTransformScalesTheText) {
  Font* font = Make(20);
  ASSERT_NE(font, nullptr);
  RECT rect{10, 10, 200, 40};
  sprite_->Begin(D3DXSPRITE_ALPHABLEND);
  font->DrawTextA(sprite_, "設定", -1, &rect, DT_NOCLIP, 0xFFFFFFFFu);
  sprite_->End();
  const Box plain = Drawn();
  device_->draws.clear();
  Matrix zoom;
  // Scaling x and y by 2 through the sprite transform doubles every vertex coordinate, so the
  // box's left and bottom come out exactly twice the plain ones.
  D3DXMatrixScaling(&zoom, 2, 2, 1);
  sprite_->SetTransform(&zoom);
  sprite_->Begin(D3DXSPRITE_ALPHABLEND);
  font->DrawTextA(sprite_, "設定", -1, &rect, DT_NOCLIP, 0xFFFFFFFFu);
  sprite_->End();
  const Box zoomed = Drawn();
  EXPECT_FLOAT_EQ(zoomed.left, 2 * plain.left);
  EXPECT_FLOAT_EQ(zoomed.bottom, 2 * plain.bottom);
  font->Release();
}

TEST_F(FontTest, ManyGlyphsFillMorePagesAndRepeatsReuseThem) {
  Font* font = Make(40);
  ASSERT_NE(font, nullptr);
  // 500 different kanji at 40 pixels do not fit one atlas page.
  std::u32string text;
  // Each code point from U+4E00 is three bytes in UTF-8, built by hand below: 0xE0 with the top
  // four bits, then two continuation bytes of six bits. For U+4E00 that is E4 B8 80.
  for (char32_t c = 0x4E00; c < 0x4E00 + 500; ++c) text.push_back(c);
  std::string sjis;
  for (char32_t c : text) {
    char utf8[4] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F)), 0};
    // Each character is converted on its own and appended, since the text given to DrawTextA is
    // Shift-JIS.
    sjis += Utf8ToSjis(utf8);
  }
  RECT rect{0, 0, 800, 600};
  font->DrawTextA(nullptr, sjis.c_str(), -1, &rect, DT_NOCLIP, 0xFFFFFFFFu);
  std::vector<const Texture*> pages;
  // The distinct textures among the draws are the atlas pages in use; more than one means the
  // glyphs spilled past the first page.
  for (const RecordedDraw& d : device_->draws)
    if (std::find(pages.begin(), pages.end(), d.texture) == pages.end()) pages.push_back(d.texture);
  EXPECT_GT(pages.size(), 1u);
  const size_t firstDraws = device_->draws.size();
  // Read before the second draw: an unchanged generation afterwards means nothing was drawn into
  // that page again, and the doubled draw count means the repeat drew the same way.
  const uint64_t generation = pages[0]->Generation();
  font->DrawTextA(nullptr, sjis.c_str(), -1, &rect, DT_NOCLIP, 0xFFFFFFFFu);
  EXPECT_EQ(device_->draws.size(), 2 * firstDraws);
  EXPECT_EQ(pages[0]->Generation(), generation) << "known glyphs are not drawn into the atlas again";
  font->Release();
}

TEST_F(FontTest, MissingFaceFileFailsCleanly) {
  FontSetFaceFile("/nonexistent/face.ttf");
  // Preset to a non-null dummy so the later check shows that failed creation writes null instead
  // of leaving the pointer alone.
  Font* font = reinterpret_cast<Font*>(uintptr_t(1));
  EXPECT_EQ(D3DXCreateFontA(device_, 20, 0, 1000, 1, FALSE, SHIFTJIS_CHARSET, OUT_TT_ONLY_PRECIS, DEFAULT_QUALITY,
                            0, nullptr, &font),
            E_FAIL);
  EXPECT_EQ(font, nullptr);
  // Null undoes the override; the Make after it must succeed, which keeps the failing face from
  // reaching the later tests.
  FontSetFaceFile(nullptr);
  font = Make(20);
  EXPECT_NE(font, nullptr);
  SafeRelease(font);
}

TEST_F(FontTest, NothingToDrawIsHarmless) {
  Font* font = Make(20);
  ASSERT_NE(font, nullptr);
  RECT rect{0, 0, 10, 10};
  // A null text and a null rectangle each draw nothing and return 0.
  EXPECT_EQ(font->DrawTextA(nullptr, nullptr, -1, &rect, DT_NOCLIP, 0xFFFFFFFFu), 0);
  EXPECT_EQ(font->DrawTextA(nullptr, "x", -1, nullptr, DT_NOCLIP, 0xFFFFFFFFu), 0);
  // A count past the end of the text stops at its terminating zero.
  char shortText[] = "ab";
  // The count of 1000 stops at the zero after "ab": one 20-pixel line of two glyph quads.
  EXPECT_EQ(font->DrawTextA(nullptr, shortText, 1000, &rect, DT_NOCLIP, 0xFFFFFFFFu), 20);
  EXPECT_EQ(Drawn().quads, 2);
  // A lone lead byte at the end of the text decodes to a replacement, never past the end.
  EXPECT_EQ(font->DrawTextA(nullptr, "\x82", -1, &rect, DT_NOCLIP, 0xFFFFFFFFu), 20);
  font->Release();
}

}  // namespace
