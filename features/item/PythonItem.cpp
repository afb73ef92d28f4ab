/*
 * Keeps the items lying on the ground, keyed by vid, and plays the sounds of using and dropping
 * items. CreateItem fills an instance from the pool with model, effect and label; a dropped one
 * then falls step by step in Update, which plays the landing sound and renews the pick, and Render
 * draws them all. Deleting an item takes its effect, label and pick along and returns the instance
 * to the pool. Stored positions have y mirrored against game positions, so each crossing between
 * the two flips its sign. The managers are looked up at each use, and without one its part is
 * skipped.
 */
#include "features/item/PythonItem.h"

#include "actors/item/ItemManager.h"
#include "characters/texttail/PythonTextTail.h"
#include "effects/manager/EffectManager.h"
#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"
#include "sound/manager/SoundManager.h"
#include "world/background/PythonBackground.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace
{
// Item types and sub-types the sound kinds depend on.
enum
{
    // The numbers repeat across types: 6 is an arrow on a weapon but an earring slot on armor, so
    // they are compared only after the type is known.
    WEAPON_BOW = 2,
    WEAPON_ARROW = 6,
    ARMOR_BODY = 0,
    ARMOR_NECK = 5,
    ARMOR_EAR = 6,
    USE_POTION = 0,
    USE_TALISMAN = 1,
    USE_ABILITY_UP = 7,
};

// Squared distances from this far on never count as close.
constexpr uint64_t c_u64CloseLimit = 1000000;

// A float cut toward zero into the 32-bit range, saturating; NaN counts as far away.
int64_t CutToInt(float f)
{
    // Tested before the clamp, which would let NaN through to an integer cast with no defined
    // result.
    if (std::isnan(f))
        return std::numeric_limits<int32_t>::max();
    // The upper bound is the largest float below 2^31. Written as 2147483647 it would round up to
    // 2147483648, outside the 32-bit range.
    const float fClamped = std::clamp(f, -2147483648.0f, 2147483520.0f);
    return int64_t(fClamped);
}

// Null both for an unknown vnum and when there is no item manager.
CItemData* FindItemData(DWORD dwVirtualNumber)
{
    CItemManager* pItemManager = CItemManager::InstancePtr();
    CItemData* pItemData = nullptr;
    if (!pItemManager || !pItemManager->GetItemDataPointer(dwVirtualNumber, &pItemData))
        return nullptr;
    return pItemData;
}

// The terrain normal at the game position, level where the map gives none (or a broken one).
D3DXVECTOR3 TerrainNormal(float x, float y)
{
    const D3DXVECTOR3 v3Up(0.0f, 0.0f, 1.0f);
    CPythonBackground* pkBG = CPythonBackground::InstancePtr();
    D3DXVECTOR3 v3Normal = v3Up;
    if (!pkBG || !pkBG->GetNormal(long(x), long(y), &v3Normal))
        return v3Up;
    // The drop's ShortestTurn needs unit vectors. A zero length would divide by zero, and a NaN in
    // the normal shows up as a length that is not finite; both count as level ground.
    const float fLength = D3DXVec3Length(&v3Normal);
    if (!std::isfinite(fLength) || fLength <= 0.0f)
        return v3Up;
    return v3Normal / fLength;
}

// An empty name means no sound was set for the kind, and nothing plays.
void PlaySound2D(const std::string& c_rstFileName)
{
    CSoundManager* pSoundManager = CSoundManager::InstancePtr();
    if (pSoundManager && !c_rstFileName.empty())
        pSoundManager->PlaySound2D(c_rstFileName.c_str());
}
} // namespace

// Runs before the instance returns to the pool, so the next item does not inherit owner, model or
// effect. Whether there is an effect is told by hasEffect, not by the index, and resetting it
// keeps a second Clear from destroying the effect again. The vnum, fall state and resting place
// stay; CreateItem sets them anew.
void CPythonItem::SGroundItemInstance::Clear()
{
    stOwnership.clear();
    ThingInstance.Clear();
    if (hasEffect)
        if (CEffectManager* pEffectManager = CEffectManager::InstancePtr())
            pEffectManager->DestroyEffectInstance(dwEffectInstanceIndex);
    hasEffect = false;
    dwEffectInstanceIndex = 0;
}

CPythonItem::~CPythonItem()
{
    Destroy();
}

