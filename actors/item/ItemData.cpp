/*
 * Holds one item's table row with its file names and the models and icon loaded from them. Objects
 * come from a shared pool and are cleared on their way back. Models are loaded together once the
 * names are set, while the icon waits until it is first asked for. The indexed getters check their
 * range and report a bad index through their result.
 */
#include "actors/item/ItemData.h"

#include "foundation/base/Pool.h"
#include "foundation/log/Debug.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/resource/TypedResource.h"
#include "models/thing/GraphicThing.h"

#include <utility>

namespace
{
// Built on first use, so it is ready even for a caller that runs during static initialisation.
CDynamicPool<CItemData>& Pool()
{
    static CDynamicPool<CItemData> s_pool;
    return s_pool;
}

// Sub-types of use items that have a name of their own.
constexpr std::pair<BYTE, const char*> c_aUseTypeNames[] = {
    {2, "USE_TUNING"},
    {14, "USE_DETACHMENT"},
    {17, "USE_CLEAN_SOCKET"},
    {18, "USE_CHANGE_ATTRIBUTE"},
    {19, "USE_ADD_ATTRIBUTE"},
    {20, "USE_ADD_ACCESSORY_SOCKET"},
    {21, "USE_PUT_INTO_ACCESSORY_SOCKET"},
    {22, "USE_ADD_ATTRIBUTE2"},
    {29, "USE_PUT_INTO_BELT_SOCKET"},
    {30, "USE_PUT_INTO_RING_SOCKET"},
};
} // namespace

CItemData* CItemData::New()
{
    return Pool().Alloc();
}

void CItemData::Delete(CItemData* pItemData)
{
    if (!pItemData)
        return;
    pItemData->Clear();
    Pool().Free(pItemData);
}

void CItemData::DestroyPool()
{
    Pool().Destroy();
}

size_t CItemData::GetPoolCapacity()
{
    return Pool().GetCapacity();
}

void CItemData::Clear()
{
    m_strSummary.clear();
    m_strModelFileName.clear();
    m_strSubModelFileName.clear();
    m_strDropModelFileName.clear();
    m_strIconFileName.clear();
    m_strLODModelFileNameVector.clear();

    m_pModelThing = nullptr;
    m_pSubModelThing = nullptr;
    m_pDropModelThing = nullptr;
    m_pIconImage = nullptr;
    m_pLODModelThingVector.clear();
    m_AttachingDataVector.clear();

    m_ItemTable = TItemTable{};
}

// Fills in an item from bare file names. A null or empty model name leaves the item without a
// model of its own but still gives it the default one for lying on the ground. The names must be
// in place before the load at the end.
void CItemData::SetDefaultItemData(const char* c_szIconFileName, const char* c_szModelFileName)
{
    if (c_szModelFileName && *c_szModelFileName)
    {
        m_strModelFileName = c_szModelFileName;
        m_strDropModelFileName = c_szModelFileName;
    }
    else
    {
        m_strModelFileName.clear();
        m_strDropModelFileName = c_szDefaultDropModelFileName;
    }
    m_strIconFileName = c_szIconFileName ? c_szIconFileName : "";

    m_strSubModelFileName.clear();
    m_strDescription.clear();
    m_strSummary.clear();
    // Only the sockets of the table are reset; type, limits, applies and values stay as they were.
    for (LONG& rlSocket : m_ItemTable.alSockets)
        rlSocket = 0;

    __LoadFiles();
}

// Has to run again after a file name changes, or the old models stay. The detail models are
// rebuilt in the order of their names, so both vectors share an index. The icon is left to
// GetIconImage.
void CItemData::__LoadFiles()
{
    m_pModelThing = GetTypedResource<CGraphicThing>(m_strModelFileName);
    m_pSubModelThing = GetTypedResource<CGraphicThing>(m_strSubModelFileName);
    m_pDropModelThing = GetTypedResource<CGraphicThing>(m_strDropModelFileName);
    m_pLODModelThingVector.clear();
    for (const std::string& c_rstrFileName : m_strLODModelFileNameVector)
        m_pLODModelThingVector.push_back(GetTypedResource<CGraphicThing>(c_rstrFileName));
}

