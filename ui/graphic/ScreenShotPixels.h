#pragma once
// Back-buffer pixels to the packed red, green, blue rows of a screenshot.
#include "platform/d3d/D3D8Types.h"

// Formats a screenshot refuses outright (four-bit, three-bit and ten-bit colour).
bool IsScreenShotFormatRefused(D3DFORMAT format);

// Converts height rows of width pixels, the source advancing by iPitch bytes a row, into pDest (width x height x 3
// bytes, top row first). R8G8B8, A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5 and A1R5G5B5 are converted; the rows of any
// other format are zero-filled.
// One row of width pixels into width x 3 bytes.
void ConvertScreenShotRow(D3DFORMAT format, const BYTE* pSource, UINT uWidth, BYTE* pDest);
void ConvertScreenShotPixels(D3DFORMAT format, const BYTE* pSource, INT iPitch, UINT uWidth, UINT uHeight, BYTE* pDest);
