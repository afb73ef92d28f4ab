#include "graphics/screen/SceneThings.h"

#include "graphics/base/GraphicBase.h"
#include "graphics/screen/Screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

bool ProjectSceneBox(const D3DXVECTOR3& c_rv3Min, const D3DXVECTOR3& c_rv3Max, SSceneThing* pThing,
                     const D3DXMATRIX* c_pmatWorld)
{
    std::array<D3DXVECTOR3, 8> av3Corners;
    for (int i = 0; i < 8; ++i)
    {
        av3Corners[i] = D3DXVECTOR3(i & 1 ? c_rv3Max.x : c_rv3Min.x, i & 2 ? c_rv3Max.y : c_rv3Min.y,
                                    i & 4 ? c_rv3Max.z : c_rv3Min.z);
        if (c_pmatWorld)
            D3DXVec3TransformCoord(&av3Corners[i], &av3Corners[i], c_pmatWorld);
    }
    // A thing whose middle is out of view is left out: the part of its box the screen cuts off may hold nothing of
    // it (a box's corner beside a round crown), or only its edge.
    D3DXVECTOR3 v3Middle = (c_rv3Min + c_rv3Max) * 0.5f;
    if (c_pmatWorld)
        D3DXVec3TransformCoord(&v3Middle, &v3Middle, c_pmatWorld);
    const D3DVIEWPORT8& c_rViewport = CGraphicBase::GetViewport();
    float fx = 0.0f, fy = 0.0f, fz = 0.0f;
    CScreen::ProjectPosition(v3Middle.x, v3Middle.y, v3Middle.z, &fx, &fy, &fz);
    if (!(fx >= float(c_rViewport.X) && fx < float(c_rViewport.X + c_rViewport.Width) && fy >= float(c_rViewport.Y) &&
          fy < float(c_rViewport.Y + c_rViewport.Height)))
        return false;
    return ProjectScenePoints(av3Corners, pThing);
}

bool ProjectScenePoints(std::span<const D3DXVECTOR3> c_kPoints, SSceneThing* pThing)
{
    if (c_kPoints.empty())
        return false;
    const D3DVIEWPORT8& c_rViewport = CGraphicBase::GetViewport();
    float fLeft = 0.0f, fTop = 0.0f, fRight = 0.0f, fBottom = 0.0f, fNearest = 1.0f;
    bool bFirst = true;
    for (const D3DXVECTOR3& c_rv3Point : c_kPoints)
    {
        float fx = 0.0f, fy = 0.0f, fz = 0.0f;
        CScreen::ProjectPosition(c_rv3Point.x, c_rv3Point.y, c_rv3Point.z, &fx, &fy, &fz);
        if (!(fz > 0.0f && fz < 1.0f))
            return false;
        fLeft = bFirst ? fx : std::min(fLeft, fx);
        fRight = bFirst ? fx : std::max(fRight, fx);
        fTop = bFirst ? fy : std::min(fTop, fy);
        fBottom = bFirst ? fy : std::max(fBottom, fy);
        fNearest = std::min(fNearest, fz);
        bFirst = false;
    }
    const float fWidth = float(c_rViewport.X + c_rViewport.Width), fHeight = float(c_rViewport.Y + c_rViewport.Height);
    pThing->fLeft = std::max(fLeft, float(c_rViewport.X));
    pThing->fTop = std::max(fTop, float(c_rViewport.Y));
    pThing->fRight = std::min(fRight, fWidth);
    pThing->fBottom = std::min(fBottom, fHeight);
    pThing->fDepth = fNearest;
    return pThing->fLeft < pThing->fRight && pThing->fTop < pThing->fBottom;
}

bool AddScenePoint(const char* c_szKey, const D3DXVECTOR3& c_rv3Point, SSceneThing* pThing)
{
    float fx = 0.0f, fy = 0.0f, fz = 0.0f;
    CScreen::ProjectPosition(c_rv3Point.x, c_rv3Point.y, c_rv3Point.z, &fx, &fy, &fz);
    if (!(fz > 0.0f && fz < 1.0f) || !std::isfinite(fx) || !std::isfinite(fy))
        return false;
    char szPoint[64];
    std::snprintf(szPoint, sizeof(szPoint), " %s %d %d", c_szKey, int(std::lround(fx)), int(std::lround(fy)));
    pThing->strMore += szPoint;
    return true;
}
