/*
 * Brings a game actor to its starting state, gives it a race, places it in the world each frame
 * and releases what it holds. The constructor and Destroy both end in ResetActor, so a destroyed
 * object can take a new race. SetRace replaces the model, motions and collision data in one go.
 * Movement gathers in m_v3Movement until Transform folds it into the position and passes the world
 * matrix on to spheres, shake and collision data. Stiffen and BlendAlphaValue only record a start
 * or end time; ShakeProcess and __UpdateAlphaBlend act on it later.
 */
#include "actors/actor/ActorInstance.h"

#include "actors/race/RaceManager.h"
#include "actors/trace/WeaponTrace.h"
#include "effects/manager/EffectManager.h"
#include "foundation/base/Random.h"
#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"
#include "graphics/attribute/AttributeInstance.h"

#include <bit>
#include <cstdint>

namespace
{
// Whether a component differs from zero of either sign (NaN included), as integer tests: cheaper each frame than
// three float comparisons.
bool IsNonZero(const D3DXVECTOR3& c_rv3)
{
    // The shift drops the merged sign bit: -0.0 is 0x80000000 and becomes 0, while 1.0 is
    // 0x3F800000 and stays non-zero.
    const uint32_t uBits =
        std::bit_cast<uint32_t>(c_rv3.x) | std::bit_cast<uint32_t>(c_rv3.y) | std::bit_cast<uint32_t>(c_rv3.z);
    return (uBits << 1) != 0;
}
} // namespace

// The handler is one static object shared by all callers, so nobody may delete it.
CActorInstance::IEventHandler* CActorInstance::IEventHandler::GetEmptyPtr()
{
    static IEventHandler s_kEmptyHandler;
    return &s_kEmptyHandler;
}

CActorInstance::CActorInstance()
{
    m_PhysicsObject.SetActorInstance(this);
    ResetActor();
}

CActorInstance::~CActorInstance()
{
    Destroy();
}

// Only overwrites fields and does not release the tree or the attribute instance. On an actor in
// use, go through Destroy, or the last pointers to them are lost.
void CActorInstance::ResetActor()
{
    m_pkCurRaceData = nullptr;
    m_pkCurRaceMotionData = nullptr;
    m_pkHorse = nullptr;
    m_pkTree = nullptr;
    m_fOwnerBaseTime = 0.0f;
    m_dwVirtualID = 0;
    m_dwOwnerVID = 0;
    m_pkEventHandler = nullptr;
    m_eActorType = TYPE_PC;
    m_eRace = 0;
    m_eShape = 0;
    m_eHair = 0;
    m_eAcce = 0;

    m_PhysicsObject.Initialize();

    m_v3FishingPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_dwTargetEffectInstance = c_dwNoTargetEffect;
    m_pAttributeInstance = nullptr;
    m_pFlyEventHandler = nullptr;

    m_v3Pos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_v3Movement = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_bNeedUpdateCollision = FALSE;
    m_dwShakeEndTime = 0;
    m_v3PixelPosition = m_v3SourcePixelPosition = m_v3DestinationPixelPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_v3AttackPixelPosition = m_v3PushedPixelPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

    m_fcurRotation = m_rotBegin = m_rotEnd = m_rotEndTime = m_rotBeginTime = m_rotBlendTime = 0.0f;
    m_fAdvancingRotation = m_fXRotation = m_fYRotation = 0.0f;
    m_fAtkDirRot = 0.0f;

    __InitializeActor();

    m_bEffectInitialized = 0;
    m_isRaceEffectMade = false;
    m_isHiding = m_isPushImmune = m_isStun = m_isFaint = FALSE;
    m_isWillBeDead = m_isDead = m_isWalking = m_isMain = FALSE;
    m_dwRenderMode = RENDER_MODE_NORMAL;
    // A fade starts from this value, so on a fresh actor it begins at 0 unless SetAlphaValue came
    // first.
    m_fAlphaValue = 0.0f;
    m_AddColor = D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f);
    m_dwMtrlColor = 0xFFFFFFFF;
    m_dwBattleHitEffectID = 0;
    m_isNextPreInput = FALSE;

    m_canSkipCollision = 0;
    // The flag is enough: BlendAlphaValue writes the other fields before a fade reads them.
    m_kBlendAlpha.isBlending = 0;

    ClearFlyTargets();
}

// The motion state of a fresh actor.
void CActorInstance::__InitializeActor()
{
    m_wcurMotionMode = MOTION_MODE_GENERAL;
    m_fWeaponLengthScale = 1.0f;
    m_fMovSpd = 1.0f;
    m_fAtkSpd = 1.0f;
    m_wcurComboType = 0;
    m_fInvisibleTime = 0.0f;
    m_kSplashArea = SAttackInstance{};
    m_kCurMotNode = SCurrentMotionNode{};
    m_dwcurComboIndex = 0;
    m_isPreInput = FALSE;
    m_pkCurRaceMotionData = nullptr;
    // Its null data pointer matches the null motion data above, so __GetMotionDataSummary returns
    // these all-false values without summarizing.
    m_kMotionDataSummary = SMotionDataSummary{};
}

