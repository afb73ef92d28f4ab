/*
 * Keeps the live and fading instances and sees them safely from creation to the return to the
 * pool. RegisterInstance files an instance in the live map. Deletion turns its entry null and
 * queues the pointer, while a fade moves it to the dead list first. Nested CCallScope objects
 * count the call depth, and when the outermost one ends, __LeaveCall returns the queued instances
 * and removes the null entries. Methods that delete or walk therefore open a scope first.
 * VisitLiveInstances goes through a flat copy of the live map that is rebuilt only when the live
 * set has changed.
 */
#include "characters/manager/PythonCharacterManager.h"

#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "foundation/log/Debug.h"

#include <algorithm>

CPythonCharacterManager::CCallScope::CCallScope(CPythonCharacterManager& rManager) : m_rManager(rManager)
{
    m_rManager.__EnterCall();
}

CPythonCharacterManager::CCallScope::~CCallScope()
{
    m_rManager.__LeaveCall();
}

CPythonCharacterManager::CPythonCharacterManager()
{
    __Initialize();
}

CPythonCharacterManager::~CPythonCharacterManager()
{
    Destroy();
}

// Resets slots, picked position, point effects and failure memory only. Containers, counters and
// the pending queue stay as they are, which lets Destroy call this while deleted instances still
// wait for release.
void CPythonCharacterManager::__Initialize()
{
    m_adwPointEffect.fill(0);
    m_pkInstMain = nullptr;
    m_pkInstPick = nullptr;
    m_pkInstSelected = nullptr;
    m_fPickedX = 0.0f;
    m_fPickedY = 0.0f;
    m_kMap_dwFailedRace.clear();
}

void CPythonCharacterManager::__LeaveCall()
{
    // The release runs before the depth drops. A scope opened by a deletion's callback goes from 1
    // to 2 and back, so it never starts a second release inside this one.
    if (m_iCallDepth == 1)
        __ReleasePending();
    --m_iCallDepth;
}

void CPythonCharacterManager::__ReleasePending()
{
    // Still inside the call: what the deletions call back into only queues more.
    while (!m_kVct_pkPendingDelete.empty())
    {
        std::vector<CInstanceBase*> kVct_pkDelete;
        // Swapped into a local vector because a deletion may queue further instances, and a
        // push_back into the vector being walked could invalidate the loop. The outer loop repeats
        // until nothing new was queued.
        kVct_pkDelete.swap(m_kVct_pkPendingDelete);
        m_isReleasing = true;
        for (CInstanceBase* pInstance : kVct_pkDelete)
            CInstanceBase::Delete(pInstance);
        m_isReleasing = false;
    }
    if (m_uAliveHoles)
    {
        // Null entries can be erased here because the outermost call is ending and the scoped
        // walks are over. The hole counter spares the scan when nothing was deleted.
        std::erase_if(m_kAliveInstMap, [](const auto& c_rPair) { return c_rPair.second == nullptr; });
        m_uAliveHoles = 0;
    }
    if (m_uDeadHoles)
    {
        m_kDeadInstList.remove(nullptr);
        m_uDeadHoles = 0;
    }
    // Instances made after the Destroy that asked for it are still in use; the pool waits for the next Destroy.
    if (m_isPoolDestroyPending && m_uAliveCount == 0 && m_uDeadCount == 0)
    {
        m_isPoolDestroyPending = false;
        CInstanceBase::DestroyPool();
    }
}

CInstanceBase* CPythonCharacterManager::__FindAlive(DWORD dwVID) const
{
    const auto it = m_kAliveInstMap.find(dwVID);
    return it == m_kAliveInstMap.end() ? nullptr : it->second;
}

bool CPythonCharacterManager::__IsAlive(const CInstanceBase* c_pInstance) const
{
    if (!c_pInstance)
        return false;
    // The look-up by the VID the instance carries answers the usual case without a scan.
    if (__FindAlive(c_pInstance->GetVirtualID()) == c_pInstance)
        return true;
    // Its actor may carry another VID than its key (a record of another VID created on it).
    return std::any_of(m_kAliveInstMap.begin(), m_kAliveInstMap.end(),
                       [c_pInstance](const auto& c_rPair) { return c_rPair.second == c_pInstance; });
}

bool CPythonCharacterManager::IsManagedInstance(const CInstanceBase* c_pInstance) const
{
    return __IsAlive(c_pInstance) || (c_pInstance && std::find(m_kDeadInstList.begin(), m_kDeadInstList.end(),
                                                               c_pInstance) != m_kDeadInstList.end());
}

