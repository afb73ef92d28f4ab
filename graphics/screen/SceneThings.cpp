/*
 * Projects points, boxes and polygons of the world to the screen and writes the results into scene
 * things. Every projection starts from CurrentProjection, which takes the view set by the
 * innermost CSceneViewScope or, without one, the device's matrices and viewport. Boxes pass
 * through ProjectScenePoints to BoxScreenPoints, which cuts them to the screen; polygons are first
 * cut in clip space by ClipScenePolygon, and their points can then go to BoxScreenPoints. The view
 * in scope is shared static state, so it must be set before projecting.
 */
#include "graphics/screen/SceneThings.h"

#include "graphics/base/GraphicBase.h"
#include "graphics/camera/Camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr float c_fDegreeToRadian = 0.017453292f;

// Not owned: it points at the caller's view, null while no scope lives.
const SSceneView* s_pView = nullptr;

// The whole projection the scene is seen with, from the world to the screen's pixels.
struct SProjection
{
    D3DXMATRIX matAll;
    float fx = 0.0f, fy = 0.0f, fWidth = 0.0f, fHeight = 0.0f, fMinZ = 0.0f, fMaxZ = 1.0f;
};

SProjection CurrentProjection()
{
    SProjection kProjection;
    if (s_pView)
    {
        // The offsets stay 0 and the depth range 0 to 1, the defaults. The view holds no world
        // matrix, so points must already be in world space, whereas the device's path below
        // applies its current world matrix too.
        kProjection.matAll = s_pView->matViewProjection;
        kProjection.fWidth = s_pView->fWidth;
        kProjection.fHeight = s_pView->fHeight;
        return kProjection;
    }
    D3DXMATRIX matWorldView;
    D3DXMatrixMultiply(&matWorldView, &CGraphicBase::GetWorldMatrix(), CGraphicBase::GetViewMatrix());
    D3DXMatrixMultiply(&kProjection.matAll, &matWorldView, &CGraphicBase::GetProjectionMatrix());
    const D3DVIEWPORT8& c_rViewport = CGraphicBase::GetViewport();
    kProjection.fx = float(c_rViewport.X);
    kProjection.fy = float(c_rViewport.Y);
    kProjection.fWidth = float(c_rViewport.Width);
    kProjection.fHeight = float(c_rViewport.Height);
    kProjection.fMinZ = c_rViewport.MinZ;
    kProjection.fMaxZ = c_rViewport.MaxZ;
    return kProjection;
}

// A point of the clip space on the screen.
D3DXVECTOR3 ToScreen(const SProjection& c_rProjection, const D3DXVECTOR4& v)
{
    // On a screen of 800 x 600 at offset 0, x/w = 0.5 gives 1.5 * 400 = 600 and y/w = 0.5 gives
    // 0.5 * 300 = 150: y is turned over because pixels count downwards.
    return D3DXVECTOR3(c_rProjection.fx + (1.0f + v.x / v.w) * c_rProjection.fWidth * 0.5f,
                       c_rProjection.fy + (1.0f - v.y / v.w) * c_rProjection.fHeight * 0.5f,
                       c_rProjection.fMinZ + v.z / v.w * (c_rProjection.fMaxZ - c_rProjection.fMinZ));
}

// Divides by w without a test, so a point behind the eye still gets a place on the screen,
// mirrored. Callers have to check the depth: in perspective with near 100 and far 1000, a point
// 100 behind the eye comes out at about 2.2, and one 50 before it at about -1.1, both outside 0 to
// 1.
D3DXVECTOR3 Project(const SProjection& c_rProjection, const D3DXVECTOR3& c_rv3Point)
{
    D3DXVECTOR4 v;
    D3DXVec3Transform(&v, &c_rv3Point, &c_rProjection.matAll);
    return ToScreen(c_rProjection, v);
}
} // namespace

SSceneView MakeSceneView(const CCamera& c_rCamera, float fFieldOfView, float fAspect, float fNear, float fFar,
                         UINT uWidth, UINT uHeight)
{
    D3DXMATRIX matView, matProjection;
    D3DXMatrixLookAtRH(&matView, &c_rCamera.GetEye(), &c_rCamera.GetTarget(), &c_rCamera.GetUp());
    D3DXMatrixPerspectiveFovRH(&matProjection, fFieldOfView * c_fDegreeToRadian, fAspect, fNear, fFar);
    SSceneView kView;
    // Vectors are rows here, so the matrix applied first stands on the left: view, then
    // projection.
    D3DXMatrixMultiply(&kView.matViewProjection, &matView, &matProjection);
    kView.fWidth = float(uWidth);
    kView.fHeight = float(uHeight);
    kView.v3Eye = c_rCamera.GetEye();
    kView.fNear = fNear;
    kView.fFar = fFar;
    return kView;
}

