#pragma once
// The screen quad that image and mark instances draw: four corners (0 top left, 1 top right, 2 bottom left,
// 3 bottom right) through the shared small-batch stream and rectangle index buffer.
#include "graphics/base/GraphicBase.h"

// Channels of 1 or more become 255, of 0 or less 0, the rest round.
DWORD ImageQuadColor(const D3DXCOLOR& c_rColor);
// Texture coordinates of a pixel rectangle in a texture of the given size.
void SetImageQuadUV(SPDTVertex* pVertices, float fLeft, float fTop, float fRight, float fBottom, float fTextureWidth,
                    float fTextureHeight);
// Corners at (x1, y1) and (x2, y2), z 0, one colour.
void SetImageQuadPositions(SPDTVertex* pVertices, float x1, float y1, float x2, float y2, DWORD dwColor);
// Nothing is drawn when the stream cannot take the vertices.
void DrawImageQuad(const SPDTVertex* c_pVertices, IDirect3DTexture8* pTexture);
