// The records and the receivers' operations on them.
#include "characters/network/NetworkActorManager.h"
#include "characters/AbstractGroundItems.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "foundation/timer/Timer.h"

namespace
{
TPixelPosition PixelPoint(LONG lx, LONG ly)
{
    return TPixelPosition(float(lx), float(ly), 0.0f);
}
} // namespace

// The records go, but the instances are left to the character manager. The main position falls
// back to (0, 0), so until RefreshMainPosition has run, the distance test in ShouldShowActor
// measures from the map's origin.
void CNetworkActorManager::SetMainActor(DWORD dwVID)
{
    m_dwMainVID = dwVID;
    m_lMainPosX = 0;
    m_lMainPosY = 0;
    m_kNetActorDict.Clear();
}

// Forgets the records without touching instances. With the main VID at 0, IsMainVID matches no
// record, so none counts as the main character until SetMainActor names one.
void CNetworkActorManager::Destroy()
{
    m_kNetActorDict.Clear();
    m_dwMainVID = 0;
    m_lMainPosX = 0;
    m_lMainPosY = 0;
}

const SNetworkActorData* CNetworkActorManager::FindActor(DWORD dwVID) const
{
    return m_kNetActorDict.Find(dwVID);
}

void CNetworkActorManager::Update()
{
    CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr();
    // Without a character manager nothing can be shown, but the records still move, so their
    // places are current when one appears.
    if (!pkChrMgr)
    {
        // One clock reading for the whole step, as below.
        const DWORD dwNow = GetRunningMSec();
        for (SNetworkActorData& rkNetActorData : m_kNetActorDict)
            rkNetActorData.AdvancePosition(dwNow);
        return;
    }
    CPythonCharacterManager::CCallScope kScope(*pkChrMgr);
    // This must come before the loop, since ShouldShowActor measures each record against the main
    // position.
    RefreshMainPosition(*pkChrMgr);

    // Both lists ascend by VID: one walk along the live VIDs tells which records have an instance.
    m_kVct_dwLiveVID.clear();
    pkChrMgr->GetAliveVIDs(&m_kVct_dwLiveVID);
    auto itLive = m_kVct_dwLiveVID.cbegin();
    const auto itLiveEnd = m_kVct_dwLiveVID.cend();

    const DWORD dwNow = GetRunningMSec();
    // The walk works only because the records also come in ascending VID order. With live VIDs 3
    // and 7 and shown records 3, 5 and 7, record 3 matches, record 5 moves the iterator on to 7
    // and is created, and record 7 matches. The live list is a snapshot that does not gain the
    // instances created here, which does no harm because the iterator never goes back.
    for (SNetworkActorData& rkNetActorData : m_kNetActorDict)
    {
        // Hidden records move too, and before the visibility test, so one that walks into range is
        // created in this same step.
        rkNetActorData.AdvancePosition(dwNow);
        const DWORD dwVID = rkNetActorData.m_dwVID;
        if (!ShouldShowActor(rkNetActorData))
            continue;
        // Passes over live VIDs that have no record, as well as those whose records were skipped
        // as not shown.
        while (itLive != itLiveEnd && *itLive < dwVID)
            ++itLive;
        // A creation that fails leaves the record, to be tried again next step.
        if (itLive == itLiveEnd || *itLive != dwVID)
            __AppendCharacterManagerActor(*pkChrMgr, rkNetActorData);
    }
}

// Stores the record, replacing one with the same VID, and creates its instance at once if it
// should be shown. A record out of range just stays, and Update creates its instance when it comes
// near.
void CNetworkActorManager::AppendActor(const SNetworkActorData& c_rkNetActorData)
{
    CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr();
    if (!pkChrMgr)
    {
        m_kNetActorDict.InsertOrAssign(c_rkNetActorData);
        return;
    }
    CPythonCharacterManager::CCallScope kScope(*pkChrMgr);

    if (IsMainVID(c_rkNetActorData.m_dwVID))
    {
        // Re-announced for mounting or dismounting, the view stays; otherwise it is built anew.
        CInstanceBase* pkInstMain = pkChrMgr->GetMainInstancePtr();
        // The old instance is compared with the new data. On foot with a mount vnum of 0, both
        // sides are false, so they are equal and the view is dropped. On foot with a nonzero vnum
        // they differ, so this is a mounting and the surroundings stay. With no main instance the
        // view is always dropped.
        if (!pkInstMain || pkInstMain->IsMountingHorse() == (c_rkNetActorData.m_dwMountVnum != 0))
        {
            DropCharacterActors(*pkChrMgr);
            if (IAbstractGroundItems* pkGroundItems = IAbstractGroundItems::InstancePtr())
                pkGroundItems->DeleteAllItems();
        }
    }

    const DWORD dwVID = c_rkNetActorData.m_dwVID;
    const SNetworkActorData& c_rkStored = m_kNetActorDict.InsertOrAssign(c_rkNetActorData);
    if (!ShouldShowActor(c_rkStored))
        return;
    // Unlike in Update, a failed creation here takes the record away, so later moves and updates
    // for this VID are ignored until it is announced again.
    if (!__AppendCharacterManagerActor(*pkChrMgr, c_rkStored))
        m_kNetActorDict.Erase(dwVID);
}