// Keeps the address only, so the view must outlive the scope. Scopes may nest, and each puts back
// the one before it, which needs them to end in reverse order.
CSceneViewScope::CSceneViewScope(const SSceneView& c_rView) : m_pPrevious(s_pView)
{
    s_pView = &c_rView;
}

CSceneViewScope::~CSceneViewScope()
{
    s_pView = m_pPrevious;
}

D3DXVECTOR3 ProjectScenePoint(const D3DXVECTOR3& c_rv3Point)
{
    return Project(CurrentProjection(), c_rv3Point);
}

void AddSceneMatrix(const char* c_szKey, const D3DXMATRIX& c_rmatWorld, SSceneThing* pThing)
{
    const SProjection kProjection = CurrentProjection();
    // The viewport's transform folded in: x' = fx w + (w + x) W / 2, y' = fy w + (w - y) H / 2, z' = minZ w + z
    // (maxZ - minZ).
    D3DXMATRIX matScreen;
    D3DXMatrixIdentity(&matScreen);
    matScreen._11 = kProjection.fWidth * 0.5f;
    matScreen._22 = -kProjection.fHeight * 0.5f;
    matScreen._33 = kProjection.fMaxZ - kProjection.fMinZ;
    matScreen._41 = kProjection.fx + kProjection.fWidth * 0.5f;
    matScreen._42 = kProjection.fy + kProjection.fHeight * 0.5f;
    matScreen._43 = kProjection.fMinZ;
    matScreen._44 = 1.0f;
    // Read from left to right: the thing's own space, the world, clip space, pixels. Dividing the
    // result by its w gives the same values as ToScreen.
    const D3DXMATRIX matAll = c_rmatWorld * kProjection.matAll * matScreen;
    pThing->strMore += std::string(" ") + c_szKey;
    for (int i = 0; i < 16; ++i)
    {
        std::array<char, 32> acValue{};
        // Seven digits with sign, point and exponent fit easily in 32 characters.
        std::snprintf(acValue.data(), acValue.size(), " %.7g", double(static_cast<const float*>(matAll)[i]));
        pThing->strMore += acValue.data();
    }
}

bool ProjectSceneBox(const D3DXVECTOR3& c_rv3Min, const D3DXVECTOR3& c_rv3Max, SSceneThing* pThing,
                     const D3DXMATRIX* c_pmatWorld)
{
    std::array<D3DXVECTOR3, 8> av3Corners;
    for (int i = 0; i < 8; ++i)
    {
        // The bits of i choose the corner: i = 5 takes the greatest x, the least y and the
        // greatest z.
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
    const SProjection kProjection = CurrentProjection();
    const D3DXVECTOR3 v3Screen = Project(kProjection, v3Middle);
    // Written as a negated range so that a NaN from a division by w = 0 is refused as well. The
    // depth is not tested here but for the corners, in ProjectScenePoints.
    if (!(v3Screen.x >= kProjection.fx && v3Screen.x < kProjection.fx + kProjection.fWidth &&
          v3Screen.y >= kProjection.fy && v3Screen.y < kProjection.fy + kProjection.fHeight))
        return false;
    return ProjectScenePoints(av3Corners, pThing);
}

bool ProjectScenePoints(std::span<const D3DXVECTOR3> c_kPoints, SSceneThing* pThing)
{
    const SProjection kProjection = CurrentProjection();
    std::vector<D3DXVECTOR3> kScreen;
    kScreen.reserve(c_kPoints.size());
    for (const D3DXVECTOR3& c_rv3Point : c_kPoints)
    {
        const D3DXVECTOR3 v3Screen = Project(kProjection, c_rv3Point);
        // One point outside the depth range drops the whole thing, as its place on the screen
        // would be meaningless. The negation also catches NaN.
        if (!(v3Screen.z > 0.0f && v3Screen.z < 1.0f))
            return false;
        kScreen.push_back(v3Screen);
    }
    return BoxScreenPoints(kScreen, pThing);
}

// Works before the division by w, where a line crossing the plane of the eye is still straight;
// after it, points behind the eye would be mirrored. The output is only appended to, so one list
// can gather several polygons.
void ClipScenePolygon(std::span<const D3DXVECTOR3> c_kCorners, std::vector<D3DXVECTOR3>* pScreenPoints)
{
    const SProjection kProjection = CurrentProjection();
    std::vector<D3DXVECTOR4> kPoints(c_kCorners.size());
    for (size_t i = 0; i < c_kCorners.size(); ++i)
        D3DXVec3Transform(&kPoints[i], &c_kCorners[i], &kProjection.matAll);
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
                // The sides differ in sign, so the divisor is never 0. With fi = 2 and fj = -6 the
                // crossing lies 2 / 8 = 0.25 of the way from i to j. Lines across the polygon add
                // points inside it, which do not change the hull.
                if ((fi < 0.0f) != (fj < 0.0f))
                    kOut.push_back(kIn[i] + (kIn[j] - kIn[i]) * (fi / (fi - fj)));
            }
        }
        return kOut;
    };
    kPoints = cut(std::move(kPoints), [](const D3DXVECTOR4& v) { return v.z; });
    kPoints = cut(std::move(kPoints), [](const D3DXVECTOR4& v) { return v.w - v.z; });
    // After both cuts w >= z >= 0, so this is there for w = 0, which ToScreen could not divide by.
    for (const D3DXVECTOR4& v : kPoints)
        if (v.w > 0.0f)
            pScreenPoints->push_back(ToScreen(kProjection, v));
}

