/*
 * Runs the particles of one effect element: births them from the emitter's curves, ages them,
 * frees the dead and keeps the rest grouped by the texture they show. OnSetDataPointer must come
 * first, since it makes the images and lists and sets the property pointers that updating and
 * emitting read. OnUpdate then handles the cycle, updates the particles, calls CreateParticles and
 * last merges those that changed frame. m_iParticleCount must match the lists, because it caps
 * emission and tells OnUpdate when the element is finished.
 */
#include "effects/particle/ParticleSystemInstance.h"

#include "effects/particle/Decorators.h"
#include "effects/particle/ParticleSystemData.h"
#include "foundation/base/Random.h"
#include "graphics/image/GraphicImageInstance.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
constexpr float c_fRadianToDegree = 57.295776f;
constexpr float c_fMinimumYawCosine = 0.00001f;
constexpr float c_fShapeRandomRange = 500.0f;
constexpr float c_fAdvancedSpeed = 100.0f;
constexpr float c_fDirectionSpread = 1000.0f;
// The most particles one update may owe: more than any emitter holds.
constexpr float c_fMaxDue = float(INT_MAX / 2);

const std::vector<CParticleInstance*> c_kEmptyList;

// Picks a point in a cube, or in a flat square without bWithZ, and scales it to length 1, so
// directions toward the corners come up somewhat more often.
D3DXVECTOR3 RandomDirection(bool bWithZ)
{
    D3DXVECTOR3 v(GetRandomFloat(-c_fShapeRandomRange, c_fShapeRandomRange),
                  GetRandomFloat(-c_fShapeRandomRange, c_fShapeRandomRange),
                  bWithZ ? GetRandomFloat(-c_fShapeRandomRange, c_fShapeRandomRange) : 0.0f);
    D3DXVec3Normalize(&v, &v);
    return v;
}

D3DXVECTOR3 Normalized(const D3DXVECTOR3& c_rv3)
{
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, &c_rv3);
    return v;
}
} // namespace

CParticleSystemInstance::~CParticleSystemInstance()
{
    OnDestroy();
}

const std::vector<CParticleInstance*>& CParticleSystemInstance::GetParticles(DWORD dwFrame) const
{
    // The bound is the image count, not the list count: with 3 textures there are 8 lists, and
    // frames 3 to 7 must not expose the lists used for moving.
    return dwFrame < m_ImageInstanceVector.size() ? m_ParticleInstanceListVector[dwFrame] : c_kEmptyList;
}

DWORD CParticleSystemInstance::FrameList(BYTE byFrame) const
{
    // Needs at least one texture, as n - 1 would wrap at 0; CreateParticles returns early in that
    // case. With 3 textures, frame 1 gives 1 and frame 7 gives 2.
    const DWORD n = DWORD(m_ImageInstanceVector.size());
    return byFrame < n ? byFrame : n - 1;
}

void CParticleSystemInstance::OnSetDataPointer(const CEffectElementBase* pElement)
{
    // The old particles and images are freed first, so the resize below starts from empty lists.
    OnDestroy();
    m_pData = static_cast<const CParticleSystemData*>(pElement);
    m_iParticleCount = 0;
    m_v3RotationAxis = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    if (!m_pData)
        return;
    m_pParticleProperty = &m_pData->GetParticleProperty();
    m_pEmitterProperty = &m_pData->GetEmitterProperty();
    m_iLoopCount = m_pEmitterProperty->GetLoopCount();
    const size_t n = m_pParticleProperty->m_ImageVector.size();
    m_ParticleInstanceListVector.resize(2 * n + 2);
    for (CGraphicImage* pImage : m_pParticleProperty->m_ImageVector)
    {
        CGraphicImageInstance* pImageInstance = CGraphicImageInstance::New();
        pImageInstance->SetImagePointer(pImage);
        m_ImageInstanceVector.push_back(pImageInstance);
    }
}

void CParticleSystemInstance::OnInitialize()
{
    m_iParticleCount = 0;
    m_iLoopCount = 0;
    m_fEmissionCountRemainder = 0.0f;
}

void CParticleSystemInstance::DeleteParticles()
{
    // Covers all 2n + 2 lists, so particles waiting in a moving list are freed too.
    for (TParticleList& rList : m_ParticleInstanceListVector)
    {
        for (CParticleInstance* pParticle : rList)
            CParticleInstance::Delete(pParticle);
        rList.clear();
    }
    m_iParticleCount = 0;
}

void CParticleSystemInstance::OnDestroy()
{
    DeleteParticles();
    m_ParticleInstanceListVector.clear();
    for (CGraphicImageInstance* pImageInstance : m_ImageInstanceVector)
        CGraphicImageInstance::Delete(pImageInstance);
    m_ImageInstanceVector.clear();
}