// ResetActor has to come last because it nulls the pointers the releases go by. A linked mount is
// only forgotten, not destroyed.
void CActorInstance::Destroy()
{
    ClearFlyTargets();
    m_HitDataMap.clear();
    m_MotionQueue.clear();

    if (m_pAttributeInstance)
    {
        CAttributeInstance::Delete(m_pAttributeInstance);
        m_pAttributeInstance = nullptr;
    }

    ClearAttachingEffect();
    CGraphicObjectInstance::Clear();

    // The vector holds raw pointers, so clearing it alone would not delete the traces.
    for (CWeaponTrace* pTrace : m_WeaponTraceVector)
        CWeaponTrace::Delete(pTrace);
    m_WeaponTraceVector.clear();

    __DestroyTree();
    // Spheres of a former look must not answer for a reused actor.
    m_BodyPointInstanceList.clear();
    m_DefendingPointInstanceList.clear();

    ResetActor();
}

// An unknown race or a missing race manager returns false with race 0 and null race data, before
// anything else is changed.
bool CActorInstance::SetRace(DWORD dwRaceIndex)
{
    CRaceData* pRaceData = nullptr;
    if (!CRaceManager::InstancePtr() || !CRaceManager::Instance().GetRaceDataPointer(dwRaceIndex, &pRaceData))
    {
        m_eRace = 0;
        m_pkCurRaceData = nullptr;
        return false;
    }

    m_eRace = dwRaceIndex;
    m_pkCurRaceData = pRaceData;
    // Another race brings its own height and collision data; the former race's never stays.
    if (m_pAttributeInstance)
    {
        CAttributeInstance::Delete(m_pAttributeInstance);
        m_pAttributeInstance = nullptr;
    }
    if (CAttributeData* pAttributeData = pRaceData->GetAttributeDataPointer())
    {
        m_pAttributeInstance = CAttributeInstance::New();
        m_pAttributeInstance->Clear();
        m_pAttributeInstance->SetObjectPointer(pAttributeData);
        // The data's emptiness, not the instance's: its heights are only placed by the first transform.
        if (pAttributeData->IsEmpty())
        {
            CAttributeInstance::Delete(m_pAttributeInstance);
            m_pAttributeInstance = nullptr;
        }
    }

    // Worn item numbers start over here; ResetActor does not touch them.
    m_adwPartItemID.fill(0);
    ClearAttachingEffect();
    CGraphicObjectInstance::Clear();

    // The actor type decides the part count, so SetActorType must be called before SetRace. After
    // a reset the type is TYPE_PC.
    const int iPartCount = IsPC() ? CRaceData::PART_MAX_NUM : 1;
    ReserveModelThing(iPartCount);
    ReserveModelInstance(iPartCount);

    CRaceData::TMotionModeDataIterator itor;
    if (pRaceData->CreateMotionModeIterator(itor))
    {
        // A successful create already stands on the first mode, so the body runs before the first
        // advance. The key carries the variant's place in its vector, and empty slots are skipped
        // without renumbering: with slots 0 and 2 filled, the keys carry 0 and 2.
        do
        {
            const CRaceData::SMotionModeData* pMode = itor->second.get();
            for (const auto& [wMotionIndex, rVariants] : pMode->MotionVectorMap)
                for (size_t i = 0; i < rVariants.size(); ++i)
                    if (rVariants[i].pMotion)
                        RegisterMotionThing(MakeMotionKey(pMode->wMotionModeIndex, wMotionIndex, BYTE(i)),
                                            rVariants[i].pMotion);
        } while (pRaceData->NextMotionModeIterator(itor));
    }
    return true;
}

// Returns the item number stored for the part. An index out of range is logged and gives 0, the
// same value SetRace leaves in every slot.
DWORD CActorInstance::GetPartIndex(DWORD dwPartIndex) const
{
    if (dwPartIndex >= CRaceData::PART_MAX_NUM)
    {
        TraceError("CActorInstance::GetPartIndex(dwPartIndex=%d/CRaceData::PART_MAX_NUM=%d)", int(dwPartIndex),
                   int(CRaceData::PART_MAX_NUM));
        return 0;
    }
    return m_adwPartItemID[dwPartIndex];
}

// The effects live in the effect manager and the list only holds their indices, so each is
// destroyed there before the list is emptied.
void CActorInstance::ClearAttachingEffect()
{
    m_bEffectInitialized = 0;
    m_isRaceEffectMade = false;
    if (CEffectManager* pEffectManager = CEffectManager::InstancePtr())
        for (const SAttachingEffect& c_rEffect : m_AttachingEffectList)
            pEffectManager->DestroyEffectInstance(c_rEffect.dwEffectIndex);
    m_AttachingEffectList.clear();
}

