// The character manager's instances of the records: created when a record comes into view, dropped for a new view.
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/network/NetworkActorManager.h"
#include "foundation/base/Saturate.h"
#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"

#include <cstdint>
#include <vector>

// Finds or creates. An existing instance is returned even if the record would no longer be shown;
// the visibility test only decides on new ones, and null means hidden or not created.
CInstanceBase* CNetworkActorManager::ObtainInstance(CPythonCharacterManager& rkChrMgr,
                                                    const SNetworkActorData& c_rkNetActorData)
{
    if (CInstanceBase* pkInstFind = rkChrMgr.GetInstancePtr(c_rkNetActorData.m_dwVID))
        return pkInstFind;
    if (!ShouldShowActor(c_rkNetActorData))
        return nullptr;
    return __AppendCharacterManagerActor(rkChrMgr, c_rkNetActorData);
}

// Tests nearness at the given point instead of by the record, for a caller that knows a different
// position. The point is used for that test alone: creation still reads the position from the
// record.
CInstanceBase* CNetworkActorManager::ObtainInstanceAt(CPythonCharacterManager& rkChrMgr,
                                                      const SNetworkActorData& c_rkNetActorData, LONG lPosX, LONG lPosY)
{
    if (CInstanceBase* pkInstFind = rkChrMgr.GetInstancePtr(c_rkNetActorData.m_dwVID))
        return pkInstFind;
    if (!IsNearMainPosition(lPosX, lPosY))
        return nullptr;
    return __AppendCharacterManagerActor(rkChrMgr, c_rkNetActorData);
}

void CNetworkActorManager::RefreshMainPosition(CPythonCharacterManager& rkChrMgr)
{
    CInstanceBase* pkInstMain = rkChrMgr.GetMainInstancePtr();
    // Without a main instance the last known position stays in force.
    if (!pkInstMain)
        return;
    TPixelPosition kPPosMain;
    pkInstMain->GetPixelPosition(&kPPosMain);
    m_lMainPosX = SaturateCast<int32_t>(double(kPPosMain.x));
    m_lMainPosY = SaturateCast<int32_t>(double(kPPosMain.y));
}