// The node stays in the map with a null instance, so iterators held by running walks remain valid.
// The live count falls as the hole count rises: three live entries with one erased leave a count
// of 2 and one hole.
void CPythonCharacterManager::__EraseAlive(TAliveInstanceMap::iterator it)
{
    __DropFromLiveWalk(it->first);
    it->second = nullptr;
    ++m_uAliveHoles;
    --m_uAliveCount;
    ++m_dwRemovalCount;
}

void CPythonCharacterManager::__RefreshLiveWalk()
{
    // A running walk holds iterators into the vector, so rebuilding has to wait until the walk
    // depth is back to 0.
    if (!m_isLiveWalkStale || m_iLiveWalkDepth)
        return;
    m_kVct_kLiveWalk.clear();
    for (const auto& [dwVID, pInstance] : m_kAliveInstMap)
        if (pInstance)
            m_kVct_kLiveWalk.push_back({dwVID, pInstance});
    m_isLiveWalkStale = false;
}

void CPythonCharacterManager::__DropFromLiveWalk(DWORD dwVID)
{
    m_isLiveWalkStale = true;
    // The binary search relies on the list having been filled in map order, by ascending VID.
    // Nulling an entry keeps its key, so the order holds. An instance made after the last rebuild
    // is simply not found.
    const auto it = std::lower_bound(m_kVct_kLiveWalk.begin(), m_kVct_kLiveWalk.end(), dwVID,
                                     [](const SLiveEntry& c_rEntry, DWORD dwKey) { return c_rEntry.dwVID < dwKey; });
    if (it != m_kVct_kLiveWalk.end() && it->dwVID == dwVID)
        it->pInstance = nullptr;
}

// The visitor returns false to end the walk early. Nested walks can share the flat list, since
// deletions only null its entries and the depth counter prevents a rebuild.
void CPythonCharacterManager::VisitLiveInstances(TFunctionRef<bool(CInstanceBase&)> fnVisit)
{
    CCallScope kScope(*this);
    __RefreshLiveWalk();
    if (m_isLiveWalkStale)
    {
        // Made while an outer walk goes through the list: this one walks the map, which has them.
        for (auto& [dwVID, pInstance] : m_kAliveInstMap)
            if (pInstance && !fnVisit(*pInstance))
                return;
        return;
    }
    // A guard object, so the depth also falls when the visitor stops the walk with an early
    // return.
    struct SWalkDepth
    {
        explicit SWalkDepth(int& riDepth) : m_riDepth(riDepth) { ++m_riDepth; }
        ~SWalkDepth() { --m_riDepth; }
        int& m_riDepth;
    } kDepth(m_iLiveWalkDepth);
    for (const SLiveEntry& c_rEntry : m_kVct_kLiveWalk)
        if (c_rEntry.pInstance && !fnVisit(*c_rEntry.pInstance))
            return;
}

void CPythonCharacterManager::ForgetInstance(CInstanceBase* pInstance)
{
    __ForgetSlots(pInstance);
    // During a release the instances have already left both containers, so clearing the slots is
    // enough. Otherwise the entries are nulled below without queueing the instance, because
    // whoever called has already given it back and a second return would delete it twice.
    if (m_isReleasing || !pInstance)
        return;
    // Given back to the pool by someone else while still held here: let go of it too.
    CCallScope kScope(*this);
    for (auto it = m_kAliveInstMap.begin(); it != m_kAliveInstMap.end(); ++it)
        if (it->second == pInstance)
            __EraseAlive(it);
    for (CInstanceBase*& rpInstance : m_kDeadInstList)
        if (rpInstance == pInstance)
            __EraseDead(rpInstance);
}

void CPythonCharacterManager::__ForgetSlots(const CInstanceBase* c_pInstance)
{
    if (m_pkInstMain == c_pInstance)
        m_pkInstMain = nullptr;
    if (m_pkInstPick == c_pInstance)
        m_pkInstPick = nullptr;
    if (m_pkInstSelected == c_pInstance)
        m_pkInstSelected = nullptr;
}

void CPythonCharacterManager::__EraseDead(CInstanceBase*& rpInstance)
{
    rpInstance = nullptr;
    ++m_uDeadHoles;
    --m_uDeadCount;
    ++m_dwRemovalCount;
}

