// Every frame around the main character: the objects its shadow falls on (from their height data, then from their
// collision shapes under the light) and the objects standing between the camera and the character.
#include "effects/instance/EffectInstance.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/culling/CullingManager.h"
#include "models/thing/GraphicThingInstance.h"
#include "world/area/Area.h"
#include "world/map/ActorBuildingTest.h"
#include "world/map/MapOutdoor.h"
#include "world/tree/SpeedTreeWrapper.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Linear search by pointer identity: two instances with equal contents still count as different
// objects.
bool Contains(const CMapOutdoor::TObjectInstanceVector& c_rVector, const CGraphicObjectInstance* c_pObject)
{
    return std::find(c_rVector.begin(), c_rVector.end(), c_pObject) != c_rVector.end();
}

// Functor handed to ForInRange by address, so the caller reads its results from the same object
// afterwards. An object is taken if it yields a height at either of two ground points: under the
// character, or where the shadow reaches.
struct FGetShadowReceiverFromHeightData
{
    DWORD m_dwCount = 0;
    DWORD m_dwTested = 0;
    // Counts objects that matched after the array was full. They are dropped from the result and
    // show up only in the statistics.
    DWORD m_dwOverflow = 0;
    bool m_bReceiverFound = false;
    float m_fFromX, m_fFromY, m_fToX, m_fToY;
    float m_fReturnHeight = 0.0f;
    std::array<CGraphicObjectInstance*, CMapOutdoor::c_dwMaxHeightReceivers> m_apReceivers{};

    FGetShadowReceiverFromHeightData(float fFromX, float fFromY, float fToX, float fToY)
        : m_fFromX(fFromX), m_fFromY(fFromY), m_fToX(fToX), m_fToY(fToY)
    {
    }
    void operator()(CGraphicObjectInstance* pObject)
    {
        if (!pObject)
            return;
        ++m_dwTested;
        // The height query gets y as a positive number, as the sector lookup in
        // CMapOutdoor::Update does. Doing this again for the next object changes nothing, since a
        // positive value stays as it is.
        m_fFromY = std::fabs(m_fFromY);
        m_fToY = std::fabs(m_fToY);
        // The second point is tried only when the first gives no height, so one hit is enough. The
        // height itself is not used afterwards, just the fact that there is one.
        if (!pObject->GetObjectHeight(m_fFromX, m_fFromY, &m_fReturnHeight) &&
            !pObject->GetObjectHeight(m_fToX, m_fToY, &m_fReturnHeight))
            return;
        if (m_dwCount < m_apReceivers.size())
            m_apReceivers[m_dwCount++] = pObject;
        else
            ++m_dwOverflow;
        m_bReceiverFound = true;
    }
};

// Collects objects hit by a sphere swept along the light. Hits go into the caller's vector, which
// must outlive the functor; objects already listed elsewhere are filtered out later by
// UpdateCollisionShadowReceivers.
struct FGetShadowReceiverFromCollisionData
{
    bool m_bCollisionDataFound = false;
    CMapOutdoor::TObjectInstanceVector* m_pReceivers;
    SDynamicSphere m_kSphere;

    FGetShadowReceiverFromCollisionData(CMapOutdoor::TObjectInstanceVector* pReceivers, const SDynamicSphere& c_rSphere)
        : m_pReceivers(pReceivers), m_kSphere(c_rSphere)
    {
    }
    void operator()(CGraphicObjectInstance* pObject)
    {
        if (!pObject)
            return;
        // Trees, actors and effects are ruled out by type first, which also spares them the
        // collision test.
        const DWORD dwType = pObject->GetType();
        if (dwType == CSpeedTreeWrapper::c_dwType || dwType == IActorBuildingTest::c_dwActorType ||
            dwType == CEffectInstance::ID)
            return;
        if (!pObject->CollisionTest(m_kSphere))
            return;
        m_pReceivers->push_back(pObject);
        m_bCollisionDataFound = true;
    }
};

// Gathers objects that touch any of four swept spheres between camera and character. The caller
// must fill in the spheres, the view direction and the target before the visit; the zero defaults
// describe no useful view.
struct PCBlocker_SInstanceList
{
    DWORD m_dwTested = 0;
    DWORD m_dwCount = 0;
    DWORD m_dwOverflow = 0;
    std::array<CGraphicObjectInstance*, CMapOutdoor::c_dwMaxPCBlockers> m_apBlockers{};
    std::array<SDynamicSphere, 4> m_akSpheres{};
    float m_fViewX = 0.0f, m_fViewY = 0.0f;
    float m_fTargetX = 0.0f, m_fTargetY = 0.0f;