void CActorInstance::OnUpdate()
{
    CGraphicThingInstance::OnUpdate();
    if (!m_AttachingEffectList.empty())
        __UpdateAttachingEffects();
    if (m_kBlendAlpha.isBlending)
        __UpdateAlphaBlend();
}

bool CActorInstance::OnGetObjectHeight(float, float, float*)
{
    return false;
}

// Without a bounding sphere the actor's own position serves as the target.
D3DXVECTOR3 CActorInstance::GetFlyTargetPosition()
{
    D3DXVECTOR3 v3Center;
    float fRadius = 0.0f;
    if (!GetBoundingSphere(v3Center, fRadius))
        return m_v3Pos;
    return v3Center;
}

void CActorInstance::Transform()
{
    // The mount transforms first, so the rider takes its place of this frame. The call runs down
    // the whole linked chain and would not end on a loop, which SetLinkedInstance refuses.
    if (m_pkHorse)
    {
        m_pkHorse->Transform();
        m_v3Pos = m_pkHorse->m_v3Pos;
        m_bNeedUpdateCollision = TRUE;
    }

    Update();

    m_v3Pos.x += m_v3Movement.x;
    m_v3Pos.y += m_v3Movement.y;
    m_v3Pos.z += m_v3Movement.z;
    if (IsNonZero(m_v3Movement))
        m_bNeedUpdateCollision = TRUE;
    // The movement counts once; left in place, it would be added again next frame.
    m_v3Movement = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_v3Position = m_v3Pos;

    CGraphicObjectInstance::Transform();
    // Runs before the shake, so this frame's jitter is not yet in the world matrix.
    if (!m_DefendingPointInstanceList.empty())
        __UpdateHitSpheres();
    if (m_dwShakeEndTime != 0)
        ShakeProcess(&m_worldMatrix);
    if (m_CullingHandle)
        UpdateBoundingSphere();

    // The flag falls only when data is really placed, so a move made before SetRace creates the
    // data still gets it placed by the next Transform.
    if (m_pAttributeInstance && m_bNeedUpdateCollision)
    {
        m_bNeedUpdateCollision = FALSE;
        m_pAttributeInstance->UpdateTransform(&m_worldMatrix);
    }
}

// A new call replaces the end time, even with an earlier one: 300 ms at 5000 ends at 5300, but 50
// ms at 5100 cuts that to 5150.
void CActorInstance::Stiffen(DWORD dwMilliseconds)
{
    m_dwShakeEndTime = GetRunningMSec() + dwMilliseconds;
}

// Shifts only the matrix, not m_v3Pos, so the jitter never adds up in the actor's position.
void CActorInstance::ShakeProcess(D3DXMATRIX* pmatWorld)
{
    if (m_dwShakeEndTime == 0)
        return;
    if (GetRunningMSec() >= m_dwShakeEndTime)
    {
        m_dwShakeEndTime = 0;
        return;
    }
    auto Jitter = []
    {
        // Sign and size are drawn apart, giving whole steps from -9 to 9 on each axis.
        const bool isNegative = (GetRandom() & 1) != 0;
        const float fSize = float(GetRandom() % 10);
        return isNegative ? -fSize : fSize;
    };
    pmatWorld->_41 += Jitter();
    pmatWorld->_42 += Jitter();
    pmatWorld->_43 += Jitter();
}

void CActorInstance::BlendAlphaValue(float fDstAlpha, float fDuration)
{
    m_kBlendAlpha.fStartAlpha = m_fAlphaValue;
    m_kBlendAlpha.fStartTime = GetLocalTime();
    m_kBlendAlpha.fDuration = fDuration;
    m_kBlendAlpha.fTargetAlpha = fDstAlpha;
    m_kBlendAlpha.dwOldRenderMode = m_dwRenderMode;
    m_kBlendAlpha.isBlending = 1;
}

void CActorInstance::__UpdateAlphaBlend()
{
    if (!m_kBlendAlpha.isBlending)
        return;
    const float fElapsed = GetLocalTime() - m_kBlendAlpha.fStartTime;
    // From alpha 1.0 to 0.2 over 2 s, 0.5 s in gives 1.0 - 0.8 * 0.5 / 2 = 0.8. A duration of 0
    // fails this test, so the division is skipped and the target applies at once.
    if (fElapsed < m_kBlendAlpha.fDuration)
    {
        m_dwRenderMode = RENDER_MODE_BLEND;
        m_fAlphaValue = m_kBlendAlpha.fStartAlpha +
                        (m_kBlendAlpha.fTargetAlpha - m_kBlendAlpha.fStartAlpha) * fElapsed / m_kBlendAlpha.fDuration;
        return;
    }
    // A target below 1 is still translucent and must stay in blend mode; at 1 or above the mode
    // saved at the start returns.
    m_dwRenderMode = m_kBlendAlpha.fTargetAlpha < 1.0f ? DWORD(RENDER_MODE_BLEND) : m_kBlendAlpha.dwOldRenderMode;
    m_fAlphaValue = m_kBlendAlpha.fTargetAlpha;
    m_kBlendAlpha.isBlending = 0;
}