// Has to run once the effect manager exists and before the first CreateItem, which creates its
// effects from the id stored here.
void CPythonItem::Create()
{
    if (CEffectManager* pEffectManager = CEffectManager::InstancePtr())
        pEffectManager->RegisterEffectWithCRC(c_szDropEffectFileName, &m_dwDropItemEffectID, false);
}

// The items go first, since each one is cleared and handed back to the pool before the pool itself
// is destroyed.
void CPythonItem::Destroy()
{
    DeleteAllItems();
    m_GroundItemInstancePool.Destroy();
}

// Picks the kind from type and sub-type, which then indexes the file names: armor of sub-type 5 or
// 6 gives the accessory sound, other armor except the body the default one.
DWORD CPythonItem::GetUseSoundType(const CItemData& c_rItemData)
{
    const BYTE bSubType = c_rItemData.GetSubType();
    switch (c_rItemData.GetType())
    {
    case ITEM_TYPE_WEAPON:
        if (bSubType == WEAPON_BOW)
            return USESOUND_BOW;
        return bSubType == WEAPON_ARROW ? USESOUND_DEFAULT : USESOUND_WEAPON;
    case ITEM_TYPE_ARMOR:
        if (bSubType == ARMOR_BODY)
            return USESOUND_ARMOR;
        return bSubType == ARMOR_NECK || bSubType == ARMOR_EAR ? USESOUND_ACCESSORY : USESOUND_DEFAULT;
    case ITEM_TYPE_USE:
        // Potions are silent here; their sound is played through PlayUsePotionSound.
        if (bSubType == USE_POTION)
            return USESOUND_NONE;
        if (bSubType == USE_TALISMAN)
            return USESOUND_PORTAL;
        return bSubType == USE_ABILITY_UP ? USESOUND_POTION : USESOUND_DEFAULT;
    default:
        return USESOUND_DEFAULT;
    }
}

// Splits weapons and armor as GetUseSoundType does, but every other type, use items included, gets
// the default sound.
DWORD CPythonItem::GetDropSoundType(const CItemData& c_rItemData)
{
    const BYTE bSubType = c_rItemData.GetSubType();
    if (c_rItemData.GetType() == ITEM_TYPE_WEAPON)
    {
        if (bSubType == WEAPON_BOW)
            return DROPSOUND_BOW;
        return bSubType == WEAPON_ARROW ? DROPSOUND_DEFAULT : DROPSOUND_WEAPON;
    }
    if (c_rItemData.GetType() == ITEM_TYPE_ARMOR)
    {
        if (bSubType == ARMOR_BODY)
            return DROPSOUND_ARMOR;
        if (bSubType == ARMOR_NECK || bSubType == ARMOR_EAR)
            return DROPSOUND_ACCESSORY;
    }
    return DROPSOUND_DEFAULT;
}

