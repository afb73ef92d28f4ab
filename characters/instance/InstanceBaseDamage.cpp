// Damage numbers: the damage packet queues them, and each frame one of them is shown as digit effects over the
// victim's head, facing the camera.
#include "characters/instance/InstanceBase.h"

#include "characters/instance/DamageDigitScene.h"
#include "effects/manager/EffectManager.h"
#include "foundation/config/PythonSystem.h"
#include "foundation/log/Debug.h"
#include "graphics/camera/CameraManager.h"
#include "platform/CodePage.h"
#include "world/math/GameUtil.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr const char* c_szDamageTextureFolder = "d:/quor work/effect/affect/damagevalue/";
constexpr UINT c_uLogCodePage = 949;

// The log text of a number with too many digits: written here in UTF-8, logged in code page 949 as the log files
// have always had it.
const std::string& TooManyDigitsText()
{
    static const std::string s_stText = []
    {
        const std::string_view c_svUTF8 = "ProcessDamage무한루프 가능성";
        std::string stText;
        if (!platform::UTF8ToMultiByte(c_uLogCodePage, c_svUTF8, stText))
            stText.assign(c_svUTF8);
        return stText;
    }();
    return s_stText;
}
} // namespace

void CInstanceBase::AddDamageEffect(DWORD dwDamage, DWORD dwFlag, bool bSelf, bool bTarget)
{
    const CPythonSystem* pkSystem = CPythonSystem::InstancePtr();
    if (!pkSystem || !pkSystem->IsShowDamage())
        return;

    if (m_DamageQueue.empty())
        m_isDamageQueueOverflowLogged = false;
    if (m_DamageQueue.size() >= DAMAGE_QUEUE_MAX)
    {
        // A flood of hits must not grow the queue without end: the oldest number is dropped.
        m_DamageQueue.pop_front();
        if (!m_isDamageQueueOverflowLogged)
        {
            TraceError("CInstanceBase[VID:%d]::AddDamageEffect - more than %d damage numbers wait, the oldest are "
                       "dropped",
                       int(GetVirtualID()), int(DAMAGE_QUEUE_MAX));
            m_isDamageQueueOverflowLogged = true;
        }
    }
    m_DamageQueue.push_back(SEffectDamage{dwDamage, dwFlag, bSelf, bTarget});
}

void CInstanceBase::ProcessDamage()
{
    if (m_DamageQueue.empty())
        return;
    const SEffectDamage kDamage = m_DamageQueue.front();
    m_DamageQueue.pop_front();
    if (m_DamageQueue.empty())
        m_isDamageQueueOverflowLogged = false;
    __ShowDamageDigits(kDamage);
}

void CInstanceBase::__ShowDamageDigits(const SEffectDamage& c_rkDamage)
{
    CEffectManager* pkEffects = CEffectManager::InstancePtr();
    CCameraManager* pkCameras = CCameraManager::InstancePtr();
    const CCamera* pkCamera = pkCameras ? pkCameras->GetCurrentCamera() : nullptr;
    if (!pkEffects || !pkCamera)
        return;

    const D3DXVECTOR3& c_rv3Target = pkCamera->GetTarget();
    const D3DXVECTOR3& c_rv3Eye = pkCamera->GetEye();
    const D3DXVECTOR3 v3Rot(0.0f, 0.0f, GetDegreeFromPosition2(c_rv3Target.x, c_rv3Target.y, c_rv3Eye.x, c_rv3Eye.y));
    D3DXVECTOR3 v3Pos = m_GraphicThingInstance.GetActorPosition();
    v3Pos.z += m_GraphicThingInstance.GetHeight();

    if (c_rkDamage.flag & (DAMAGE_BLOCK | DAMAGE_DODGE))
    {
        const UINT eMiss = c_rkDamage.bSelf ? EFFECT_DAMAGE_MISS : EFFECT_DAMAGE_TARGETMISS;
        pkEffects->CreateEffect(GetEffectContainer(eMiss).dwID, v3Pos, v3Rot);
        return;
    }

    const char* c_szPrefix = nullptr;
    UINT eEffect = 0;
    if (c_rkDamage.bSelf)
    {
        c_szPrefix = "damage_";
        eEffect = m_bDamageEffectType ? EFFECT_DAMAGE_SELFDAMAGE2 : EFFECT_DAMAGE_SELFDAMAGE;
        m_bDamageEffectType = !m_bDamageEffectType;
    }
    else if (c_rkDamage.bTarget)
    {
        c_szPrefix = "target_";
        eEffect = EFFECT_DAMAGE_TARGET;
    }
    else
    {
        return;
    }

    // The digits go right to left across the view, least significant first: the camera's x axis in the world.
    const D3DXMATRIX& c_rmatInvView = pkCamera->GetInverseViewMatrix();
    const D3DXVECTOR3 v3Right(c_rmatInvView._11, c_rmatInvView._12, c_rmatInvView._13);
    const DWORD dwEffectID = GetEffectContainer(eEffect).dwID;
    DWORD dwDamage = c_rkDamage.damage;
    for (DWORD dwIndex = 0; dwDamage > 0; ++dwIndex)
    {
        if (dwIndex >= DAMAGE_DIGIT_MAX)
        {
            TraceError("%s", TooManyDigitsText().c_str());
            break;
        }
        char szDigit[16];
        std::snprintf(szDigit, sizeof(szDigit), "%d.dds", int(dwDamage % 10));
        dwDamage /= 10;
        pkEffects->ChangeEffectTextures(dwEffectID, {std::string(c_szDamageTextureFolder) + c_szPrefix + szDigit});
        const float fOffset = float(dwIndex * DAMAGE_DIGIT_WIDTH);
        const DWORD dwEffectIndex = pkEffects->CreateEffect(dwEffectID, v3Pos - v3Right * fOffset, v3Rot);
        NoteSceneDamageDigit(GetVirtualID(), c_rkDamage.damage, dwIndex, dwEffectIndex);
    }
}
