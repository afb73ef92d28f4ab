#pragma once
// Every actor the server has announced and not yet removed, as a record under its VID, whether it is drawn or not.
// Records of actors near the main character (or always shown) get an instance of the character manager; one that
// the character manager faded out for distance comes back from its record, where its last move has brought it and
// wearing what its last update said. The game stream owns the manager and feeds it from its receivers.
#include "characters/instance/InstanceBase.h"
#include "characters/network/NetworkActorData.h"
#include "characters/network/NetworkActorDict.h"
#include "graphics/resource/ReferenceObject.h"
#include "platform/Types.h"

#include <cstdint>
#include <vector>

class CPythonCharacterManager;

class CNetworkActorManager : public CReferenceObject
{
public:
    // Pixels from the main position within which a record is shown.
    static constexpr int c_iShowDistance = 20000;

    CNetworkActorManager() = default;
    ~CNetworkActorManager() override = default;

    // A new view: the main VID, and no record (instances stay).
    void SetMainActor(DWORD dwVID);
    void Destroy();
    // One processing step: follow the main instance, move the records, create the instances that came into view.
    void Update();

    void AppendActor(const SNetworkActorData& c_rkNetActorData);
    void RemoveActor(DWORD dwVID);
    void UpdateActor(const SNetworkUpdateActorData& c_rkNetUpdateActorData);
    void MoveActor(const SNetworkMoveActorData& c_rkNetMoveActorData);
    void SyncActor(DWORD dwVID, LONG lPosX, LONG lPosY);
    void SetActorOwner(DWORD dwOwnerVID, DWORD dwVID);

    DWORD GetMainVID() const { return m_dwMainVID; }
    LONG GetMainPositionX() const { return m_lMainPosX; }
    LONG GetMainPositionY() const { return m_lMainPosY; }
    // The record of the VID, or null.
    const SNetworkActorData* FindActor(DWORD dwVID) const;
    size_t GetActorCount() const { return m_kNetActorDict.Size(); }

    // Exact for any two 32-bit points: far on one axis is far, and within the square the squares fit easily. The
    // truncated root is below the distance exactly when the square is.
    bool IsNearMainPosition(LONG lPosX, LONG lPosY) const
    {
        const int64_t nx = int64_t(lPosX) - int64_t(m_lMainPosX);
        const int64_t ny = int64_t(lPosY) - int64_t(m_lMainPosY);
        if (nx <= -c_iShowDistance || nx >= c_iShowDistance || ny <= -c_iShowDistance || ny >= c_iShowDistance)
            return false;
        return nx * nx + ny * ny < int64_t(c_iShowDistance) * c_iShowDistance;
    }
    bool ShouldShowActor(const SNetworkActorData& c_rkNetActorData) const
    {
        return IsMainVID(c_rkNetActorData.m_dwVID) ||
               c_rkNetActorData.m_kAffectFlags.IsSet(CInstanceBase::AFFECT_SHOW_ALWAYS) ||
               IsNearMainPosition(c_rkNetActorData.m_lCurX, c_rkNetActorData.m_lCurY) ||
               CInstanceBase::IsAnchoredObjectRace(c_rkNetActorData.m_dwRace);
    }

private:
    CInstanceBase* __AppendCharacterManagerActor(CPythonCharacterManager& rkChrMgr,
                                                 const SNetworkActorData& c_rkNetActorData);
    CInstanceBase* ObtainInstance(CPythonCharacterManager& rkChrMgr, const SNetworkActorData& c_rkNetActorData);
    CInstanceBase* ObtainInstanceAt(CPythonCharacterManager& rkChrMgr, const SNetworkActorData& c_rkNetActorData,
                                    LONG lPosX, LONG lPosY);
    // With no main VID (0), no record is the main one.
    bool IsMainVID(DWORD dwVID) const { return m_dwMainVID != 0 && dwVID == m_dwMainVID; }
    void RefreshMainPosition(CPythonCharacterManager& rkChrMgr);
    void DropCharacterActors(CPythonCharacterManager& rkChrMgr);
    void DeleteActorInstance(CPythonCharacterManager& rkChrMgr, const SNetworkActorData& c_rkNetActorData);

    DWORD m_dwMainVID = 0;
    LONG m_lMainPosX = 0;
    LONG m_lMainPosY = 0;
    CNetworkActorDict m_kNetActorDict;
    // The character manager's live VIDs in ascending order, gathered each step; kept for its capacity.
    std::vector<DWORD> m_kVct_dwLiveVID;
};
