#pragma once
// Screenshots: 24-bit RGB rows, top row first, into a baseline JPEG file.
#include "platform/Types.h"

#include <functional>

// pixels: height rows of width x 3 bytes (red, green, blue), no padding. quality: 0-100.
// A null file name compresses and discards the output. Any failure (file, write, memory, bad image) gives false.
bool WriteJPEGFile(const BYTE* pixels, int width, int height, int quality, const char* c_szFileName);

// The same with the rows asked for one at a time, top first: fnRow(y) returns width x 3 bytes that stay valid until
// the next call. Lets a caller convert a picture row by row while it is compressed.
using JpegRowSource = std::function<const BYTE*(int y)>;
bool WriteJPEGFileRows(int width, int height, int quality, const char* c_szFileName, const JpegRowSource& fnRow);
