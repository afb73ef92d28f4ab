/*
 * Records where an attached effect has been and draws the path as glowing strips that face the
 * camera. Update puts the newest point at the front and drops expired ones from the back; Render
 * turns each neighbouring pair into six vertices, sorts the strips by depth and draws them under
 * its own render states. ListSceneBoxes walks the same pairs to estimate their screen areas
 * without drawing. Both take widths from one helper, so a change to the narrowing reaches both.
 */
#include "actors/flytrace/FlyTrace.h"

#include "foundation/base/Pool.h"
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/state/StateManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
CDynamicPool<CFlyTrace> s_kFlyTracePool;

// Without a timer the time stays at 0, so points recorded that way do not age.
float CurrentSecond()
{
    const CTimer* pTimer = CTimer::InstancePtr();
    return pTimer ? pTimer->GetCurrentSecond() : 0.0f;
}

// One strip between two neighbouring points, with the depth it is sorted by.
struct SSegment
{
    // Distance along the view direction from the eye to the strip's newer end.
    float fDepth;
    std::array<SPDTVertex, 6> aVertices;
};

// Must name the same states that Render saves, since each save there is paired with one restore
// from this list.
constexpr std::array<D3DRENDERSTATETYPE, 10> c_aeSavedStates = {
    D3DRS_ZFUNC,   D3DRS_CULLMODE,        D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,  D3DRS_DESTBLEND,
    D3DRS_BLENDOP, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF,         D3DRS_ALPHAFUNC, D3DRS_LIGHTING,
};
} // namespace

CFlyTrace* CFlyTrace::New()
{
    return s_kFlyTracePool.Alloc();
}

void CFlyTrace::Delete(CFlyTrace* pTrace)
{
    if (!pTrace)
        return;
    pTrace->Destroy();
    s_kFlyTracePool.Free(pTrace);
}

void CFlyTrace::DestroySystem()
{
    s_kFlyTracePool.Destroy();
}

size_t CFlyTrace::GetPoolCapacity()
{
    return s_kFlyTracePool.GetCapacity();
}

// Sets only the look and the lifetime; the recorded points are left alone, and Destroy is what
// empties them.
void CFlyTrace::Create(const CFlyingData::TFlyingAttachData& c_rAttachData)
{
    m_dwColor = c_rAttachData.dwTailColor;
    m_fTailLength = c_rAttachData.fTailLength;
    m_fSize = c_rAttachData.fTailSize;
    m_bRectShape = c_rAttachData.bRectShape;
}

void CFlyTrace::Destroy()
{
    m_TimePositionList.clear();
    m_bRectShape = false;
    m_dwColor = 0;
    m_fSize = 0.0f;
    m_fTailLength = 0.0f;
}

void CFlyTrace::Update(const D3DXVECTOR3& c_rv3Position)
{
    // Points are in time order, so trimming can stop at the first one young enough. With a length
    // of 0.5 and the time at 10.0, a point from 9.4 goes (9.9 < 10.0) and one from 9.6 stays. At
    // length 0 the point just added still survives.
    const float fNow = CurrentSecond();
    m_TimePositionList.push_front({fNow, c_rv3Position});
    while (!m_TimePositionList.empty() && m_TimePositionList.back().fTime + m_fTailLength < fNow)
        m_TimePositionList.pop_back();
}

float CFlyTrace::__GetWidth(const STimePoint& c_rPoint, float fNow) const
{
    // With size 10 and length 0.5, a point 0.2 old gets 10 * (1 - 0.4) = 6, and it reaches 0 at
    // age 0.5. An older point would give a negative width. Callers rule out a zero length before
    // the division.
    return m_bRectShape ? m_fSize : m_fSize * (1.0f - (fNow - c_rPoint.fTime) / m_fTailLength);
}