bool CParticleSystemInstance::OnUpdate(float fElapsedTime)
{
    if (!m_pData)
        return false;

    bool bEmit = true;
    // A loop count of 1 marks the last cycle, higher ones count down, and 0 runs without end. A
    // count of 3 goes 3, 2, 1 and so plays three cycles before emission stops.
    if (m_fLocalTime >= m_pEmitterProperty->GetCycleLength())
    {
        if (!m_pEmitterProperty->isCycleLoop())
            bEmit = false;
        else if (m_iLoopCount == 1)
            bEmit = false;
        else
        {
            m_iLoopCount = m_iLoopCount > 1 ? m_iLoopCount - 1 : 0;
            // Subtracting keeps the overshoot: at 2.1 s in a 2.0 s cycle, the new cycle starts at
            // 0.1 s.
            m_fLocalTime -= m_pEmitterProperty->GetCycleLength();
        }
        if (!bEmit)
        {
            // Emission is over, but live particles still age; the element reports its end only
            // when none are left.
            m_iLoopCount = 1;
            if (m_iParticleCount == 0)
                return false;
        }
    }

    float fAngularVelocity = 0.0f;
    m_pEmitterProperty->GetEmittingAngularVelocity(m_fLocalTime, &fAngularVelocity);
    // Unattached particles live in world space, so they turn about the effect's Z axis carried
    // into the world; attached ones keep the axis they have.
    if (fAngularVelocity != 0.0f && !m_pParticleProperty->m_bAttachFlag)
    {
        const D3DXVECTOR3 c_v3Z(0.0f, 0.0f, 1.0f);
        if (m_pmatGlobal)
            D3DXVec3TransformNormal(&m_v3RotationAxis, &c_v3Z, m_pmatGlobal);
        else
            m_v3RotationAxis = c_v3Z;
    }

    const DWORD n = DWORD(m_ImageInstanceVector.size());
    for (DWORD i = 0; i < n; ++i)
    {
        TParticleList& rList = m_ParticleInstanceListVector[i];
        size_t uKept = 0;
        // Survivors slide forward in place: uKept never passes the read position, so nothing
        // unread is overwritten and the order holds. Particles with a new frame wait in list n +
        // frame, because moving them straight into a later list would update them twice in this
        // pass. With 3 textures, one going from frame 0 to 2 waits in list 5.
        for (CParticleInstance* pParticle : rList)
        {
            if (!pParticle->Update(fElapsedTime, fAngularVelocity, m_v3RotationAxis))
            {
                CParticleInstance::Delete(pParticle);
                --m_iParticleCount;
            }
            else if (pParticle->m_byFrameIndex != i)
                m_ParticleInstanceListVector[n + FrameList(pParticle->m_byFrameIndex)].push_back(pParticle);
            else
                rList[uKept++] = pParticle;
        }
        rList.resize(uKept);
    }

    // Emitting after the update pass means a newborn is not aged in the same update. The merge
    // follows, so a list ends up as survivors, newborns, then arrivals.
    if (isActive() && bEmit)
        CreateParticles(fElapsedTime);

    for (DWORD i = 0; i < n; ++i)
    {
        TParticleList& rMoved = m_ParticleInstanceListVector[n + i];
        TParticleList& rList = m_ParticleInstanceListVector[i];
        rList.insert(rList.end(), rMoved.begin(), rMoved.end());
        rMoved.clear();
    }
    return true;
}

