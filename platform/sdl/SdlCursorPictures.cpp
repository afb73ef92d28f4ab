#include "platform/sdl/SdlCursorPictures.h"

#include <cstdlib>
#include <functional>

namespace platform::sdl
{
namespace
{
constexpr int N = c_iCursorPictureSize;
constexpr uint32_t c_uOutline = 0xFF000000;

using Shape = std::function<bool(int x, int y)>;

// The classic arrow, tip at (1, 1).
bool InArrow(int x, int y)
{
    x -= 1;
    y -= 1;
    if (x < 0 || y < 0)
        return false;
    if (y <= 16)
        return x <= y * 11 / 16; // the head
    // The tail: a slanted bar below the head's middle.
    const int offset = (y - 16) / 2;
    return y <= 23 && x >= 4 + offset && x <= 7 + offset;
}

bool InRing(int x, int y)
{
    const int dx = x - N / 2, dy = y - N / 2, d2 = dx * dx + dy * dy;
    return d2 <= 11 * 11 && d2 >= 7 * 7;
}

// A double arrow through the centre along one axis: a shaft 3 wide and a head at each end.
bool InDoubleArrow(int along, int across)
{
    const int c = N / 2;
    const int a = std::abs(along - c), b = std::abs(across - c);
    if (a > 13)
        return false;
    if (a >= 8)
        return b <= 13 - a; // the heads
    return b <= 1;
}

SCursorPicture Paint(const Shape& inside, uint32_t fill, int hotX, int hotY)
{
    SCursorPicture picture;
    picture.hotX = hotX;
    picture.hotY = hotY;
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < N && y < N && inside(x, y); };
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
        {
            if (!in(x, y))
                continue;
            const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            picture.argb[size_t(y * N + x)] = edge ? c_uOutline : fill;
        }
    return picture;
}
} // namespace

SCursorPicture DrawCursorPicture(WORD wResource)
{
    switch (wResource)
    {
    case 104: // attack, target
        return Paint(InArrow, 0xFFE04030, 1, 1);
    case 105: // chair, magic
        return Paint(InArrow, 0xFFB070F0, 1, 1);
    case 106: // door
        return Paint(InArrow, 0xFFB08050, 1, 1);
    case 107: // cannot go
        return Paint(InArrow, 0xFF909090, 1, 1);
    case 108: // pick
        return Paint(InArrow, 0xFFF0D040, 1, 1);
    case 109: // talk
        return Paint(InArrow, 0xFF80C0F0, 1, 1);
    case 110: // buy
        return Paint(InArrow, 0xFF60D060, 1, 1);
    case 111: // sell
        return Paint(InArrow, 0xFFF0A040, 1, 1);
    case 112: // camera rotation
        return Paint(InRing, 0xFFFFFFFF, N / 2, N / 2);
    case 113: // horizontal sizing
        return Paint([](int x, int y) { return InDoubleArrow(x, y); }, 0xFFFFFFFF, N / 2, N / 2);
    case 114: // vertical sizing
        return Paint([](int x, int y) { return InDoubleArrow(y, x); }, 0xFFFFFFFF, N / 2, N / 2);
    case 115: // both
        return Paint([](int x, int y) { return InDoubleArrow(x, y) || InDoubleArrow(y, x); }, 0xFFFFFFFF, N / 2, N / 2);
    default: // 102, the normal arrow, and any other number
        return Paint(InArrow, 0xFFFFFFFF, 1, 1);
    }
}
} // namespace platform::sdl
