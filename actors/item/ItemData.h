#pragma once
// Everything the client knows about one item kind: its table record, its texts, the file names of its icon and
// models and the resources made from them. The item manager owns the objects (from a pool); everyone else reads.
#include "actors/item/ItemTable.h"

#include <string>
#include <vector>

class CGraphicImage;
class CGraphicThing;

namespace NRaceData
{
struct SAttachingData;
using TAttachingData = SAttachingData;
} // namespace NRaceData

class CItemData
{
public:
    using SItemLimit = ::SItemLimit;
    using SItemApply = ::SItemApply;
    using TItemTable = ::SItemTable;

    // Items without a model of their own lie on the ground as this bag.
    static constexpr const char* c_szDefaultDropModelFileName = "d:/quor work/item/etc/item_bag.gr2";

    CItemData() = default;
    virtual ~CItemData() = default;
    CItemData(const CItemData&) = delete;
    CItemData& operator=(const CItemData&) = delete;

    static CItemData* New();
    static void Delete(CItemData* pItemData);
    // Shut-down only: every item the pool made is deleted.
    static void DestroyPool();
    static size_t GetPoolCapacity();

    // Everything but the description goes; the record becomes zero.
    void Clear();
    // Icon and model (null or empty: none); the texts and the record's sockets are emptied, the models fetched.
    void SetDefaultItemData(const char* c_szIconFileName, const char* c_szModelFileName = nullptr);
    void SetItemTableData(const TItemTable* pItemTable);
    void SetDescription(const char* c_szDescription) { m_strDescription = c_szDescription; }
    void SetSummary(const char* c_szSummary) { m_strSummary = c_szSummary; }

    const TItemTable* GetTable() const { return &m_ItemTable; }
    DWORD GetIndex() const { return m_ItemTable.dwVnum; }
    const char* GetName() const { return m_ItemTable.szLocaleName; }
    BYTE GetType() const { return m_ItemTable.bType; }
    BYTE GetSubType() const { return m_ItemTable.bSubType; }
    UINT GetWeaponType() const { return m_ItemTable.bSubType; }
    BYTE GetSize() const { return m_ItemTable.bSize; }
    bool IsAntiFlag(DWORD dwFlag) const { return (m_ItemTable.dwAntiFlags & dwFlag) != 0; }
    bool IsFlag(DWORD dwFlag) const { return (m_ItemTable.dwFlags & dwFlag) != 0; }
    bool IsWearableFlag(DWORD dwFlag) const { return (m_ItemTable.dwWearFlags & dwFlag) != 0; }
    DWORD GetWearFlags() const { return m_ItemTable.dwWearFlags; }
    DWORD GetIBuyItemPrice() const { return m_ItemTable.dwIBuyItemPrice; }
    DWORD GetISellItemPrice() const { return m_ItemTable.dwISellItemPrice; }
    bool GetLimit(UINT uIndex, SItemLimit* pItemLimit) const;
    bool GetApply(UINT uIndex, SItemApply* pItemApply) const;
    LONG GetValue(UINT uIndex) const;
    LONG GetSocket(UINT uIndex) const;
    bool HasRefinedItem() const { return m_ItemTable.dwRefinedVnum != 0; }
    UINT GetRefine() const { return m_ItemTable.dwVnum % 10; }
    BYTE GetExtraRefineLevel() const { return m_ItemTable.bExtraRefineLevel; }
    UINT GetSpecularPower() const { return m_ItemTable.bSpecular; }
    float GetSpecularPowerf() const { return float(m_ItemTable.bSpecular) / 100.0f; }
    bool IsEquipment() const;
    const char* GetUseTypeString() const;

    const char* GetDescription() const { return m_strDescription.c_str(); }
    const char* GetSummary() const { return m_strSummary.c_str(); }
    const std::string& GetIconFileName() const { return m_strIconFileName; }
    const std::string& GetModelFileName() const { return m_strModelFileName; }
    const std::string& GetDropModelFileName() const { return m_strDropModelFileName; }

    // Fetched on the first request; a missing file is looked up (and logged) again on every request.
    CGraphicImage* GetIconImage();
    CGraphicThing* GetModelThing() const { return m_pDropModelThing; }
    CGraphicThing* GetEquipModelThing() const { return m_pModelThing; }
    CGraphicThing* GetSubModelThing() const { return m_pSubModelThing ? m_pSubModelThing : m_pModelThing; }
    DWORD GetLODModelThingCount() const { return DWORD(m_pLODModelThingVector.size()); }
    bool GetLODModelThingPointer(DWORD dwIndex, CGraphicThing** ppModelThing) const;
    DWORD GetAttachingDataCount() const { return DWORD(m_AttachingDataVector.size()); }
    bool GetAttachingDataPointer(DWORD dwIndex, const NRaceData::TAttachingData** c_ppAttachingData) const;
    // Nothing in the item files fills these; the records stay their owner's.
    void AppendAttachingData(const NRaceData::TAttachingData* c_pData) { m_AttachingDataVector.push_back(c_pData); }

private:
    void __LoadFiles();
    void __SetIconImage(const char* c_szFileName);

    std::string m_strModelFileName;
    std::string m_strSubModelFileName;
    std::string m_strDropModelFileName;
    std::string m_strIconFileName;
    std::string m_strDescription;
    std::string m_strSummary;
    std::vector<std::string> m_strLODModelFileNameVector;

    // Resources stay the resource manager's.
    CGraphicThing* m_pModelThing = nullptr;
    CGraphicThing* m_pSubModelThing = nullptr;
    CGraphicThing* m_pDropModelThing = nullptr;
    CGraphicImage* m_pIconImage = nullptr;
    std::vector<CGraphicThing*> m_pLODModelThingVector;
    std::vector<const NRaceData::TAttachingData*> m_AttachingDataVector;

    TItemTable m_ItemTable;
};
