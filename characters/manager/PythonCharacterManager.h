#pragma once
// The owner of every character of the world: the instances by VID, the ones fading out, and the three special ones
// (the player's own, the one under the cursor, the one the script functions act on). It runs their frame passes,
// picks, removes far instances, answers the actors' push collisions and refreshes name labels.
//
// Instances may be deleted from inside their own callbacks (event handler, player, scripts): a deleted instance
// leaves the containers and the special slots at once, but goes back to the pool, and the pool is emptied, only when
// the outermost call into the character layer returns. Walks skip what was deleted meanwhile.
#include "actors/objects/ObjectManager.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "foundation/base/Singleton.h"
#include "graphics/screen/SceneThings.h"
#include "platform/Types.h"
#include "world/background/BackgroundCharacterManager.h"

#include <array>
#include <list>
#include <map>
#include <string>
#include <vector>

class CActorInstance;

class CPythonCharacterManager : public CSingleton<CPythonCharacterManager>,
                                public IAbstractCharacterManager,
                                public IObjectManager,
                                public IBackgroundCharacterManager
{
public:
    static constexpr DWORD c_dwPointEffectCount = 255;
    // Farther than this (pixels, truncated) from the main instance, an instance fades out.
    static constexpr int c_iFarDistance = 20010;
    // "the main instance" in ShowPointEffect; "nothing" from PickAll.
    static constexpr DWORD c_dwMainVID = 0xFFFFFFFF;
    static constexpr DWORD c_dwNoVID = 0xFFFFFFFF;

    // Held around a call into the character layer from outside it (a script function acting on an instance, a
    // packet): deletions made meanwhile finish when the outermost scope ends.
    class CCallScope
    {
    public:
        explicit CCallScope(CPythonCharacterManager& rManager);
        ~CCallScope();
        CCallScope(const CCallScope&) = delete;
        CCallScope& operator=(const CCallScope&) = delete;

    private:
        CPythonCharacterManager& m_rManager;
    };

    CPythonCharacterManager();
    ~CPythonCharacterManager() override;

    // The manager itself, not one of the interfaces it registers as.
    static CPythonCharacterManager* InstancePtr() { return CSingleton<CPythonCharacterManager>::InstancePtr(); }
    static CPythonCharacterManager& Instance() { return CSingleton<CPythonCharacterManager>::Instance(); }

    // Creation and deletion.
    CInstanceBase* CreateInstance(const CInstanceBase::SCreateData& c_rkCreateData);
    CInstanceBase* RegisterInstance(DWORD dwVID);
    void DeleteCharacterInstance(DWORD dwVID);
    void DeleteInstanceByFade(DWORD dwVID);
    void Destroy() override;
    void DeleteAllInstances();
    void __DeleteAllAliveInstances();
    void __DeleteAllDeadInstances();

    // Look-up and the special instances.
    CInstanceBase* GetInstancePtr(DWORD dwVID) override;
    bool GetVirtualNumber(DWORD dwVID, DWORD* pdwVirtualNumber) override;
    bool IsRegisteredVID(DWORD dwVID) const;
    bool IsAliveVID(DWORD dwVID) const;
    bool IsDeadVID(DWORD dwVID) const;
    // Whether the instance is live or fading here (not on its way back to the pool).
    bool IsManagedInstance(const CInstanceBase* c_pInstance) const;
    bool SetMainInstance(DWORD dwVID) override;
    void ClearMainInstance() override { m_pkInstMain = nullptr; }
    CInstanceBase* GetMainInstancePtr() override { return m_pkInstMain; }
    // The special slots naming it are cleared (it is on its way back to the pool).
    void ForgetInstance(CInstanceBase* pInstance) override;
    void SelectCharacterInstance(DWORD dwVID);
    CInstanceBase* GetSelectedInstancePtr() const { return m_pkInstSelected; }
    CInstanceBase* GetPickedInstancePtr() const { return m_pkInstPick; }
    bool GetPickedVID(DWORD* pdwVID) const;
    void GetPickedPosition(float* pfx, float* pfy) const;
    // The first live instance (VID order) whose hit spheres the picking ray meets; c_dwNoVID without one.
    DWORD PickAll();
    size_t GetAliveCount() const { return m_uAliveCount; }
    // The VIDs of the live instances, ascending, appended.
    void GetAliveVIDs(std::vector<DWORD>* pkVct_dwVID) const;
    size_t GetDeadCount() const { return m_uDeadCount; }

    // Every live instance in VID order; deletions made by fn are skipped as the walk goes on, instances made by fn
    // may be left out.
    template <typename F>
    void ForEachInstance(F&& fn);
    void VisitLiveInstances(TFunctionRef<bool(CInstanceBase&)> fnVisit) override;

    // Per frame.
    void Update();
    // The instance under the picking ray chosen again, as the update chooses it: a press aims the ray at its own point.
    void UpdatePickOnRay();
    void Deform();
    void Render();
    // The bodies in view, for the picture checks beside a screenshot (graphics/screen/SceneThings.h).
    void ListSceneThings(TSceneThings& rThings);
    void RenderCollision();
    void RenderShadowMainInstance() override;
    void RenderShadowAllInstances() override;

    // IObjectManager
    void AdjustCollisionWithOtherObjects(CActorInstance* pActor) override;

    // Name labels and effects.
    void InsertPVPKey(DWORD dwVIDSrc, DWORD dwVIDDst);
    void RemovePVPKey(DWORD dwVIDSrc, DWORD dwVIDDst);
    void ChangeGVG(DWORD dwSrcGuildID, DWORD dwDstGuildID);
    void RefreshAllPCTextTail();
    void RefreshAllGuildMark();
    bool RegisterPointEffect(DWORD dwIndex, const char* c_szFileName);
    DWORD GetPointEffect(DWORD dwIndex) const { return dwIndex < c_dwPointEffectCount ? m_adwPointEffect[dwIndex] : 0; }
    void ShowPointEffect(DWORD dwPointType, DWORD dwVID);
    void GetInfo(std::string* pstInfo);

    // IBackgroundCharacterManager: the instance operations the background's collision check uses.
    void GetPixelPosition(CInstanceBase* pInstance, TPixelPosition* pPixelPosition) override;
    CGraphicObjectInstance* GetActorInstancePtr(CInstanceBase* pInstance) override;
    bool AvoidActorCollision(CInstanceBase* pInstance, const CGraphicObjectInstance* c_pObject) override;
    bool TestActorCollision(CInstanceBase* pInstance, const CGraphicObjectInstance* c_pObject) override;
    void ResetMovement(CInstanceBase* pInstance) override;
    const TPixelPosition& GetDestinationPixelPositionRef(CInstanceBase* pInstance) override;
    void MoveToDestPixelPosition(CInstanceBase* pInstance, const TPixelPosition& c_rDestination) override;

protected:
    // The picking ray against an instance's hit spheres and against its model's bound box.
    virtual bool __IsOnPickingRay(CInstanceBase* pInstance);
    virtual bool __IsBoundBoxOnPickingRay(CInstanceBase* pInstance);

private:
    // A live entry whose instance was deleted during a walk keeps its key with null until the walk ends; the dead
    // list does the same. Neither container loses a node while a call is running.
    using TAliveInstanceMap = std::map<DWORD, CInstanceBase*>;
    using TDeadInstanceList = std::list<CInstanceBase*>;

    // A live instance as the walks see it: its key and the instance, null once deleted.
    struct SLiveEntry
    {
        DWORD dwVID;
        CInstanceBase* pInstance;
    };

    void __Initialize();
    // The walk list, made again from the live map when the live set changed and no walk is going through it.
    void __RefreshLiveWalk();
    void __DropFromLiveWalk(DWORD dwVID);
    CInstanceBase* __FindAlive(DWORD dwVID) const;
    bool __IsAlive(const CInstanceBase* c_pInstance) const;
    // Takes the entry out of the live map.
    void __EraseAlive(TAliveInstanceMap::iterator it);
    void __EraseDead(CInstanceBase*& rpInstance);
    void __ForgetSlots(const CInstanceBase* c_pInstance);
    void __DeleteBlendOutInstance(TAliveInstanceMap::iterator it);
    // Clears the special slots naming it and queues it for the pool.
    void __ReturnToPool(CInstanceBase* pInstance);
    void __EnterCall() { ++m_iCallDepth; }
    void __LeaveCall();
    void __ReleasePending();

    bool __IsFarFromMain(CInstanceBase* pInstance) const;
    void __UpdateTransform();
    void __UpdateDeadList();
    void __SortPickCandidates();
    void __UpdatePick();
    bool __TryPick(CInstanceBase* pInstance);
    void __RenderSortedAliveActorList();
    void __RenderSortedDeadActorList();
    // The name labels of both, where they live.
    void __RefreshTextTails(DWORD dwVIDSrc, DWORD dwVIDDst);

    CInstanceBase* m_pkInstMain = nullptr;
    CInstanceBase* m_pkInstPick = nullptr;
    CInstanceBase* m_pkInstSelected = nullptr;
    float m_fPickedX = 0.0f;
    float m_fPickedY = 0.0f;
    TAliveInstanceMap m_kAliveInstMap;
    // The live map flattened for the battle rules' walks, which visit every instance for each attacking or walking
    // one: a tree walk cost several times the collision tests themselves. Entries of deleted instances turn null.
    std::vector<SLiveEntry> m_kVct_kLiveWalk;
    bool m_isLiveWalkStale = true;
    // Walks going through m_kVct_kLiveWalk: while any runs, it is neither made again nor moved.
    int m_iLiveWalkDepth = 0;
    TDeadInstanceList m_kDeadInstList;
    std::vector<CInstanceBase*> m_kVct_pkInstPicked;
    std::array<DWORD, c_dwPointEffectCount> m_adwPointEffect{};
    // The race whose failed creation was last logged, by VID, until a creation of the VID succeeds.
    std::map<DWORD, DWORD> m_kMap_dwFailedRace;

    // Render scratch, kept from frame to frame.
    std::vector<CInstanceBase*> m_kVct_pkAliveSorted;
    std::vector<CInstanceBase*> m_kVct_pkDeadSorted;

    // Call depth and what waits for its end.
    int m_iCallDepth = 0;
    std::vector<CInstanceBase*> m_kVct_pkPendingDelete;
    bool m_isPoolDestroyPending = false;
    // Inside the pool returns this manager makes (CInstanceBase::Delete calls ForgetInstance back).
    bool m_isReleasing = false;
    size_t m_uAliveCount = 0;
    size_t m_uDeadCount = 0;
    size_t m_uAliveHoles = 0;
    size_t m_uDeadHoles = 0;
    // Counts removals, so a walk knows cheaply whether what it holds may be gone.
    DWORD m_dwRemovalCount = 0;
};

template <typename F>
void CPythonCharacterManager::ForEachInstance(F&& fn)
{
    CPythonCharacterManager::VisitLiveInstances(
        [&fn](CInstanceBase& rInstance)
        {
            fn(&rInstance);
            return true;
        });
}
