#pragma once
// Every glyph page carries a block of opaque white in its corner, two texels square, where no glyph cell reaches (a
// cell ends short of the last two columns and rows): one-colour quads drawn with the glyphs sample it.
#include "platform/d3d/D3DX8Math.h"

class CGraphicFontTexture;

constexpr int c_iGlyphPageWhiteBlock = 2;

// The point in the block's middle, in texture coordinates of the font's pages.
D3DXVECTOR2 GetGlyphPageWhiteTexCoord(const CGraphicFontTexture& c_rFont);
