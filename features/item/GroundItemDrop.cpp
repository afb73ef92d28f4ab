// The drop of a ground item: it comes to rest on its thinnest side, flipped and turned at random and laid along the
// slope, after a 300 ms tumble from 100 units above its resting place.
#include "features/item/GroundItemDrop.h"

#include "features/item/PythonItem.h"

#include "effects/base/Direction.h"
#include "foundation/base/Random.h"
#include "foundation/timer/Timer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace
{
constexpr float c_fTwoPi = 6.2831855f;
constexpr float c_fDropHeight = 100.0f;
constexpr float c_fTumbleSpeed = 0.03f;

D3DXVECTOR3 Rotate(const D3DXVECTOR3& c_rv3, const D3DXQUATERNION& c_rq)
{
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &c_rq);
    D3DXVECTOR3 v3Out;
    D3DXVec3TransformCoord(&v3Out, &c_rv3, &m);
    return v3Out;
}

// Places the model so that its middle sits at the point under the rotation.
void Place(CGraphicThingInstance& rThing, const D3DXVECTOR3& c_rv3Point, const D3DXVECTOR3& c_rv3Center,
           const D3DXQUATERNION& c_rq)
{
    rThing.SetRotationQuaternion(c_rq);
    rThing.SetPosition(c_rv3Point - Rotate(c_rv3Center, c_rq));
}
} // namespace

D3DXQUATERNION ShortestTurn(const D3DXVECTOR3& c_rv3From, const D3DXVECTOR3& c_rv3To)
{
    if (D3DXVec3Dot(&c_rv3From, &c_rv3To) + 1.0f <= 1e-6f)
        return D3DXQUATERNION(1.0f, 0.0f, 0.0f, 0.0f);
    D3DXQUATERNION q;
    QuaternionFromTwoDirections(&q, &c_rv3From, &c_rv3To);
    return q;
}

void CPythonItem::__PrepareDrop(SGroundItemInstance& rInstance, const D3DXVECTOR3& c_rv3Normal)
{
    D3DXVECTOR3 v3Min(0.0f, 0.0f, 0.0f), v3Max(0.0f, 0.0f, 0.0f);
    rInstance.ThingInstance.GetBoundBox(&v3Min, &v3Max);
    // A model that failed to load has no box: it turns about its origin.
    if (!(v3Min.x <= v3Max.x && v3Min.y <= v3Max.y && v3Min.z <= v3Max.z))
        v3Min = v3Max = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    rInstance.v3Center = (v3Min + v3Max) * 0.5f;
    const D3DXVECTOR3 v3Extent = v3Max - v3Min;

    // By extent, then by axis: of equal sides the lower axis counts as the thinnest.
    std::array<std::pair<float, int>, 3> aAxes = {{{v3Extent.x, 0}, {v3Extent.y, 1}, {v3Extent.z, 2}}};
    std::sort(aAxes.begin(), aAxes.end());

    D3DXVECTOR3 v3Thin(0.0f, 0.0f, 0.0f);
    const float fSign = (GetRandom() & 1) ? 1.0f : -1.0f;
    (&v3Thin.x)[aAxes[0].second] = fSign;
    v3Thin.x += GetRandomFloat(-0.1f, 0.1f);
    v3Thin.y += GetRandomFloat(-0.1f, 0.1f);
    v3Thin.z += GetRandomFloat(-0.1f, 0.1f);
    D3DXVec3Normalize(&v3Thin, &v3Thin);

    const D3DXVECTOR3 v3Up(0.0f, 0.0f, 1.0f);
    const D3DXQUATERNION qRest = ShortestTurn(v3Thin, v3Up);
    const float fTurn = GetRandomFloat(0.0f, c_fTwoPi);
    const D3DXQUATERNION qTurn(0.0f, 0.0f, std::cos(fTurn), std::sin(fTurn));
    const D3DXQUATERNION qSlope = ShortestTurn(v3Up, c_rv3Normal);
    D3DXQUATERNION q;
    D3DXQuaternionMultiply(&q, &qRest, &qTurn);
    D3DXQuaternionMultiply(&rInstance.qEnd, &q, &qSlope);

    const CTimer* pTimer = CTimer::InstancePtr();
    rInstance.dwStartTime = pTimer ? pTimer->GetCurrentMillisecond() : 0;
    rInstance.dwEndTime = rInstance.dwStartTime + c_dwDropMilliseconds;
    rInstance.v3RotationAxis = D3DXVECTOR3(std::sin(fTurn), std::cos(fTurn), 0.0f);
}

bool CPythonItem::__StepDrop(SGroundItemInstance& rInstance, DWORD dwNow)
{
    CGraphicThingInstance& rThing = rInstance.ThingInstance;
    // Differences, not the raw clock values: the drop survives the millisecond clock's wrap.
    const int32_t iElapsed = std::max<int32_t>(0, int32_t(dwNow - rInstance.dwStartTime));
    const int32_t iDuration = int32_t(rInstance.dwEndTime - rInstance.dwStartTime);
    if (iElapsed > iDuration || iDuration <= 0)
    {
        Place(rThing, rInstance.v3EndPosition, rInstance.v3Center, rInstance.qEnd);
        return false;
    }

    const float s = float(iElapsed) / float(iDuration);
    const float fLeft = float(iDuration - iElapsed);
    const float fHeight = c_fDropHeight - c_fDropHeight * s * (3.0f * s - 2.0f);
    const float fAngle = (3.0f * s * s - 2.0f * s - 1.0f) * fLeft * c_fTumbleSpeed;

    D3DXQUATERNION qTumble;
    D3DXQuaternionRotationAxis(&qTumble, &rInstance.v3RotationAxis, fAngle);
    D3DXQUATERNION q;
    D3DXQuaternionMultiply(&q, &rInstance.qEnd, &qTumble);
    const D3DXVECTOR3 v3Point = rInstance.v3EndPosition + D3DXVECTOR3(0.0f, 0.0f, fHeight);
    Place(rThing, v3Point, rInstance.v3Center, q);
    return true;
}