void CPythonCharacterManager::__ReturnToPool(CInstanceBase* pInstance)
{
    __ForgetSlots(pInstance);
    m_kVct_pkPendingDelete.push_back(pInstance);
}

CInstanceBase* CPythonCharacterManager::CreateInstance(const CInstanceBase::SCreateData& c_rkCreateData)
{
    CCallScope kScope(*this);
    const DWORD dwVID = c_rkCreateData.m_dwVID;
    // The instance is in the map before Create runs, so code called back from Create can already
    // find it by its VID.
    CInstanceBase* pInstance = RegisterInstance(dwVID);
    if (!pInstance)
    {
        TraceError("CPythonCharacterManager::CreateInstance: VID[%d] - ALREADY EXIST\n", int(dwVID));
        return nullptr;
    }
    if (!pInstance->Create(c_rkCreateData))
    {
        // A record the server keeps is tried again every step: its failure is logged once until a creation of the
        // VID succeeds or the race changes.
        // Bounded: a server that names ever new VIDs makes the memory start afresh now and then.
        constexpr size_t c_uFailedRaceMemory = 4096;
        // With 4096 VIDs remembered, a failure of a new one empties the map and then becomes its
        // only entry. A VID already remembered never triggers the clearing.
        if (m_kMap_dwFailedRace.size() >= c_uFailedRaceMemory && !m_kMap_dwFailedRace.count(dwVID))
            m_kMap_dwFailedRace.clear();
        // try_emplace leaves an existing race untouched, so the old one can be compared. Race 5
        // failing twice for a VID is logged once; race 6 failing next is logged again and replaces
        // it.
        const auto [itFailed, isNewFailure] = m_kMap_dwFailedRace.try_emplace(dwVID, c_rkCreateData.m_dwRace);
        if (isNewFailure || itFailed->second != c_rkCreateData.m_dwRace)
        {
            itFailed->second = c_rkCreateData.m_dwRace;
            TraceError("CPythonCharacterManager::CreateInstance VID[%d] Race[%d]", int(dwVID),
                       int(c_rkCreateData.m_dwRace));
        }
        DeleteCharacterInstance(dwVID);
        return nullptr;
    }
    m_kMap_dwFailedRace.erase(dwVID);
    // What Create called back into may have deleted it again.
    if (__FindAlive(dwVID) != pInstance)
        return nullptr;
    // This fills the selected slot for the script functions. The main slot is set separately,
    // through SetMainInstance.
    if (c_rkCreateData.m_isMain)
        SelectCharacterInstance(dwVID);
    return pInstance;
}

CInstanceBase* CPythonCharacterManager::RegisterInstance(DWORD dwVID)
{
    CCallScope kScope(*this);
    auto [it, isNew] = m_kAliveInstMap.try_emplace(dwVID, nullptr);
    if (!isNew)
    {
        if (it->second)
            return nullptr;
        // The VID was deleted earlier in this same call and its node is still there, so the hole
        // is filled again instead of a node being added.
        --m_uAliveHoles;
    }
    // Filed under the VID as the pool gives it: the caller's Create sets the VID it carries.
    it->second = CInstanceBase::New();
    m_isLiveWalkStale = true;
    ++m_uAliveCount;
    return it->second;
}

void CPythonCharacterManager::DeleteCharacterInstance(DWORD dwVID)
{
    CCallScope kScope(*this);
    const auto it = m_kAliveInstMap.find(dwVID);
    if (it == m_kAliveInstMap.end() || !it->second)
    {
        Tracef("DeleteCharacterInstance: no vid by %d\n", int(dwVID));
        return;
    }
    // Copied first because __EraseAlive nulls the entry the pointer is read from.
    CInstanceBase* pInstance = it->second;
    __EraseAlive(it);
    __ReturnToPool(pInstance);
}

void CPythonCharacterManager::DeleteInstanceByFade(DWORD dwVID)
{
    CCallScope kScope(*this);
    const auto it = m_kAliveInstMap.find(dwVID);
    if (it != m_kAliveInstMap.end() && it->second)
        __DeleteBlendOutInstance(it);
}

