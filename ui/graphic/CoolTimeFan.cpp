/*
 * Turns a progress value into triangle-fan vertices: the centre, the top middle, the rim points
 * still covered and, where the cover ends between two of them, one interpolated point.
 */
#include "ui/graphic/CoolTimeFan.h"

#include <array>

namespace
{
constexpr DWORD c_dwCoolTimeColor = 0x80000000;

// The rim of the unit square from the top-left corner down the left side, along the bottom, up the right side, to
// the top middle (y grows downwards).
struct SRimPoint
{
    float x, y;
};

constexpr std::array<SRimPoint, 8> c_akRim = {{
    {-1.0f, -1.0f},
    {-1.0f, 0.0f},
    {-1.0f, 1.0f},
    {0.0f, 1.0f},
    {1.0f, 1.0f},
    {1.0f, 0.0f},
    {1.0f, -1.0f},
    {0.0f, -1.0f},
}};

SPDTVertex MakeVertex(float fx, float fy)
{
    return SPDTVertex{D3DXVECTOR3(fx, fy, 0.0f), c_dwCoolTimeColor, D3DXVECTOR2(0.0f, 0.0f)};
}
} // namespace

std::vector<SPDTVertex> BuildCoolTimeFan(float fx, float fy, float fRadius, float fProgress)
{
    std::vector<SPDTVertex> vertices;
    // Written as a negation so that a NaN progress gives no vertices either.
    if (!(fProgress < 1.0f))
        return vertices;
    if (fProgress < 0.0f)
        fProgress = 0.0f;

    // The rim is eight steps. Progress 0.3 leaves 5.6 of them: five whole rim points, then one 0.6
    // of the way from (1, 1) to (1, 0), at (1, 0.4).
    const float fRemaining = 8.0f - 8.0f * fProgress;
    const int iSteps = int(fRemaining);
    const float fFraction = fRemaining - float(iSteps);

    vertices.reserve(size_t(iSteps) + 3);
    vertices.push_back(MakeVertex(fx, fy));
    vertices.push_back(MakeVertex(fx, fy - fRadius));
    for (int i = 0; i < iSteps; ++i)
        vertices.push_back(MakeVertex(fx + c_akRim[i].x * fRadius, fy + c_akRim[i].y * fRadius));
    if (fFraction > 0.0f)
    {
        // Adding 7 modulo 8 steps back by one; with no whole step it gives index 7, the top middle
        // where the fan starts.
        const SRimPoint& c_rkFrom = c_akRim[(iSteps + 7) % 8];
        const SRimPoint& c_rkTo = c_akRim[iSteps % 8];
        const float fRimX = c_rkFrom.x + (c_rkTo.x - c_rkFrom.x) * fFraction;
        const float fRimY = c_rkFrom.y + (c_rkTo.y - c_rkFrom.y) * fFraction;
        vertices.push_back(MakeVertex(fx + fRimX * fRadius, fy + fRimY * fRadius));
    }
    return vertices;
}
