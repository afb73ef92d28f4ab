#pragma once
// Every item kind the client knows, by item number (vnum): filled from the locale's item list ("item_list.txt":
// icon and model), item table ("item_proto": the records) and descriptions ("itemdesc.txt").
#include "actors/item/ItemData.h"
#include "foundation/base/Singleton.h"

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CItemManager : public CSingleton<CItemManager>
{
public:
    using TItemMap = std::map<DWORD, CItemData*>;
    using TItemRange = std::vector<CItemData*>;

    static constexpr DWORD c_dwFallbackIconVnum = 27995;

    CItemManager() = default;
    ~CItemManager() override;

    // Each reads the file through the pack manager; false when it cannot be read or (the table) is refused. A
    // failure keeps what was filed before it.
    bool LoadItemList(const char* c_szFileName);
    bool LoadItemTable(const char* c_szFileName);
    bool LoadItemDesc(const char* c_szFileName);
    // The same on bytes already read; the name is for the log.
    bool ReadItemList(const char* c_szFileName, std::span<const BYTE> data);
    bool ReadItemTable(const char* c_szFileName, std::span<const BYTE> data);
    bool ReadItemDesc(std::span<const BYTE> data);

    // Vnum 0 fails without a log; a vnum that is not filed is looked for in the ranged records.
    bool GetItemDataPointer(DWORD dwVnum, CItemData** ppItemData);
    // Keeps the previous selection when the vnum is not found.
    bool SelectItemData(DWORD dwVnum);
    CItemData* GetSelectedItemDataPointer() const { return m_pSelectedItemData; }

    // Every item goes back to the pool.
    void Destroy();
    // The filed item, or a new one filed under the vnum.
    CItemData* MakeItemData(DWORD dwVnum);

    const TItemMap& GetItemMap() const { return m_ItemMap; }
    const TItemRange& GetItemRange() const { return m_vec_ItemRange; }

    static DWORD GetItemNameHash(std::string_view name);
    // "\"text\"" -> "text"; a text that only begins with a quote loses that one.
    static std::string StripQuotes(std::string_view text);

private:
    bool __FindRanged(DWORD dwVnum, CItemData** ppItemData) const;
    static std::string __ChooseIconFileName(DWORD dwVnum, DWORD dwNameHash, const std::map<DWORD, DWORD>& c_rHashVnums);

    TItemMap m_ItemMap;
    TItemRange m_vec_ItemRange;
    CItemData* m_pSelectedItemData = nullptr;
};