// Moves the instance from the live map to the dead list without queueing it for the pool. Slots
// naming it stay set until __ReturnToPool, and __UpdateDeadList makes that call when the fade is
// over.
void CPythonCharacterManager::__DeleteBlendOutInstance(TAliveInstanceMap::iterator it)
{
    CInstanceBase* pInstance = it->second;
    const DWORD dwVID = it->first;
    pInstance->DeleteBlendOut();
    // Deleted at once by what DeleteBlendOut told: it is already on its way to the pool.
    if (it->second != pInstance)
        return;
    __EraseAlive(it);
    m_kDeadInstList.push_back(pInstance);
    ++m_uDeadCount;
    // The player is told last, when the VID no longer counts as alive and the instance is already
    // on the dead list.
    if (IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr())
        pPlayer->NotifyDeletingCharacterInstance(dwVID);
}

void CPythonCharacterManager::Destroy()
{
    CCallScope kScope(*this);
    DeleteAllInstances();
    // Only a request: the instances just deleted are still queued, and the pool may go only after
    // they have been returned. __ReleasePending acts on it when the outermost scope ends.
    m_isPoolDestroyPending = true;
    __Initialize();
}

void CPythonCharacterManager::DeleteAllInstances()
{
    CCallScope kScope(*this);
    __DeleteAllAliveInstances();
    __DeleteAllDeadInstances();
}

void CPythonCharacterManager::__DeleteAllAliveInstances()
{
    CCallScope kScope(*this);
    // Erasing while walking works because __EraseAlive keeps the node and only nulls its value.
    for (auto it = m_kAliveInstMap.begin(); it != m_kAliveInstMap.end(); ++it)
    {
        if (CInstanceBase* pInstance = it->second)
        {
            __EraseAlive(it);
            __ReturnToPool(pInstance);
        }
    }
}

void CPythonCharacterManager::__DeleteAllDeadInstances()
{
    CCallScope kScope(*this);
    for (CInstanceBase*& rpInstance : m_kDeadInstList)
    {
        if (!rpInstance)
            continue;
        CInstanceBase* pInstance = rpInstance;
        __EraseDead(rpInstance);
        __ReturnToPool(pInstance);
    }
}

CInstanceBase* CPythonCharacterManager::GetInstancePtr(DWORD dwVID)
{
    return __FindAlive(dwVID);
}

void CPythonCharacterManager::GetAliveVIDs(std::vector<DWORD>* pkVct_dwVID) const
{
    for (const auto& [dwVID, pInstance] : m_kAliveInstMap)
        if (pInstance)
            pkVct_dwVID->push_back(dwVID);
}

bool CPythonCharacterManager::GetVirtualNumber(DWORD dwVID, DWORD* pdwVirtualNumber)
{
    CInstanceBase* pInstance = __FindAlive(dwVID);
    if (!pInstance || !pdwVirtualNumber)
        return false;
    *pdwVirtualNumber = pInstance->GetVirtualNumber();
    return true;
}

bool CPythonCharacterManager::IsRegisteredVID(DWORD dwVID) const
{
    return __FindAlive(dwVID) != nullptr;
}

bool CPythonCharacterManager::IsAliveVID(DWORD dwVID) const
{
    return __FindAlive(dwVID) != nullptr;
}

bool CPythonCharacterManager::IsDeadVID(DWORD dwVID) const
{
    // The dead list has no keys, so each fading instance is asked for its own VID.
    for (CInstanceBase* pInstance : m_kDeadInstList)
        if (pInstance && pInstance->GetVirtualID() == dwVID)
            return true;
    return false;
}

bool CPythonCharacterManager::SetMainInstance(DWORD dwVID)
{
    // An unknown VID clears the main slot, unlike SelectCharacterInstance, which keeps the
    // previous selection.
    m_pkInstMain = __FindAlive(dwVID);
    return m_pkInstMain != nullptr;
}

void CPythonCharacterManager::SelectCharacterInstance(DWORD dwVID)
{
    CInstanceBase* pInstance = __FindAlive(dwVID);
    if (!pInstance)
    {
        Tracef("SelectCharacterInstance: no vid by %d\n", int(dwVID));
        return;
    }
    m_pkInstSelected = pInstance;
}

bool CPythonCharacterManager::GetPickedVID(DWORD* pdwVID) const
{
    // On false the caller's variable is left untouched.
    if (!m_pkInstPick || !pdwVID)
        return false;
    *pdwVID = m_pkInstPick->GetVirtualID();
    return true;
}

void CPythonCharacterManager::GetPickedPosition(float* pfx, float* pfy) const
{
    *pfx = m_fPickedX;
    *pfy = m_fPickedY;
}