    // Keeps at most c_dwMaxPCBlockers entries and counts the rest, so the fixed array is never
    // written past its end. It doesn't look for duplicates.
    void Store(CGraphicObjectInstance* pObject)
    {
        if (m_dwCount < m_apBlockers.size())
            m_apBlockers[m_dwCount++] = pObject;
        else
            ++m_dwOverflow;
    }
    // No farther along the view than the camera target.
    bool IsBeforeTarget(CGraphicObjectInstance* pObject) const
    {
        D3DXVECTOR3 v3Center;
        float fRadius = 0.0f;
        pObject->GetBoundingSphere(v3Center, fRadius);
        // Sign of a dot product in the ground plane; height plays no part. With view (1, 0) and
        // target x 100, a centre at x 90 gives -10 and passes, while one at 110 gives 10 and
        // fails. Only the centre counts, not the radius.
        return m_fViewX * (v3Center.x - m_fTargetX) + m_fViewY * (v3Center.y - m_fTargetY) <= 0.0f;
    }
    void operator()(CGraphicObjectInstance* pObject)
    {
        if (!pObject)
            return;
        ++m_dwTested;
        const DWORD dwType = pObject->GetType();
        for (const SDynamicSphere& c_rSphere : m_akSpheres)
        {
            if (!pObject->CollisionTest(c_rSphere))
                continue;
            // A tree is taken at its first hit, wherever it stands relative to the target. Whether
            // trees are wanted at all is decided later, in UpdatePCBlockers.
            if (dwType == CSpeedTreeWrapper::c_dwType)
            {
                Store(pObject);
                return;
            }
            if ((dwType == CGraphicThingInstance::Type() || IActorBuildingTest::IsBuildingActor(pObject)) &&
                IsBeforeTarget(pObject))
                Store(pObject);
        }
    }
};
} // namespace

bool CMapOutdoor::IsShadowReceiver(const CGraphicObjectInstance* c_pObject) const
{
    return Contains(m_ShadowReceiverVector, c_pObject);
}

bool CMapOutdoor::IsPCBlocker(const CGraphicObjectInstance* c_pObject) const
{
    return Contains(m_PCBlockerVector, c_pObject);
}

// Rebuilds both lists from scratch. Without a current camera they stay empty and the areas are not
// updated either; without a culling manager the lists stay empty but the areas still get their
// update.
void CMapOutdoor::UpdateShadowReceiversAndPCBlockers(const D3DXVECTOR3& c_rv3Position)
{
    m_ShadowReceiverVector.clear();
    m_PCBlockerVector.clear();
    m_kBlockerStats = {};

    const CCamera* c_pCamera = CCameraManager::InstancePtr() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
    if (!c_pCamera)
        return;

    // The vector has length 4, so after scaling it is about (21.65, 12.5, -43.3): 50 units long
    // and pointing down, away from the light.
    D3DXVECTOR3 v3Light(1.732f, 1.0f, -3.464f);
    D3DXVec3Normalize(&v3Light, &v3Light);
    v3Light *= 50.0f;

    if (CCullingManager::InstancePtr())
    {
        // The order decides where an object ends up, because each step skips what earlier steps
        // have listed: height receivers win over blockers, and blockers win over collision
        // receivers. No object is in both lists.
        UpdateHeightDataShadowReceivers(c_rv3Position, v3Light);
        UpdatePCBlockers(c_rv3Position, *c_pCamera);
        UpdateCollisionShadowReceivers(c_rv3Position, v3Light);
    }

    for (CArea* pArea : m_pArea)
        if (pArea)
            pArea->Update();
}

void CMapOutdoor::UpdateHeightDataShadowReceivers(const D3DXVECTOR3& c_rv3Position, const D3DXVECTOR3& c_rv3Light)
{
    // The second point lies two light vectors away on the ground plane, about 43.3 in x and 25 in
    // y from the character.
    FGetShadowReceiverFromHeightData kGet(c_rv3Position.x, c_rv3Position.y, c_rv3Position.x + 2.0f * c_rv3Light.x,
                                          c_rv3Position.y + 2.0f * c_rv3Light.y);
    CCullingManager::Instance().ForInRange(c_rv3Position, 10.0f, &kGet);
    m_kBlockerStats.dwHeightTested = kGet.m_dwTested;
    m_kBlockerStats.dwHeightOverflow = kGet.m_dwOverflow;
    if (!kGet.m_bReceiverFound)
        return;
    // Copies only the filled part of the array; slots past m_dwCount are null.
    for (DWORD i = 0; i < kGet.m_dwCount; ++i)
        if (!IsShadowReceiver(kGet.m_apReceivers[i]))
            m_ShadowReceiverVector.push_back(kGet.m_apReceivers[i]);
}