void CItemData::SetItemTableData(const TItemTable* pItemTable)
{
    // The row is copied, so the caller's table need not outlive this call; null leaves the current
    // row in place.
    if (pItemTable)
        m_ItemTable = *pItemTable;
}

bool CItemData::GetLimit(UINT uIndex, SItemLimit* pItemLimit) const
{
    // The index is unsigned, so a negative number passed in becomes a huge one and this one check
    // catches it. The output is untouched on failure.
    if (uIndex >= ITEM_LIMIT_MAX_NUM)
        return false;
    *pItemLimit = m_ItemTable.aLimits[uIndex];
    return true;
}

bool CItemData::GetApply(UINT uIndex, SItemApply* pItemApply) const
{
    if (uIndex >= ITEM_APPLY_MAX_NUM)
        return false;
    *pItemApply = m_ItemTable.aApplies[uIndex];
    return true;
}

LONG CItemData::GetValue(UINT uIndex) const
{
    return uIndex < ITEM_VALUES_MAX_NUM ? m_ItemTable.alValues[uIndex] : 0;
}

LONG CItemData::GetSocket(UINT uIndex) const
{
    // Out of range gives -1 rather than 0, because 0 is what a reset socket holds.
    return uIndex < ITEM_SOCKET_MAX_NUM ? m_ItemTable.alSockets[uIndex] : -1;
}

bool CItemData::IsEquipment() const
{
    return m_ItemTable.bType == ITEM_TYPE_WEAPON || m_ItemTable.bType == ITEM_TYPE_ARMOR;
}

const char* CItemData::GetUseTypeString() const
{
    // The type is tested first because the names apply to use items alone: sub-type 18 gives
    // USE_CHANGE_ATTRIBUTE there but NOT_USE_TYPE on a weapon. A use item of sub-type 3 is not in
    // the table and gets USE_UNKNOWN_TYPE, so the result is never null.
    if (m_ItemTable.bType != ITEM_TYPE_USE)
        return "NOT_USE_TYPE";
    for (const auto& [bSubType, c_szName] : c_aUseTypeNames)
        if (bSubType == m_ItemTable.bSubType)
            return c_szName;
    return "USE_UNKNOWN_TYPE";
}

CGraphicImage* CItemData::GetIconImage()
{
    // Loaded once and then kept. While the file is missing the pointer stays null, so each further
    // call tries again and logs again.
    if (!m_pIconImage && !m_strIconFileName.empty())
        __SetIconImage(m_strIconFileName.c_str());
    return m_pIconImage;
}

void CItemData::__SetIconImage(const char* c_szFileName)
{
    if (!ResourceCreateFileExists(c_szFileName))
    {
        // " 파일이 없습니다." ("file does not exist") in code page 949.
        TraceError("%s \xC6\xC4\xC0\xCF\xC0\xCC \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9.CItemData::__SetIconImage",
                   c_szFileName);
        m_pIconImage = nullptr;
        return;
    }
    if (!m_pIconImage)
        m_pIconImage = GetTypedResource<CGraphicImage>(c_szFileName);
}

bool CItemData::GetLODModelThingPointer(DWORD dwIndex, CGraphicThing** ppModelThing) const
{
    // The limit is the number of models loaded, not of names set, so nothing is found before
    // __LoadFiles has run.
    if (dwIndex >= m_pLODModelThingVector.size())
        return false;
    *ppModelThing = m_pLODModelThingVector[dwIndex];
    return true;
}

bool CItemData::GetAttachingDataPointer(DWORD dwIndex, const NRaceData::TAttachingData** c_ppAttachingData) const
{
    // Hands out the stored pointer, not a copy of the data; the output keeps its old value when
    // the index is out of range.
    if (dwIndex >= m_AttachingDataVector.size())
        return false;
    *c_ppAttachingData = m_AttachingDataVector[dwIndex];
    return true;
}
