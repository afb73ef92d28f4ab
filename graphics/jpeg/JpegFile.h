#pragma once
// Screenshots: 24-bit RGB rows, top row first, into a baseline JPEG file.
#include "platform/Types.h"

// pixels: height rows of width x 3 bytes (red, green, blue), no padding. quality: 0-100.
// A null file name compresses and discards the output. Any failure (file, write, memory, bad image) gives false.
bool WriteJPEGFile(const BYTE* pixels, int width, int height, int quality, const char* c_szFileName);