// An unknown vnum or a broken position returns before anything is deleted, so an item already
// lying under that vid stays.
void CPythonItem::CreateItem(DWORD dwVirtualID, DWORD dwVirtualNumber, float x, float y, float z, bool bDrop)
{
    CItemData* pItemData = FindItemData(dwVirtualNumber);
    if (!pItemData)
        return;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
    {
        TraceError("CPythonItem::CreateItem(vid=%u, vnum=%u) - position is not a number", dwVirtualID, dwVirtualNumber);
        return;
    }
    // A vid already on the ground goes first, with its label and effect: one item a vid.
    DeleteItem(dwVirtualID);

    // The instance may be a reused one, so the fields read later are set again below.
    SGroundItemInstance* pGroundItemInstance = m_GroundItemInstancePool.Alloc();
    pGroundItemInstance->dwVirtualNumber = dwVirtualNumber;

    if (bDrop)
    {
        CPythonBackground* pkBG = CPythonBackground::InstancePtr();
        // The given z is dropped for the terrain height plus 10: on ground at 500 the item rests
        // at 510. Without a map the ground counts as 0.
        z = (pkBG ? pkBG->GetHeight(x, y) : 0.0f) + 10.0f;
        pGroundItemInstance->bAnimEnded = false;
    }
    else
        pGroundItemInstance->bAnimEnded = true;

    // Game y is mirrored here: (300, 400) is stored as (300, -400). The height and normal lookups
    // still take the unmirrored y.
    const D3DXVECTOR3 v3Position(x, -y, z);
    if (CEffectManager* pEffectManager = CEffectManager::InstancePtr())
    {
        // The effect stands at the resting place from the start and does not fall with the model.
        pGroundItemInstance->dwEffectInstanceIndex =
            pEffectManager->CreateEffect(m_dwDropItemEffectID, v3Position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        pGroundItemInstance->hasEffect = true;
    }
    pGroundItemInstance->eDropSoundType = GetDropSoundType(*pItemData);

    const D3DXVECTOR3 v3Normal = TerrainNormal(x, y);

    CGraphicThingInstance& rThing = pGroundItemInstance->ThingInstance;
    rThing.Clear();
    rThing.ReserveModelThing(1);
    rThing.ReserveModelInstance(1);
    rThing.RegisterModelThing(0, pItemData->GetModelThing());
    rThing.SetModelInstance(0, 0, 0);
    // A reused model keeps its last turn: a placed item shows unrotated.
    rThing.SetRotationQuaternion(D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f));

    // A placed item rests where it stands: the nearest-item search reads the resting place of every item.
    pGroundItemInstance->v3EndPosition = v3Position;
    // A dropped model is posed unrotated at the origin, so that the box __PrepareDrop measures is
    // relative to the model's own origin. The first Update then moves it to the start of its fall.
    rThing.SetPosition(bDrop ? D3DXVECTOR3(0.0f, 0.0f, 0.0f) : v3Position);
    rThing.Update();
    rThing.Transform();
    rThing.Deform();

    // Needs the pose made just above, and the resting place set before it remains the target of
    // the fall.
    if (bDrop)
        __PrepareDrop(*pGroundItemInstance, v3Normal);

    rThing.Show();
    // DeleteItem has emptied this vid, so no instance still in use is overwritten.
    m_GroundItemInstanceMap[dwVirtualID] = pGroundItemInstance;

    // The label gets the address of the model, so whoever removes the item must remove the label
    // too.
    if (CPythonTextTail* pTextTail = CPythonTextTail::InstancePtr())
        pTextTail->RegisterItemTextTail(dwVirtualID, pItemData->GetName(), &rThing);
}

void CPythonItem::__DeleteInstance(SGroundItemInstance* pGroundItemInstance)
{
    pGroundItemInstance->Clear();
    m_GroundItemInstancePool.Free(pGroundItemInstance);
}

// An unknown vid is ignored, which CreateItem relies on when it clears the way for a new item.
void CPythonItem::DeleteItem(DWORD dwVirtualID)
{
    const auto it = m_GroundItemInstanceMap.find(dwVirtualID);
    if (it == m_GroundItemInstanceMap.end())
        return;
    __DeleteInstance(it->second);
    m_GroundItemInstanceMap.erase(it);
    // The pick must not outlive its item: a later pick query would name a vid no longer on the ground.
    if (m_dwPickedItemID == dwVirtualID)
        m_dwPickedItemID = c_dwNoPick;
    if (CPythonTextTail* pTextTail = CPythonTextTail::InstancePtr())
        pTextTail->DeleteItemTextTail(dwVirtualID);
}

// Does the work of DeleteItem inline, because erasing entries one by one would invalidate the
// iterator of this loop. The map is cleared once all instances are back in the pool.
void CPythonItem::DeleteAllItems()
{
    CPythonTextTail* pTextTail = CPythonTextTail::InstancePtr();
    for (auto& [dwVirtualID, pGroundItemInstance] : m_GroundItemInstanceMap)
    {
        if (pTextTail)
            pTextTail->DeleteItemTextTail(dwVirtualID);
        __DeleteInstance(pGroundItemInstance);
    }
    m_GroundItemInstanceMap.clear();
    // As in DeleteItem: no pick of an item that is gone.
    m_dwPickedItemID = c_dwNoPick;
}

// The pointer holds only until the item is deleted; after that the pool may hand the instance to
// another item.
const CPythonItem::SGroundItemInstance* CPythonItem::FindGroundItem(DWORD dwVirtualID) const
{
    const auto it = m_GroundItemInstanceMap.find(dwVirtualID);
    return it == m_GroundItemInstanceMap.end() ? nullptr : it->second;
}

void CPythonItem::SetOwnership(DWORD dwVID, const char* c_pszName)
{
    const auto it = m_GroundItemInstanceMap.find(dwVID);
    if (it == m_GroundItemInstanceMap.end())
        return;
    // A null name takes the ownership away.
    it->second->stOwnership = c_pszName ? c_pszName : "";
    if (CPythonTextTail* pTextTail = CPythonTextTail::InstancePtr())
        pTextTail->SetItemTextTailOwner(dwVID, it->second->stOwnership.c_str());
}

