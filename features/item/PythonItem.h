#pragma once
// The items lying on the ground of the current map, by the server's vid: each with its model, its short tumbling
// drop onto the terrain, the drop effect under it and its name label; also the use and drop sounds of item kinds.
#include "characters/AbstractGroundItems.h"
#include "characters/player/PlayerGroundItems.h"
#include "foundation/base/Pool.h"
#include "foundation/base/Singleton.h"
#include "graphics/screen/SceneThings.h"
#include "models/thing/GraphicThingInstance.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <array>
#include <map>
#include <string>

class CItemData;

class CPythonItem : public CSingleton<CPythonItem>, public IAbstractGroundItems, public IPlayerGroundItems
{
public:
    using CSingleton<CPythonItem>::Instance;
    using CSingleton<CPythonItem>::InstancePtr;

    enum
    {
        USESOUND_NONE,
        USESOUND_DEFAULT,
        USESOUND_ARMOR,
        USESOUND_WEAPON,
        USESOUND_BOW,
        USESOUND_ACCESSORY,
        USESOUND_POTION,
        USESOUND_PORTAL,
        USESOUND_NUM,
    };
    enum
    {
        DROPSOUND_DEFAULT,
        DROPSOUND_ARMOR,
        DROPSOUND_WEAPON,
        DROPSOUND_BOW,
        DROPSOUND_ACCESSORY,
        DROPSOUND_NUM,
    };

    static constexpr DWORD c_dwNoPick = 0xffffffff;
    static constexpr DWORD c_dwDropMilliseconds = 300;
    static constexpr const char* c_szDropEffectFileName = "d:/quor work/effect/etc/dropitem/dropitem.tse";

    struct SGroundItemInstance
    {
        virtual ~SGroundItemInstance() = default;
        // Owner text emptied, model cleared, drop effect destroyed.
        void Clear();

        DWORD dwVirtualNumber = 0;
        // Render space: (x, -y, z).
        D3DXVECTOR3 v3EndPosition{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 v3RotationAxis{0.0f, 0.0f, 0.0f};
        D3DXQUATERNION qEnd{0.0f, 0.0f, 0.0f, 1.0f};
        D3DXVECTOR3 v3Center{0.0f, 0.0f, 0.0f};
        CGraphicThingInstance ThingInstance;
        DWORD dwStartTime = 0;
        DWORD dwEndTime = 0;
        DWORD eDropSoundType = DROPSOUND_DEFAULT;
        bool bAnimEnded = true;
        DWORD dwEffectInstanceIndex = 0;
        bool hasEffect = false;
        std::string stOwnership;
    };

    CPythonItem() = default;
    ~CPythonItem() override;

    void Create();
    void Destroy();

    void CreateItem(DWORD dwVirtualID, DWORD dwVirtualNumber, float x, float y, float z, bool bDrop = true);
    void DeleteItem(DWORD dwVirtualID);
    void DeleteAllItems() override;

    void SetOwnership(DWORD dwVID, const char* c_pszName);
    bool GetOwnership(DWORD dwVID, std::string* pstrOwnerName) override;
    DWORD GetGroundItemVnum(DWORD dwVirtualID) override;
    // Game coordinates.
    bool GetGroundItemPosition(DWORD dwVirtualID, D3DXVECTOR3* pv3Position) override;
    // The nearest item to the game position (x, y); items 1,000 units away or farther are never found.
    bool GetCloseItem(const D3DXVECTOR3& c_rv3PixelPosition, DWORD* pdwItemID, DWORD dwDistance);
    bool GetCloseItem(long lx, long ly, DWORD* pdwItemID, DWORD dwDistance) override;
    bool GetPickedItemID(DWORD* pdwPickedItemID) override;

    // Steps the drops, then picks under the cursor (screen pixels): a model under the ray before a label.
    void Update(const POINT& c_rkPtMouse);
    // Only the pick of the update, for a press that aimed the picking ray at its own point.
    void Pick(const POINT& c_rkPtMouse);
    void Render();

    void SetUseSoundFileName(DWORD eItemType, const std::string& c_rstFileName);
    void SetDropSoundFileName(DWORD eItemType, const std::string& c_rstFileName);
    void PlayUseSound(DWORD dwItemID);
    void PlayDropSound(DWORD dwItemID);
    void PlayUsePotionSound();

    // "Item: Inst %d, Pool %d" appended.
    void GetInfo(std::string* pstInfo) const;

    // Use and drop kinds by the table record's type and sub-type.
    static DWORD GetUseSoundType(const CItemData& c_rItemData);
    static DWORD GetDropSoundType(const CItemData& c_rItemData);

    // Read-only views for the frame's consumers and tests.
    const SGroundItemInstance* FindGroundItem(DWORD dwVirtualID) const;
    size_t GetGroundItemCount() const { return m_GroundItemInstanceMap.size(); }
    size_t GetPoolCapacity() const { return m_GroundItemInstancePool.GetCapacity(); }
    const std::string& GetDropSoundFileName(DWORD eItemType) const;
    // The items at rest in view, for the picture checks beside a screenshot.
    void ListSceneThings(TSceneThings& rThings) const;

private:
    void __PlayDropSound3D(DWORD eItemType, const D3DXVECTOR3& c_rv3Position);
    void __DeleteInstance(SGroundItemInstance* pGroundItemInstance);
    static void __PrepareDrop(SGroundItemInstance& rInstance, const D3DXVECTOR3& c_rv3Normal);
    // False once the drop has ended (the landing sound is the caller's).
    static bool __StepDrop(SGroundItemInstance& rInstance, DWORD dwNow);

    std::map<DWORD, SGroundItemInstance*> m_GroundItemInstanceMap;
    CDynamicPool<SGroundItemInstance> m_GroundItemInstancePool;
    DWORD m_dwDropItemEffectID = 0;
    DWORD m_dwPickedItemID = c_dwNoPick;
    std::array<std::string, USESOUND_NUM> m_astUseSoundFileName;
    std::array<std::string, DROPSOUND_NUM> m_astDropSoundFileName;
};