void CNetworkActorManager::RemoveActor(DWORD dwVID)
{
    const SNetworkActorData* c_pkNetActorData = m_kNetActorDict.Find(dwVID);
    if (!c_pkNetActorData)
        return;
    if (CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr())
    {
        CPythonCharacterManager::CCallScope kScope(*pkChrMgr);
        // The instance goes first, because DeleteActorInstance reads the record by reference and
        // the erase below ends that record.
        DeleteActorInstance(*pkChrMgr, *c_pkNetActorData);
    }
    m_kNetActorDict.Erase(dwVID);
}

// Applies the change to the instance first and to the record second. An unknown VID is ignored. If
// no instance can be had, the record still takes the new values, and an instance created later
// starts from them.
void CNetworkActorManager::UpdateActor(const SNetworkUpdateActorData& c_rkNetUpdateActorData)
{
    const SNetworkActorData* c_pkNetActorData = m_kNetActorDict.Find(c_rkNetUpdateActorData.m_dwVID);
    if (!c_pkNetActorData)
        return;

    if (CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr())
    {
        CPythonCharacterManager::CCallScope kScope(*pkChrMgr);
        // The record still holds the old values at this point, so an instance created by this call
        // needs the changes below just as an existing one does.
        if (CInstanceBase* pkInstFind = ObtainInstance(*pkChrMgr, *c_pkNetActorData))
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
    SNetworkActorData* pkNetActorData = m_kNetActorDict.Find(c_rkNetUpdateActorData.m_dwVID);
    if (!pkNetActorData)
        return;
    // Only what an update carries is copied. Position, rotation and owner keep the values that the
    // other receivers gave them.
    SNetworkActorData& rkNetActorData = *pkNetActorData;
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
    const SNetworkActorData* c_pkNetActorData = m_kNetActorDict.Find(dwVID);
    if (!c_pkNetActorData)
        return;

    if (CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr())
    {
        CPythonCharacterManager::CCallScope kScope(*pkChrMgr);
        // The instance is asked for at the move's destination, not at the record's present place,
        // which may still be far behind.
        CInstanceBase* pkInstFind =
            ObtainInstanceAt(*pkChrMgr, *c_pkNetActorData, c_rkNetMoveActorData.m_lPosX, c_rkNetMoveActorData.m_lPosY);
        if (pkInstFind)
            pkInstFind->PushTCPState(
                c_rkNetMoveActorData.m_dwTime, PixelPoint(c_rkNetMoveActorData.m_lPosX, c_rkNetMoveActorData.m_lPosY),
                c_rkNetMoveActorData.m_fRot, c_rkNetMoveActorData.m_dwFunc, c_rkNetMoveActorData.m_dwArg);
    }

    // Looked up again for the same reason as in UpdateActor: the earlier pointer may not outlive
    // the instance calls.
    SNetworkActorData* pkNetActorData = m_kNetActorDict.Find(dwVID);
    if (!pkNetActorData)
        return;
    // The record gets the start time and duration as well as the destination, so the
    // AdvancePosition calls in Update can carry it along even while no instance is drawn.
    pkNetActorData->StartMoveTo(c_rkNetMoveActorData.m_dwTime, c_rkNetMoveActorData.m_lPosX,
                                c_rkNetMoveActorData.m_lPosY, c_rkNetMoveActorData.m_dwDuration);
    pkNetActorData->m_fRot = c_rkNetMoveActorData.m_fRot;
}

// Puts the actor at the given place at once, with no walk: first the instance, then the record
// through a fresh lookup.
void CNetworkActorManager::SyncActor(DWORD dwVID, LONG lPosX, LONG lPosY)
{
    const SNetworkActorData* c_pkNetActorData = m_kNetActorDict.Find(dwVID);
    if (!c_pkNetActorData)
        return;

    if (CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr())
    {
        CPythonCharacterManager::CCallScope kScope(*pkChrMgr);
        if (CInstanceBase* pkInstFind = ObtainInstance(*pkChrMgr, *c_pkNetActorData))
            pkInstFind->SyncPixelPosition(lPosX, lPosY);
    }

    if (SNetworkActorData* pkNetActorData = m_kNetActorDict.Find(dwVID))
        pkNetActorData->SetPosition(lPosX, lPosY);
}

void CNetworkActorManager::SetActorOwner(DWORD dwOwnerVID, DWORD dwVID)
{
    SNetworkActorData* pkNetActorData = m_kNetActorDict.Find(dwVID);
    if (!pkNetActorData)
        return;
    // Here the record is written before the instance is touched, the reverse of UpdateActor.
    // ObtainInstance therefore works from a record that already names the new owner, and nothing
    // uses the record after the instance call, so no second lookup is needed.
    pkNetActorData->m_dwOwnerVID = dwOwnerVID;

    if (CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr())
    {
        CPythonCharacterManager::CCallScope kScope(*pkChrMgr);
        if (CInstanceBase* pkInstFind = ObtainInstance(*pkChrMgr, *pkNetActorData))
            pkInstFind->SetOwner(dwOwnerVID);
    }
}