// An item nobody owns answers true with an empty name; false means the vid is not on the ground,
// and the output is then left alone.
bool CPythonItem::GetOwnership(DWORD dwVID, std::string* pstrOwnerName)
{
    const SGroundItemInstance* pInstance = FindGroundItem(dwVID);
    if (!pInstance)
        return false;
    *pstrOwnerName = pInstance->stOwnership;
    return true;
}

// Answers 0 for a vid that is not on the ground.
DWORD CPythonItem::GetGroundItemVnum(DWORD dwVirtualID)
{
    const SGroundItemInstance* pInstance = FindGroundItem(dwVirtualID);
    return pInstance ? pInstance->dwVirtualNumber : 0;
}

// Gives the place where the model is drawn, which moves during the fall, and not the resting place
// GetCloseItem measures against.
bool CPythonItem::GetGroundItemPosition(DWORD dwVirtualID, D3DXVECTOR3* pv3Position)
{
    const SGroundItemInstance* pInstance = FindGroundItem(dwVirtualID);
    if (!pInstance)
        return false;
    *pv3Position = pInstance->ThingInstance.GetPosition();
    pv3Position->y = -pv3Position->y;
    return true;
}

// Finds the nearest resting place in the ground plane; height plays no part, and a falling item
// counts where it will land. However large dwDistance is, an item 1000 or more units away is not
// found, since its square does not get below the limit.
bool CPythonItem::GetCloseItem(const D3DXVECTOR3& c_rv3PixelPosition, DWORD* pdwItemID, DWORD dwDistance)
{
    // In 64 bits: a 32-bit sum wraps, so an item 65,536 units away would count as standing on the spot.
    uint64_t u64Best = c_u64CloseLimit;
    const std::pair<const DWORD, SGroundItemInstance*>* pBest = nullptr;
    for (const auto& rEntry : m_GroundItemInstanceMap)
    {
        const D3DXVECTOR3& c_rv3End = rEntry.second->v3EndPosition;
        const int64_t dx = CutToInt(c_rv3PixelPosition.x - c_rv3End.x);
        // Added, not subtracted, because the stored y is mirrored: game y 410 against a stored
        // -400 gives 10.
        const int64_t dy = CutToInt(c_rv3PixelPosition.y + c_rv3End.y);
        // Each difference is at most 2^31 in size, so the two squares sum to at most 2^63 and fit.
        const uint64_t u64Distance = uint64_t(dx * dx) + uint64_t(dy * dy);
        if (u64Distance < u64Best)
        {
            u64Best = u64Distance;
            pBest = &rEntry;
        }
    }
    // The distance itself still counts: 300 allows squares up to 90000. It is widened before
    // multiplying, so a large one does not wrap.
    if (!pBest || u64Best > uint64_t(dwDistance) * dwDistance)
        return false;
    *pdwItemID = pBest->first;
    return true;
}

bool CPythonItem::GetCloseItem(long lx, long ly, DWORD* pdwItemID, DWORD dwDistance)
{
    return GetCloseItem(D3DXVECTOR3(float(lx), float(ly), 0.0f), pdwItemID, dwDistance);
}

// Reports the pick made by the last Update, less any item deleted since.
bool CPythonItem::GetPickedItemID(DWORD* pdwPickedItemID)
{
    if (m_dwPickedItemID == c_dwNoPick)
        return false;
    *pdwPickedItemID = m_dwPickedItemID;
    return true;
}

void CPythonItem::Update(const POINT& c_rkPtMouse)
{
    const CTimer* pTimer = CTimer::InstancePtr();
    const DWORD dwNow = pTimer ? pTimer->GetCurrentMillisecond() : 0;
    for (auto& [dwVirtualID, pGroundItemInstance] : m_GroundItemInstanceMap)
    {
        // Items at rest keep their last pose and cost nothing more.
        if (pGroundItemInstance->bAnimEnded)
            continue;
        // False comes once the time is up, with the model already laid on its resting place.
        // Setting bAnimEnded then makes the landing sound play only once.
        if (!__StepDrop(*pGroundItemInstance, dwNow))
        {
            __PlayDropSound3D(pGroundItemInstance->eDropSoundType, pGroundItemInstance->v3EndPosition);
            pGroundItemInstance->bAnimEnded = true;
        }
        // Also runs in the step that lands the item, so the final pose is the one drawn from then
        // on.
        pGroundItemInstance->ThingInstance.Transform();
        pGroundItemInstance->ThingInstance.Deform();
    }
    // Comes last, so the models are tested where they now stand.
    Pick(c_rkPtMouse);
}

