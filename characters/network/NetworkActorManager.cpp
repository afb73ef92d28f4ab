// The records and the receivers' operations on them.
#include "characters/network/NetworkActorManager.h"
#include "characters/AbstractGroundItems.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "foundation/timer/Timer.h"

#include <cstdint>
#include <cstdlib>

namespace
{
TPixelPosition PixelPoint(LONG lx, LONG ly)
{
    return TPixelPosition(float(lx), float(ly), 0.0f);
}
} // namespace

void CNetworkActorManager::SetMainActor(DWORD dwVID)
{
    m_dwMainVID = dwVID;
    m_lMainPosX = 0;
    m_lMainPosY = 0;
    m_kNetActorDict.clear();
}

void CNetworkActorManager::Destroy()
{
    m_kNetActorDict.clear();
    m_dwMainVID = 0;
    m_lMainPosX = 0;
    m_lMainPosY = 0;
}

const SNetworkActorData* CNetworkActorManager::FindActor(DWORD dwVID) const
{
    const auto it = m_kNetActorDict.find(dwVID);
    return it == m_kNetActorDict.end() ? nullptr : &it->second;
}

// Exact for any two 32-bit points: far on one axis is far, and within the square the squares fit easily.
bool CNetworkActorManager::IsNearMainPosition(LONG lPosX, LONG lPosY) const
{
    const int64_t nx = std::llabs(int64_t(lPosX) - int64_t(m_lMainPosX));
    const int64_t ny = std::llabs(int64_t(lPosY) - int64_t(m_lMainPosY));
    if (nx >= c_iShowDistance || ny >= c_iShowDistance)
        return false;
    // The truncated root is below the distance exactly when the square is.
    return nx * nx + ny * ny < int64_t(c_iShowDistance) * c_iShowDistance;
}

bool CNetworkActorManager::ShouldShowActor(const SNetworkActorData& c_rkNetActorData) const
{
    if (IsMainVID(c_rkNetActorData.m_dwVID))
        return true;
    if (c_rkNetActorData.m_kAffectFlags.IsSet(CInstanceBase::AFFECT_SHOW_ALWAYS))
        return true;
    if (IsNearMainPosition(c_rkNetActorData.m_lCurX, c_rkNetActorData.m_lCurY))
        return true;
    return CInstanceBase::IsAnchoredObjectRace(c_rkNetActorData.m_dwRace);
}

void CNetworkActorManager::Update()
{
    CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr();
    if (!pkChrMgr)
    {
        for (auto& [dwVID, rkNetActorData] : m_kNetActorDict)
            rkNetActorData.AdvancePosition();
        return;
    }
    CPythonCharacterManager::CCallScope kScope(*pkChrMgr);
    RefreshMainPosition(*pkChrMgr);

    const DWORD dwNow = GetRunningMSec();
    for (auto& [dwVID, rkNetActorData] : m_kNetActorDict)
    {
        rkNetActorData.AdvancePosition(dwNow);
        // A creation that fails leaves the record, to be tried again next step.
        if (ShouldShowActor(rkNetActorData) && !pkChrMgr->GetInstancePtr(dwVID))
            __AppendCharacterManagerActor(*pkChrMgr, rkNetActorData);
    }
}

void CNetworkActorManager::AppendActor(const SNetworkActorData& c_rkNetActorData)
{
    CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr();
    if (!pkChrMgr)
    {
        m_kNetActorDict.insert_or_assign(c_rkNetActorData.m_dwVID, c_rkNetActorData);
        return;
    }
    CPythonCharacterManager::CCallScope kScope(*pkChrMgr);

    if (IsMainVID(c_rkNetActorData.m_dwVID))
    {
        // Re-announced for mounting or dismounting, the view stays; otherwise it is built anew.
        CInstanceBase* pkInstMain = pkChrMgr->GetMainInstancePtr();
        if (!pkInstMain || pkInstMain->IsMountingHorse() == (c_rkNetActorData.m_dwMountVnum != 0))
        {
            DropCharacterActors(*pkChrMgr);
            if (IAbstractGroundItems* pkGroundItems = IAbstractGroundItems::InstancePtr())
                pkGroundItems->DeleteAllItems();
        }
    }

    const DWORD dwVID = c_rkNetActorData.m_dwVID;
    const auto [it, isNew] = m_kNetActorDict.insert_or_assign(dwVID, c_rkNetActorData);
    if (!ShouldShowActor(it->second))
        return;
    if (!__AppendCharacterManagerActor(*pkChrMgr, it->second))
        m_kNetActorDict.erase(dwVID);
}

void CNetworkActorManager::RemoveActor(DWORD dwVID)
{
    const auto it = m_kNetActorDict.find(dwVID);
    if (it == m_kNetActorDict.end())
        return;
    if (CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr())
    {
        CPythonCharacterManager::CCallScope kScope(*pkChrMgr);
        DeleteActorInstance(*pkChrMgr, it->second);
    }
    m_kNetActorDict.erase(dwVID);
}

