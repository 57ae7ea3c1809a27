// Helpers shared by the battle's menus, hints and status panels.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "platform/core/math.h"
#include "platform/core/status.h"
#include "platform/gfx/font.h"
#include "platform/gfx/sprite.h"

// One text as the menus hand it to a font: the Shift-JIS bytes, the rectangle and format, the colour, and
// the sprite transform in force (identity when the text is drawn without a sprite).
struct UiText {
  const Font* font;
  const Sprite* sprite;
  std::string text;
  RECT rect;
  DWORD format;
  D3DCOLOR color;
  Matrix transform;
};

// Sees every text the menus and panels draw, before it is drawn; null stops it. For tests and tools that
// read a screen's words without rasterising glyphs.
void SetUiTextObserver(std::function<void(const UiText&)> observer);

// Draws a text to its terminating zero through `sprite` (null: the font's own) and reports it to the
// observer. A missing font draws nothing.
void DrawUiText(Font* font, Sprite* sprite, const char* text, const RECT& rect, DWORD format, D3DCOLOR color);

// A figure with no decimals, as "%1.0f" shows it, except that a half goes away from zero (12.5 is "13",
// -2.5 is "-3"), which is how the status screen has always shown skill values.
void FormatWhole(float value, char* out, size_t size);

// Draws `src` of `texture` with its top-left corner at (x, y), the cell scaled by (sx, sy) from that corner.
void DrawCellScaled(Sprite* sprite, Texture* texture, const RECT& src, float x, float y, float sx, float sy,
                    D3DCOLOR color);
// Draws `src` of `texture` at (x, y) with the identity transform.
void DrawCellAt(Sprite* sprite, Texture* texture, const RECT& src, float x, float y, D3DCOLOR color);
// Draws `src` of `texture` at position (x, y) under the transform Scaling(s, s, 1): its corner lands on
// (x s, y s).
void DrawCellUnderScale(Sprite* sprite, Texture* texture, const RECT& src, float x, float y, float s,
                        D3DCOLOR color);
// Sets the sprite's transform back to the identity.
void ResetSpriteTransform(Sprite* sprite);