void CFlyTrace::ListSceneBoxes(std::vector<SSceneThing>* pBoxes) const
{
    // The same test as in Render, so a trail that draws nothing lists nothing; written as a
    // negated comparison, it also turns away a NaN length.
    if (m_TimePositionList.size() < 2 || !(m_fTailLength > 0.0f))
        return;
    const float fNow = CurrentSecond();
    std::vector<D3DXVECTOR3> kScreen;
    for (size_t i = 0; i + 1 < m_TimePositionList.size(); ++i)
    {
        // Two points in one place make no strip.
        if (m_TimePositionList[i].v3Position == m_TimePositionList[i + 1].v3Position)
            continue;
        // The cubes round both ends, as wide each way as the strip is across there: the strip lies in their hull
        // whichever way it faces the eye.
        std::array<D3DXVECTOR3, 16> av3Corners;
        for (size_t uEnd = 0; uEnd < 2; ++uEnd)
        {
            const STimePoint& c_rPoint = m_TimePositionList[i + uEnd];
            const float fWidth = std::fabs(__GetWidth(c_rPoint, fNow));
            // The three low bits of c pick the sign on x, y and z, which yields the eight corners:
            // c = 5 is +x, -y, +z.
            for (size_t c = 0; c < 8; ++c)
                av3Corners[uEnd * 8 + c] =
                    c_rPoint.v3Position +
                    D3DXVECTOR3(c & 1 ? fWidth : -fWidth, c & 2 ? fWidth : -fWidth, c & 4 ? fWidth : -fWidth);
        }
        // The buffer is reused for each strip, so the last one's points must go first. A strip for
        // which no box can be made is left out.
        kScreen.clear();
        ClipScenePolygon(av3Corners, &kScreen);
        SSceneThing kBox;
        if (BoxScreenPoints(kScreen, &kBox))
            pBoxes->push_back(std::move(kBox));
    }
}