void CNetworkActorManager::UpdateActor(const SNetworkUpdateActorData& c_rkNetUpdateActorData)
{
    const auto it = m_kNetActorDict.find(c_rkNetUpdateActorData.m_dwVID);
    if (it == m_kNetActorDict.end())
        return;

    if (CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr())
    {
        CPythonCharacterManager::CCallScope kScope(*pkChrMgr);
        if (CInstanceBase* pkInstFind = ObtainInstance(*pkChrMgr, it->second))
        {
            pkInstFind->ChangeArmor(c_rkNetUpdateActorData.m_dwArmor);
            pkInstFind->ChangeWeapon(c_rkNetUpdateActorData.m_dwWeapon);
            pkInstFind->ChangeHair(c_rkNetUpdateActorData.m_dwHair);
            pkInstFind->ChangeAcce(c_rkNetUpdateActorData.m_dwAcce);
            pkInstFind->ChangeGuild(c_rkNetUpdateActorData.m_dwGuildID);
            pkInstFind->ApplyAffectFlags(c_rkNetUpdateActorData.m_kAffectFlags);
            pkInstFind->SetMoveSpeed(c_rkNetUpdateActorData.m_dwMovSpd);
            pkInstFind->SetAttackSpeed(c_rkNetUpdateActorData.m_dwAtkSpd);
            pkInstFind->SetAlignment(c_rkNetUpdateActorData.m_sAlignment);
            pkInstFind->SetPKMode(c_rkNetUpdateActorData.m_byPKMode);
            pkInstFind->SetStateFlags(c_rkNetUpdateActorData.m_dwStateFlags);
        }
    }

    // What the instance calls back must not have taken the record away; find it again.
    const auto itRecord = m_kNetActorDict.find(c_rkNetUpdateActorData.m_dwVID);
    if (itRecord == m_kNetActorDict.end())
        return;
    SNetworkActorData& rkNetActorData = itRecord->second;
    rkNetActorData.m_kAffectFlags = c_rkNetUpdateActorData.m_kAffectFlags;
    rkNetActorData.m_dwGuildID = c_rkNetUpdateActorData.m_dwGuildID;
    rkNetActorData.m_dwMovSpd = c_rkNetUpdateActorData.m_dwMovSpd;
    rkNetActorData.m_dwAtkSpd = c_rkNetUpdateActorData.m_dwAtkSpd;
    rkNetActorData.m_dwArmor = c_rkNetUpdateActorData.m_dwArmor;
    rkNetActorData.m_dwWeapon = c_rkNetUpdateActorData.m_dwWeapon;
    rkNetActorData.m_dwHair = c_rkNetUpdateActorData.m_dwHair;
    rkNetActorData.m_dwAcce = c_rkNetUpdateActorData.m_dwAcce;
    rkNetActorData.m_sAlignment = c_rkNetUpdateActorData.m_sAlignment;
    rkNetActorData.m_byPKMode = c_rkNetUpdateActorData.m_byPKMode;
    rkNetActorData.m_dwStateFlags = c_rkNetUpdateActorData.m_dwStateFlags;
}

void CNetworkActorManager::MoveActor(const SNetworkMoveActorData& c_rkNetMoveActorData)
{
    const DWORD dwVID = c_rkNetMoveActorData.m_dwVID;
    if (!m_kNetActorDict.count(dwVID))
        return;

    if (CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr())
    {
        CPythonCharacterManager::CCallScope kScope(*pkChrMgr);
        CInstanceBase* pkInstFind = ObtainInstanceAt(*pkChrMgr, m_kNetActorDict.at(dwVID), c_rkNetMoveActorData.m_lPosX,
                                                     c_rkNetMoveActorData.m_lPosY);
        if (pkInstFind)
            pkInstFind->PushTCPState(
                c_rkNetMoveActorData.m_dwTime, PixelPoint(c_rkNetMoveActorData.m_lPosX, c_rkNetMoveActorData.m_lPosY),
                c_rkNetMoveActorData.m_fRot, c_rkNetMoveActorData.m_dwFunc, c_rkNetMoveActorData.m_dwArg);
    }

    const auto it = m_kNetActorDict.find(dwVID);
    if (it == m_kNetActorDict.end())
        return;
    it->second.StartMoveTo(c_rkNetMoveActorData.m_dwTime, c_rkNetMoveActorData.m_lPosX, c_rkNetMoveActorData.m_lPosY,
                           c_rkNetMoveActorData.m_dwDuration);
    it->second.m_fRot = c_rkNetMoveActorData.m_fRot;
}

void CNetworkActorManager::SyncActor(DWORD dwVID, LONG lPosX, LONG lPosY)
{
    if (!m_kNetActorDict.count(dwVID))
        return;

    if (CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr())
    {
        CPythonCharacterManager::CCallScope kScope(*pkChrMgr);
        if (CInstanceBase* pkInstFind = ObtainInstance(*pkChrMgr, m_kNetActorDict.at(dwVID)))
            pkInstFind->SyncPixelPosition(lPosX, lPosY);
    }

    const auto it = m_kNetActorDict.find(dwVID);
    if (it != m_kNetActorDict.end())
        it->second.SetPosition(lPosX, lPosY);
}

void CNetworkActorManager::SetActorOwner(DWORD dwOwnerVID, DWORD dwVID)
{
    const auto it = m_kNetActorDict.find(dwVID);
    if (it == m_kNetActorDict.end())
        return;
    it->second.m_dwOwnerVID = dwOwnerVID;

    if (CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr())
    {
        CPythonCharacterManager::CCallScope kScope(*pkChrMgr);
        if (CInstanceBase* pkInstFind = ObtainInstance(*pkChrMgr, it->second))
            pkInstFind->SetOwner(dwOwnerVID);
    }
}