// Searches around the eye out to the camera distance, then filters the hits into m_PCBlockerVector
// and sorts them. It relies on the height receivers being listed already.
void CMapOutdoor::UpdatePCBlockers(const D3DXVECTOR3& c_rv3Position, const CCamera& c_rCamera)
{
    const D3DXVECTOR3& c_rv3Eye = c_rCamera.GetEye();
    const D3DXVECTOR3& c_rv3Target = c_rCamera.GetTarget();
    const float fDistance = c_rCamera.GetDistance();
    const D3DXVECTOR3 v3Middle = (c_rv3Eye + c_rv3Position) * 0.5f;
    const float fRadius = fDistance * 0.5f;

    PCBlocker_SInstanceList kList;
    // The line from eye to character is cut at its middle, and each half is swept in both
    // directions. The radius is half the camera distance, so at distance 1000 each sphere reaches
    // 500 units.
    kList.m_akSpheres = {SDynamicSphere{v3Middle, c_rv3Eye, fRadius}, SDynamicSphere{c_rv3Position, v3Middle, fRadius},
                         SDynamicSphere{v3Middle, c_rv3Position, fRadius}, SDynamicSphere{c_rv3Eye, v3Middle, fRadius}};
    kList.m_fViewX = c_rv3Target.x - c_rv3Eye.x;
    kList.m_fViewY = c_rv3Target.y - c_rv3Eye.y;
    kList.m_fTargetX = c_rv3Target.x;
    kList.m_fTargetY = c_rv3Target.y;
    CCullingManager::Instance().ForInRange(c_rv3Eye, fDistance, &kList);
    m_kBlockerStats.dwBlockerTested = kList.m_dwTested;
    m_kBlockerStats.dwBlockerOverflow = kList.m_dwOverflow;

    for (DWORD i = 0; i < kList.m_dwCount; ++i)
    {
        CGraphicObjectInstance* pObject = kList.m_apBlockers[i];
        // Trees count as blockers only while m_bTransparentTree is set.
        if (!pObject || (pObject->GetType() == CSpeedTreeWrapper::c_dwType && !m_bTransparentTree))
            continue;
        // The blocker check is needed because an object other than a tree can be stored once for
        // each sphere it touches. Without it such an object would appear several times in the
        // list.
        if (IsShadowReceiver(pObject) || IsPCBlocker(pObject))
            continue;
        m_PCBlockerVector.push_back(pObject);
    }

    // Farthest from the eye first.
    std::sort(m_PCBlockerVector.begin(), m_PCBlockerVector.end(),
              [&c_rv3Eye](const CGraphicObjectInstance* a, const CGraphicObjectInstance* b)
              {
                  // Squared lengths sort the same way as lengths and save the square roots. The
                  // strict comparison gives std::sort the ordering it requires.
                  const D3DXVECTOR3 da = a->GetPosition() - c_rv3Eye, db = b->GetPosition() - c_rv3Eye;
                  return D3DXVec3LengthSq(&da) > D3DXVec3LengthSq(&db);
              });
}

// Must run last: it leaves out whatever the two earlier steps have put in either list.
void CMapOutdoor::UpdateCollisionShadowReceivers(const D3DXVECTOR3& c_rv3Position, const D3DXVECTOR3& c_rv3Light)
{
    TObjectInstanceVector kTaken;
    // The sweep lies between the points 50 and 100 units along the light, below the character as
    // the light points down. The far point matches the 100 unit search range used next.
    FGetShadowReceiverFromCollisionData kGet(
        &kTaken, SDynamicSphere{c_rv3Position + 2.0f * c_rv3Light, c_rv3Position + c_rv3Light, 50.0f});
    CCullingManager::Instance().ForInRange(c_rv3Position, 100.0f, &kGet);
    if (!kGet.m_bCollisionDataFound)
        return;
    for (CGraphicObjectInstance* pObject : kTaken)
        if (!IsPCBlocker(pObject) && !IsShadowReceiver(pObject))
            m_ShadowReceiverVector.push_back(pObject);
}