// Builds an instance from a record, replacing one already under that VID. The order is fixed: take
// what is needed from the old instance, delete it, create the new one, then restore the main
// character's links and the move under way.
CInstanceBase* CNetworkActorManager::__AppendCharacterManagerActor(CPythonCharacterManager& rkChrMgr,
                                                                   const SNetworkActorData& c_rkNetActorData)
{
    // A copy: the calls below may reach code that changes the records.
    const SNetworkActorData kNetActorData = c_rkNetActorData;
    const DWORD dwVID = kNetActorData.m_dwVID;
    TracenfWithLevel(0, "CNetworkActorManager::__AppendCharacterManagerActor(%d, %s)", int(dwVID),
                     kNetActorData.m_stName.c_str());

    CInstanceBase::SCreateData kCreateData;
    kCreateData.m_bType = kNetActorData.m_bType;
    kCreateData.m_dwStateFlags = kNetActorData.m_dwStateFlags;
    kCreateData.m_dwEmpireID = kNetActorData.m_dwEmpireID;
    kCreateData.m_dwGuildID = kNetActorData.m_dwGuildID;
    kCreateData.m_dwLevel = kNetActorData.m_dwLevel;
    kCreateData.m_dwVID = dwVID;
    kCreateData.m_dwRace = kNetActorData.m_dwRace;
    kCreateData.m_dwMovSpd = kNetActorData.m_dwMovSpd;
    kCreateData.m_dwAtkSpd = kNetActorData.m_dwAtkSpd;
    // The current point, not the move's source or destination, so the record should be advanced to
    // the present before this runs.
    kCreateData.m_lPosX = kNetActorData.m_lCurX;
    kCreateData.m_lPosY = kNetActorData.m_lCurY;
    kCreateData.m_fRot = kNetActorData.m_fRot;
    kCreateData.m_dwArmor = kNetActorData.m_dwArmor;
    kCreateData.m_dwWeapon = kNetActorData.m_dwWeapon;
    kCreateData.m_dwHair = kNetActorData.m_dwHair;
    kCreateData.m_dwAcce = kNetActorData.m_dwAcce;
    kCreateData.m_dwMountVnum = kNetActorData.m_dwMountVnum;
    kCreateData.m_sAlignment = kNetActorData.m_sAlignment;
    kCreateData.m_byPKMode = kNetActorData.m_byPKMode;
    kCreateData.m_kAffectFlags = kNetActorData.m_kAffectFlags;
    kCreateData.m_stName = kNetActorData.m_stName;
    kCreateData.m_isMain = IsMainVID(dwVID);

    if (CInstanceBase* pkInstOld = rkChrMgr.GetInstancePtr(dwVID))
    {
        // Mounting or dismounting goes on from where the actor stands.
        const D3DXVECTOR3 v3Pos = pkInstOld->GetActorInstancePtr()->GetActorPosition();
        // True only when the mounted state changes, either way: riding now with a mount number of
        // 0 in the record, or on foot with a nonzero one. Otherwise the record's position is kept.
        if (pkInstOld->IsMountingHorse() != (kNetActorData.m_dwMountVnum != 0))
        {
            kCreateData.m_lPosX = SaturateCast<int32_t>(double(v3Pos.x));
            // The actor's y runs opposite to pixel y, so the sign is turned: an actor at y -500
            // stands at pixel 500.
            kCreateData.m_lPosY = SaturateCast<int32_t>(-double(v3Pos.y));
        }
        // Must follow the reads above, since pkInstOld is not to be used after this. v3Pos is a
        // copy and stays valid.
        rkChrMgr.DeleteCharacterInstance(dwVID);
    }

    CInstanceBase* pkNewInst = rkChrMgr.CreateInstance(kCreateData);
    // On failure the old instance is already gone, and neither the player nor the main position
    // has been changed.
    if (!pkNewInst)
        return nullptr;

    if (IsMainVID(dwVID))
    {
        // The player is told of its character only once the instance exists; it may be absent, and
        // creation then goes on without it.
        if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
            pkPlayer->SetMainCharacterIndex(dwVID);
        m_lMainPosX = kNetActorData.m_lCurX;
        m_lMainPosY = kNetActorData.m_lCurY;
    }

    // The rest of the move under way: the instance starts at the interpolated point and walks on.
    const DWORD dwElapsed = kNetActorData.GetElapsedMoveTime(GetRunningMSec());
    // With a duration of 1000 and 400 elapsed, the move is pushed with the server's start time
    // plus 400, so a start of 5000 gives 5400. At 1000 or more, or with a duration of 0, the move
    // is over and nothing is pushed.
    if (dwElapsed < kNetActorData.m_dwDuration)
        pkNewInst->PushTCPState(kNetActorData.m_dwServerSrcTime + dwElapsed,
                                TPixelPosition(float(kNetActorData.m_lDstX), float(kNetActorData.m_lDstY), 0.0f),
                                kNetActorData.m_fRot, CInstanceBase::FUNC_MOVE, 0);
    return pkNewInst;
}

void CNetworkActorManager::DropCharacterActors(CPythonCharacterManager& rkChrMgr)
{
    // The VIDs are copied out first because the loop deletes instances, which would disturb a walk
    // over the manager's own collection.
    std::vector<DWORD> kVct_dwVID;
    rkChrMgr.GetAliveVIDs(&kVct_dwVID);

    std::vector<DWORD> kVct_dwDroppedVID;
    for (DWORD dwVID : kVct_dwVID)
    {
        CInstanceBase* pkInstEach = rkChrMgr.GetInstancePtr(dwVID);
        // Looked up again on each turn, as an earlier deletion may have taken this one along.
        if (!pkInstEach)
            continue;
        const CActorInstance* c_pkActor = pkInstEach->GetActorInstancePtr();
        // Only players, NPCs and enemies are dropped. An instance of another kind stays, and so
        // does its record, because its VID never enters the dropped list.
        if (!c_pkActor->IsPC() && !c_pkActor->IsNPC() && !c_pkActor->IsEnemy())
            continue;
        rkChrMgr.DeleteCharacterInstance(dwVID);
        // Appending in loop order keeps the list ascending, which the binary search in EraseSorted
        // depends on.
        kVct_dwDroppedVID.push_back(dwVID);
    }
    // The VIDs came in ascending order.
    m_kNetActorDict.EraseSorted(kVct_dwDroppedVID);
    rkChrMgr.__DeleteAllDeadInstances();
}

// Removes only the instance and leaves the record in place. The main character goes at once, any
// other actor through the manager's fade, so the two paths may differ in when the instance
// disappears.
void CNetworkActorManager::DeleteActorInstance(CPythonCharacterManager& rkChrMgr,
                                               const SNetworkActorData& c_rkNetActorData)
{
    if (IsMainVID(c_rkNetActorData.m_dwVID))
        rkChrMgr.DeleteCharacterInstance(c_rkNetActorData.m_dwVID);
    else
        rkChrMgr.DeleteInstanceByFade(c_rkNetActorData.m_dwVID);
}