// Models go before labels: the first model hit in map order wins, and only when none is hit are
// the labels asked with the mouse position.
void CPythonItem::Pick(const POINT& c_rkPtMouse)
{
    m_dwPickedItemID = c_dwNoPick;
    float u = 0.0f, v = 0.0f, t = 0.0f;
    for (auto& [dwVirtualID, pGroundItemInstance] : m_GroundItemInstanceMap)
        if (pGroundItemInstance->ThingInstance.Intersect(&u, &v, &t))
        {
            m_dwPickedItemID = dwVirtualID;
            return;
        }
    if (CPythonTextTail* pTextTail = CPythonTextTail::InstancePtr())
        m_dwPickedItemID = DWORD(pTextTail->Pick(int(c_rkPtMouse.x), int(c_rkPtMouse.y)));
}

void CPythonItem::Render()
{
    // Nothing draws before the device exists.
    if (!CStateManager::InstancePtr())
        return;
    // Set once for all items before the first is drawn.
    CScreen::SetDiffuseTextureStageStates();
    for (auto& [dwVirtualID, pGroundItemInstance] : m_GroundItemInstanceMap)
    {
        pGroundItemInstance->ThingInstance.Render();
        pGroundItemInstance->ThingInstance.BlendRender();
    }
}

void CPythonItem::SetUseSoundFileName(DWORD eItemType, const std::string& c_rstFileName)
{
    // The kind comes from a script as any number, and a negative one arrives as a huge DWORD; this
    // keeps it out of the array.
    if (eItemType >= USESOUND_NUM)
        return;
    m_astUseSoundFileName[eItemType] = c_rstFileName;
}

void CPythonItem::SetDropSoundFileName(DWORD eItemType, const std::string& c_rstFileName)
{
    if (eItemType >= DROPSOUND_NUM)
        return;
    Tracenf("SetDropSoundFile %d : %s", int(eItemType), c_rstFileName.c_str());
    m_astDropSoundFileName[eItemType] = c_rstFileName;
}

const std::string& CPythonItem::GetDropSoundFileName(DWORD eItemType) const
{
    // Static, so the reference returned for an unknown kind stays valid.
    static const std::string s_empty;
    return eItemType < DROPSOUND_NUM ? m_astDropSoundFileName[eItemType] : s_empty;
}

void CPythonItem::PlayUseSound(DWORD dwItemID)
{
    const CItemData* pItemData = FindItemData(dwItemID);
    if (!pItemData)
        return;
    const DWORD eType = GetUseSoundType(*pItemData);
    // The silent kind leaves before the file names are indexed.
    if (eType == USESOUND_NONE)
        return;
    PlaySound2D(m_astUseSoundFileName[eType]);
}

// Plays without a position, unlike the landing sound of an item on the ground. There is no silent
// kind here, so the result indexes directly.
void CPythonItem::PlayDropSound(DWORD dwItemID)
{
    const CItemData* pItemData = FindItemData(dwItemID);
    if (!pItemData)
        return;
    PlaySound2D(m_astDropSoundFileName[GetDropSoundType(*pItemData)]);
}

void CPythonItem::PlayUsePotionSound()
{
    PlaySound2D(m_astUseSoundFileName[USESOUND_POTION]);
}

// Takes the position as stored, with y mirrored, as Update passes it.
void CPythonItem::__PlayDropSound3D(DWORD eItemType, const D3DXVECTOR3& c_rv3Position)
{
    CSoundManager* pSoundManager = CSoundManager::InstancePtr();
    if (eItemType >= DROPSOUND_NUM || !pSoundManager || m_astDropSoundFileName[eItemType].empty())
        return;
    pSoundManager->PlaySound3D(c_rv3Position.x, c_rv3Position.y, c_rv3Position.z,
                               m_astDropSoundFileName[eItemType].c_str(), 1);
}

// Appends to the text, so several sources can add their lines to one string.
void CPythonItem::GetInfo(std::string* pstInfo) const
{
    if (!pstInfo)
        return;
    char szInfo[64];
    std::snprintf(szInfo, sizeof(szInfo), "Item: Inst %d, Pool %d", int(m_GroundItemInstanceMap.size()),
                  int(m_GroundItemInstancePool.GetCapacity()));
    pstInfo->append(szInfo);
}
