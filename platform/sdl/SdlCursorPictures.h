#pragma once
// The pictures of the program's cursor resources, 32 x 32 ARGB: arrows in the colour of their use, the camera's
// ring and the three sizing arrows. A resource number without a picture of its own gets the plain arrow.
#include "platform/Types.h"

#include <array>
#include <cstdint>

namespace platform::sdl
{
constexpr int c_iCursorPictureSize = 32;

struct SCursorPicture
{
    std::array<uint32_t, c_iCursorPictureSize * c_iCursorPictureSize> argb{};
    int hotX = 0;
    int hotY = 0;
};

SCursorPicture DrawCursorPicture(WORD wResource);
} // namespace platform::sdl