void CParticleSystemInstance::CreateParticles(float fElapsedTime)
{
    // A system without textures has no list to hold its particles: it emits none.
    const DWORD n = DWORD(m_ImageInstanceVector.size());
    if (!m_pData || n == 0)
        return;
    const CEmitterProperty& c_rEmitter = *m_pEmitterProperty;
    const CParticleProperty& c_rProperty = *m_pParticleProperty;
    const float t = m_fLocalTime;

    float fRate = 0.0f;
    c_rEmitter.GetEmissionCountPerSecond(t, &fRate);
    // At 30 per second, an update of 0.05 s owes 1.5: one particle is emitted and 0.5 carried, so
    // the next equal update owes 2.0 and emits two.
    float fDue = fElapsedTime * fRate;
    fDue += m_fEmissionCountRemainder;
    // Written as a negated range so that NaN fails it too; converting NaN or a value beyond int
    // would be undefined.
    if (!(fDue > -c_fMaxDue && fDue < c_fMaxDue))
        fDue = 0.0f;
    int iCount = int(fDue);
    m_fEmissionCountRemainder = fDue - float(iCount);

    // With 95 alive, 10 due and a limit of 100, 5 are over and 5 are born. The remainder is
    // already stored, so particles cut here are dropped, not owed later.
    const int64_t iOver =
        std::max<int64_t>(0, int64_t(m_iParticleCount) + iCount - int64_t(c_rEmitter.GetMaxEmissionCount()));
    iCount = int(iCount - std::min<int64_t>(iOver, iCount));
    if (iCount <= 0)
        return;

    float fLifeTime = 0.0f;
    c_rEmitter.GetLifeTime(t, &fLifeTime);
    if (fLifeTime == 0.0f || std::isnan(fLifeTime))
        return;
    float fEmittingSize = 0.0f;
    c_rEmitter.GetEmittingSize(t, &fEmittingSize);
    D3DXVECTOR3 v3Element;
    m_pData->GetPosition(t, v3Element);
    D3DXVECTOR3 v3Direction(0.0f, 0.0f, 0.0f);
    c_rEmitter.GetEmittingDirectionX(t, &v3Direction.x);
    c_rEmitter.GetEmittingDirectionY(t, &v3Direction.y);
    c_rEmitter.GetEmittingDirectionZ(t, &v3Direction.z);
    float fVelocity = 0.0f;
    c_rEmitter.GetEmittingVelocity(t, &fVelocity);
    float fSizeX = 0.0f, fSizeY = 0.0f;
    c_rEmitter.GetSizeX(t, &fSizeX);
    c_rEmitter.GetSizeY(t, &fSizeY);

    const D3DXMATRIX* pmatGlobal = m_pmatGlobal;
    // Attached particles stay in local space and get the matrix at render time; the others are
    // moved into the world once, at birth, and do not follow the effect afterwards.
    const bool bTransform = pmatGlobal && !c_rProperty.m_bAttachFlag;
    const bool bYaw = c_rProperty.m_byBillboardType == 3 && pmatGlobal;
    float fYaw = 0.0f;
    // For a rotation with _32 near 1 or -1, both atan2 arguments approach 0 and the angle is
    // meaningless, so the yaw stays 0. A 90 degree turn about Z has _12 = 1 and _22 = 0 and gives
    // -90.
    if (bYaw && std::sqrt(1.0f - pmatGlobal->_32 * pmatGlobal->_32) >= c_fMinimumYawCosine)
        fYaw = std::atan2(-pmatGlobal->_12, pmatGlobal->_22) * c_fRadianToDegree;
    if (bTransform)
        D3DXVec3TransformNormal(&v3Direction, &v3Direction, pmatGlobal);

    const D3DXVECTOR3& c_rv3Spread = c_rEmitter.GetEmittingDirection();
    const D3DXVECTOR3& c_rv3BoxSize = c_rEmitter.GetEmittingSize();
    const BYTE byShape = c_rEmitter.GetEmitterShape();

    CParticleInstance* pFirst = nullptr;
    for (int k = 0; k < iCount; ++k)
    {
        CParticleInstance* P = CParticleInstance::New();
        P->m_pParticleProperty = &c_rProperty;
        P->m_pEmitterProperty = &c_rEmitter;
        P->m_fLifeTime = P->m_fLastLifeTime = fLifeTime;

        D3DXVECTOR3 v3Offset(0.0f, 0.0f, 0.0f);
        switch (byShape)
        {
        case CEmitterProperty::EMITTER_SHAPE_ELLIPSE:
        case CEmitterProperty::EMITTER_SHAPE_SPHERE:
        {
            const D3DXVECTOR3 v3Unit = RandomDirection(byShape == CEmitterProperty::EMITTER_SHAPE_SPHERE);
            const float fRadius = c_rEmitter.isEmitFromEdge() ? c_rEmitter.GetEmittingRadius()
                                                              : GetRandomFloat(0.0f, c_rEmitter.GetEmittingRadius());
            // With radius 50 and emitting size 10, edge emission puts particles at distance 60,
            // otherwise between 10 and 60.
            v3Offset = v3Unit * (fRadius + fEmittingSize);
            break;
        }
        case CEmitterProperty::EMITTER_SHAPE_SQUARE:
            v3Offset.x = GetRandomFloat(-0.5f * c_rv3BoxSize.x, 0.5f * c_rv3BoxSize.x) + fEmittingSize;
            v3Offset.y = GetRandomFloat(-0.5f * c_rv3BoxSize.y, 0.5f * c_rv3BoxSize.y) + fEmittingSize;
            v3Offset.z = GetRandomFloat(-0.5f * c_rv3BoxSize.z, 0.5f * c_rv3BoxSize.z) + fEmittingSize;
            break;
        default:
            break;
        }
        P->m_v3Position = v3Element + v3Offset;
        // The start is the emitter's centre, not the birthplace; the inner and outer types take
        // their direction from the difference between the two.
        P->m_v3StartPosition = v3Element;
        if (bTransform)
        {
            D3DXVec3TransformCoord(&P->m_v3Position, &P->m_v3Position, pmatGlobal);
            D3DXVec3TransformCoord(&P->m_v3StartPosition, &P->m_v3StartPosition, pmatGlobal);
        }

        D3DXVECTOR3& v = P->m_v3Velocity;
        v = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        switch (c_rEmitter.GetEmitterAdvancedType())
        {
        case CEmitterProperty::EMITTER_ADVANCED_TYPE_INNER:
            v = Normalized(P->m_v3Position - P->m_v3StartPosition) * -c_fAdvancedSpeed;
            break;
        case CEmitterProperty::EMITTER_ADVANCED_TYPE_OUTER:
            // A point emitter leaves the particle exactly on its start, so there is no outward
            // direction and random speeds are drawn instead.
            if (byShape != CEmitterProperty::EMITTER_SHAPE_POINT)
                v = Normalized(P->m_v3Position - P->m_v3StartPosition) * c_fAdvancedSpeed;
            else
                v = D3DXVECTOR3(GetRandomFloat(-c_fAdvancedSpeed, c_fAdvancedSpeed),
                                GetRandomFloat(-c_fAdvancedSpeed, c_fAdvancedSpeed),
                                GetRandomFloat(-c_fAdvancedSpeed, c_fAdvancedSpeed));
            break;
        default:
            break;
        }
        v += v3Direction;
        // A spread of 0.1 adds between -50 and 50 on its axis, before the velocity scales the
        // whole sum.
        if (c_rv3Spread.x > 0.0f)
            v.x += GetRandomFloat(-0.5f * c_rv3Spread.x, 0.5f * c_rv3Spread.x) * c_fDirectionSpread;
        if (c_rv3Spread.y > 0.0f)
            v.y += GetRandomFloat(-0.5f * c_rv3Spread.y, 0.5f * c_rv3Spread.y) * c_fDirectionSpread;
        if (c_rv3Spread.z > 0.0f)
            v.z += GetRandomFloat(-0.5f * c_rv3Spread.z, 0.5f * c_rv3Spread.z) * c_fDirectionSpread;
        v *= fVelocity;

        P->m_fSizeX = fSizeX;
        P->m_fSizeY = fSizeY;
        P->m_fRotation = GetRandomFloat(float(c_rProperty.m_wRotationRandomStartingBegin),
                                        float(c_rProperty.m_wRotationRandomStartingEnd));
        if (bYaw)
            P->m_fRotation += fYaw;

        P->m_byFrameIndex = 0;
        P->m_byTextureAnimationType = c_rProperty.m_byTexAniType;
        if (n >= 2)
        {
            // The random direction is settled per particle, before BuildDecorator needs it. A
            // counter-clockwise run starts on the last frame, unless a random start frame replaces
            // it below.
            if (P->m_byTextureAnimationType == CParticleProperty::TEXTURE_ANIMATION_TYPE_RANDOM_DIRECTION)
            {
                if (GetRandom() & 1)
                    P->m_byTextureAnimationType = CParticleProperty::TEXTURE_ANIMATION_TYPE_CW;
                else
                {
                    P->m_byTextureAnimationType = CParticleProperty::TEXTURE_ANIMATION_TYPE_CCW;
                    P->m_byFrameIndex = BYTE(n - 1);
                }
            }
            if (c_rProperty.m_bTexAniRandomStartFrameFlag)
                P->m_byFrameIndex = BYTE(GetRandomInt(0, n - 1));
        }

        // A newborn has no former position, so one is derived from its velocity: at 100 units per
        // second and 0.02 s it lies 2 units behind.
        P->m_v3LastPosition = P->m_v3Position - v * fElapsedTime;

        // An element whose tables were never read starts its particles at 0.
        P->m_fScaleX = c_rProperty.m_TimeEventScaleX.empty() ? 0.0f : c_rProperty.m_TimeEventScaleX.front().m_Value;
        P->m_fScaleY = c_rProperty.m_TimeEventScaleY.empty() ? 0.0f : c_rProperty.m_TimeEventScaleY.front().m_Value;
        P->m_dcColor = c_rProperty.m_TimeEventColor.empty() ? 0 : c_rProperty.m_TimeEventColor.front().m_Value;

        if (!pFirst)
        {
            // Only the first particle of a batch builds its chain; the others clone it, so pFirst
            // must stay alive throughout the loop.
            m_pData->BuildDecorator(P);
            pFirst = P;
        }
        else
            P->m_pDecorator = NEffectUpdateDecorator::CloneChain(pFirst->m_pDecorator, pFirst, P);

        m_ParticleInstanceListVector[FrameList(P->m_byFrameIndex)].push_back(P);
        ++m_iParticleCount;
    }
}