void CFlyTrace::Render()
{
    // The widths divide by the length; a trail of no length shows nothing.
    if (m_TimePositionList.size() < 2 || !(m_fTailLength > 0.0f))
        return;
    // The strips are turned towards the eye, so without a current camera there is nothing to build
    // them from.
    CCameraManager* pCameraManager = CCameraManager::InstancePtr();
    const CCamera* pCamera = pCameraManager ? pCameraManager->GetCurrentCamera() : nullptr;
    if (!pCamera)
        return;

    const D3DXVECTOR3 v3Eye = pCamera->GetEye();
    const D3DXVECTOR3 v3View = pCamera->GetView();
    const Frustum& c_rFrustum = GetFrustum();
    const float fNow = CurrentSecond();
    auto Width = [&](const STimePoint& c_rPoint) { return __GetWidth(c_rPoint, fNow); };

    std::vector<SSegment> segments;
    segments.reserve(m_TimePositionList.size() - 1);
    for (size_t i = 0; i + 1 < m_TimePositionList.size(); ++i)
    {
        const STimePoint& c_rA = m_TimePositionList[i];     // newer
        const STimePoint& c_rB = m_TimePositionList[i + 1]; // older
        const D3DXVECTOR3 d = c_rB.v3Position - c_rA.v3Position;
        // The culling test is centred on the segment's middle and reaches half its largest axis
        // extent: d = (8, -2, 0) gives 4.
        const float fReach = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}) * 0.5f;
        if (c_rFrustum.ViewVolumeTest(c_rA.v3Position + d * 0.5f, fReach) == VS_OUTSIDE)
            continue;

        // Across the segment and facing the eye; a segment of no length or one seen end-on has no such frame.
        const D3DXVECTOR3 v3ToEye = v3Eye - c_rA.v3Position;
        D3DXVECTOR3 v3Side;
        // The cross product is at right angles to both the segment and the line to the eye, so
        // widening along it keeps the strip's flat side towards the camera.
        D3DXVec3Cross(&v3Side, &d, &v3ToEye);
        const float fSideLength = D3DXVec3Length(&v3Side);
        const float fLength = D3DXVec3Length(&d);
        // The cross product's length is both lengths times the sine of the angle between them, so
        // this compares the sine with 1e-6 whatever the scale. It also keeps the two divisions
        // below away from zero.
        if (!(fSideLength > 1e-6f * fLength * D3DXVec3Length(&v3ToEye)) || !(fLength > 0.0f))
            continue;
        v3Side /= fSideLength;
        const D3DXVECTOR3 v3Back = d / fLength; // from A towards B

        const float wA = Width(c_rA);
        const float wB = Width(c_rB);
        // A long hexagon: a tip beyond A, the two sides at A, the two sides at B and a tip beyond
        // B. The tips make neighbouring strips overlap at the shared point instead of leaving a
        // notch where the path bends. The order matters, as the triangle strip joins each vertex
        // with the two before it.
        const std::array<D3DXVECTOR3, 6> c_av3Positions = {
            c_rA.v3Position - v3Back * wA, c_rA.v3Position - v3Side * wA, c_rA.v3Position + v3Side * wA,
            c_rB.v3Position - v3Side * wB, c_rB.v3Position + v3Side * wB, c_rB.v3Position + v3Back * wB,
        };
        SSegment& rSegment = segments.emplace_back();
        const D3DXVECTOR3 v3FromEye = c_rA.v3Position - v3Eye;
        rSegment.fDepth = D3DXVec3Dot(&v3View, &v3FromEye);
        for (size_t v = 0; v < c_av3Positions.size(); ++v)
            rSegment.aVertices[v] = {c_av3Positions[v], m_dwColor, D3DXVECTOR2(0.0f, 0.0f)};
    }
    if (segments.empty())
        return;
    // Ascending, so the strip with the smallest depth is drawn first.
    std::sort(segments.begin(), segments.end(),
              [](const SSegment& a, const SSegment& b) { return a.fDepth < b.fDepth; });

    CStateManager& rState = STATEMANAGER;
    rState.SaveRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    // The points are already in world space, so the world matrix must not move them again.
    rState.SaveTransform(D3DTS_WORLD, &CGraphicBase::GetIdentityMatrix());
    rState.SaveVertexShader(c_dwPDTVertexFVF);
    rState.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    rState.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Adds colour times alpha to what is already on screen, so trails only brighten: an alpha of
    // 128 adds about half the colour.
    rState.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    rState.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    rState.SaveRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    // Pixels with zero alpha would add nothing and are rejected by the alpha test.
    rState.SaveRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    rState.SaveRenderState(D3DRS_ALPHAREF, 0);
    rState.SaveRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    rState.SaveRenderState(D3DRS_LIGHTING, FALSE);
    // Colour and alpha come from the vertices alone, which is why zero texture coordinates are
    // enough.
    rState.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    rState.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    rState.SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    rState.SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    rState.SaveTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    rState.SaveTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    rState.SetTexture(0, nullptr);
    rState.SetTexture(1, nullptr);

    // Six vertices make four triangles in a strip: 0-1-2, 1-2-3, 2-3-4 and 3-4-5.
    for (const SSegment& c_rSegment : segments)
        rState.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 4, c_rSegment.aVertices.data(), sizeof(SPDTVertex));

    for (D3DRENDERSTATETYPE eState : c_aeSavedStates)
        rState.RestoreRenderState(eState);
    rState.RestoreTextureStageState(0, D3DTSS_COLORARG1);
    rState.RestoreTextureStageState(0, D3DTSS_COLOROP);
    rState.RestoreTextureStageState(0, D3DTSS_ALPHAARG1);
    rState.RestoreTextureStageState(0, D3DTSS_ALPHAOP);
    rState.RestoreTextureStageState(1, D3DTSS_COLOROP);
    rState.RestoreTextureStageState(1, D3DTSS_ALPHAOP);
    rState.RestoreVertexShader();
    rState.RestoreTransform(D3DTS_WORLD);
}