bool BoxScreenPoints(std::span<const D3DXVECTOR3> c_kScreenPoints, SSceneThing* pThing)
{
    if (c_kScreenPoints.empty())
        return false;
    const SProjection kProjection = CurrentProjection();
    // fNearest starts at the far end, so points deeper than 1 leave the depth at 1.
    float fLeft = c_kScreenPoints[0].x, fTop = c_kScreenPoints[0].y, fRight = fLeft, fBottom = fTop, fNearest = 1.0f;
    for (const D3DXVECTOR3& c_rv3Point : c_kScreenPoints)
    {
        fLeft = std::min(fLeft, c_rv3Point.x);
        fRight = std::max(fRight, c_rv3Point.x);
        fTop = std::min(fTop, c_rv3Point.y);
        fBottom = std::max(fBottom, c_rv3Point.y);
        fNearest = std::min(fNearest, c_rv3Point.z);
    }
    // These are the right and bottom edges of the viewport, offset included, not its size.
    const float fWidth = kProjection.fx + kProjection.fWidth, fHeight = kProjection.fy + kProjection.fHeight;
    pThing->fLeft = std::max(fLeft, kProjection.fx);
    pThing->fTop = std::max(fTop, kProjection.fy);
    pThing->fRight = std::min(fRight, fWidth);
    pThing->fBottom = std::min(fBottom, fHeight);
    pThing->fDepth = std::max(fNearest, 0.0f);
    // A box from 850 to 900 on a screen 800 wide is cut to left 850 and right 800, so it fails; so
    // does a single point, which has no width. The thing's fields are already overwritten by then.
    return pThing->fLeft < pThing->fRight && pThing->fTop < pThing->fBottom;
}

bool AddScenePoint(const char* c_szKey, const D3DXVECTOR3& c_rv3Point, SSceneThing* pThing)
{
    const D3DXVECTOR3 v3Screen = ProjectScenePoint(c_rv3Point);
    // The finite test matters because lround has no defined result for an infinity or a NaN.
    if (!(v3Screen.z > 0.0f && v3Screen.z < 1.0f) || !std::isfinite(v3Screen.x) || !std::isfinite(v3Screen.y))
        return false;
    char szPoint[64];
    std::snprintf(szPoint, sizeof(szPoint), " %s %d %d", c_szKey, int(std::lround(v3Screen.x)),
                  int(std::lround(v3Screen.y)));
    pThing->strMore += szPoint;
    return true;
}

void GetSceneScreenSize(float* pfWidth, float* pfHeight)
{
    const SProjection kProjection = CurrentProjection();
    *pfWidth = kProjection.fWidth;
    *pfHeight = kProjection.fHeight;
}

void JoinSceneBox(const SSceneThing& c_rBox, bool* pAny, SSceneThing* pThing)
{
    // A fresh thing has all edges at 0, and joining into it would stretch the box to the corner of
    // the screen: a left edge of 100 would become 0. The caller starts the flag at false and can
    // read from it afterwards whether there was a box.
    if (!*pAny)
    {
        pThing->fLeft = c_rBox.fLeft, pThing->fTop = c_rBox.fTop, pThing->fRight = c_rBox.fRight;
        pThing->fBottom = c_rBox.fBottom, pThing->fDepth = c_rBox.fDepth;
        *pAny = true;
        return;
    }
    pThing->fLeft = std::min(pThing->fLeft, c_rBox.fLeft);
    pThing->fTop = std::min(pThing->fTop, c_rBox.fTop);
    pThing->fRight = std::max(pThing->fRight, c_rBox.fRight);
    pThing->fBottom = std::max(pThing->fBottom, c_rBox.fBottom);
    pThing->fDepth = std::min(pThing->fDepth, c_rBox.fDepth);
}

void AppendSceneBoxes(const char* c_szKey, std::span<const SSceneThing> c_kBoxes, std::string* pMore)
{
    pMore->push_back(' ');
    pMore->append(c_szKey);
    // Rounded outwards, so that no covered pixel is lost: 10.2, 20.7, 30.1, 40.0 are written as 10
    // 20 31 40. Without boxes the key stands alone.
    for (const SSceneThing& c_rBox : c_kBoxes)
        for (float fEdge :
             {std::floor(c_rBox.fLeft), std::floor(c_rBox.fTop), std::ceil(c_rBox.fRight), std::ceil(c_rBox.fBottom)})
        {
            pMore->push_back(' ');
            pMore->append(std::to_string(int(fEdge)));
        }
}
