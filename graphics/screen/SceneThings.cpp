#include "graphics/screen/SceneThings.h"

#include "graphics/base/GraphicBase.h"
#include "graphics/screen/Screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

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
    std::vector<D3DXVECTOR3> kScreen;
    kScreen.reserve(c_kPoints.size());
    for (const D3DXVECTOR3& c_rv3Point : c_kPoints)
    {
        D3DXVECTOR3 v3Screen;
        CScreen::ProjectPosition(c_rv3Point.x, c_rv3Point.y, c_rv3Point.z, &v3Screen.x, &v3Screen.y, &v3Screen.z);
        if (!(v3Screen.z > 0.0f && v3Screen.z < 1.0f))
            return false;
        kScreen.push_back(v3Screen);
    }
    return BoxScreenPoints(kScreen, pThing);
}

void ClipScenePolygon(std::span<const D3DXVECTOR3> c_kCorners, std::vector<D3DXVECTOR3>* pScreenPoints)
{
    D3DXMATRIX matWorldView, matAll;
    D3DXMatrixMultiply(&matWorldView, &CGraphicBase::GetWorldMatrix(), CGraphicBase::GetViewMatrix());
    D3DXMatrixMultiply(&matAll, &matWorldView, &CGraphicBase::GetProjectionMatrix());
    std::vector<D3DXVECTOR4> kPoints(c_kCorners.size());
    for (size_t i = 0; i < c_kCorners.size(); ++i)
        D3DXVec3Transform(&kPoints[i], &c_kCorners[i], &matAll);
    // The polygon is the hull of its corners: cut by a plane, it is the hull of the corners on the plane's inner side
    // and of the points where the plane crosses the lines between an inner and an outer one (any two: the order of
    // the corners round it does not matter). The near plane is z = 0 of the clip space, the far one z = w.
    const auto cut = [](std::vector<D3DXVECTOR4> kIn, float (*pfSide)(const D3DXVECTOR4&))
    {
        std::vector<D3DXVECTOR4> kOut;
        for (size_t i = 0; i < kIn.size(); ++i)
        {
            const float fi = pfSide(kIn[i]);
            if (fi >= 0.0f)
                kOut.push_back(kIn[i]);
            for (size_t j = i + 1; j < kIn.size(); ++j)
            {
                const float fj = pfSide(kIn[j]);
                if ((fi < 0.0f) != (fj < 0.0f))
                    kOut.push_back(kIn[i] + (kIn[j] - kIn[i]) * (fi / (fi - fj)));
            }
        }
        return kOut;
    };
    kPoints = cut(std::move(kPoints), [](const D3DXVECTOR4& v) { return v.z; });
    kPoints = cut(std::move(kPoints), [](const D3DXVECTOR4& v) { return v.w - v.z; });
    const D3DVIEWPORT8& c_rViewport = CGraphicBase::GetViewport();
    for (const D3DXVECTOR4& v : kPoints)
    {
        if (!(v.w > 0.0f))
            continue;
        pScreenPoints->emplace_back(float(c_rViewport.X) + (1.0f + v.x / v.w) * float(c_rViewport.Width) * 0.5f,
                                    float(c_rViewport.Y) + (1.0f - v.y / v.w) * float(c_rViewport.Height) * 0.5f,
                                    c_rViewport.MinZ + v.z / v.w * (c_rViewport.MaxZ - c_rViewport.MinZ));
    }
}

bool BoxScreenPoints(std::span<const D3DXVECTOR3> c_kScreenPoints, SSceneThing* pThing)
{
    if (c_kScreenPoints.empty())
        return false;
    const D3DVIEWPORT8& c_rViewport = CGraphicBase::GetViewport();
    float fLeft = c_kScreenPoints[0].x, fTop = c_kScreenPoints[0].y, fRight = fLeft, fBottom = fTop, fNearest = 1.0f;
    for (const D3DXVECTOR3& c_rv3Point : c_kScreenPoints)
    {
        fLeft = std::min(fLeft, c_rv3Point.x);
        fRight = std::max(fRight, c_rv3Point.x);
        fTop = std::min(fTop, c_rv3Point.y);
        fBottom = std::max(fBottom, c_rv3Point.y);
        fNearest = std::min(fNearest, c_rv3Point.z);
    }
    const float fWidth = float(c_rViewport.X + c_rViewport.Width), fHeight = float(c_rViewport.Y + c_rViewport.Height);
    pThing->fLeft = std::max(fLeft, float(c_rViewport.X));
    pThing->fTop = std::max(fTop, float(c_rViewport.Y));
    pThing->fRight = std::min(fRight, fWidth);
    pThing->fBottom = std::min(fBottom, fHeight);
    pThing->fDepth = std::max(fNearest, 0.0f);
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
