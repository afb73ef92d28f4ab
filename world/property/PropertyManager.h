#pragma once
// Every property of the client, loaded once at start-up from the property pack or the "property" folder, looked up
// by CRC afterwards.
#include "foundation/base/Singleton.h"
#include "foundation/pack/VeskFileDict.h"
#include "foundation/pack/VeskPack.h"
#include "world/property/Property.h"

#include <map>
#include <memory>
#include <set>

class CPropertyManager : public CSingleton<CPropertyManager>
{
public:
    CPropertyManager();
    ~CPropertyManager() override;

    // Null: file mode, nothing read yet. A name: every property of that pack (its bytes come through the pack
    // manager); false, with a message box, when the pack cannot be opened.
    bool Initialize(const char* c_szPackName = nullptr);
    // Files the property under its CRC; a later file of the same CRC replaces the earlier.
    bool Register(const char* c_szFileName, CProperty** ppProperty = nullptr);
    bool LoadReservedCRC(const char* c_szFileName);
    bool Get(DWORD dwCRC, CProperty** ppProperty);

    bool IsFileMode() const { return m_isFileMode; }
    bool IsReservedCRC(DWORD dwCRC) const { return m_ReservedCRCSet.count(dwCRC) != 0; }
    size_t GetPropertyCount() const { return m_PropertyByCRCMap.size(); }
    size_t GetReservedCRCCount() const { return m_ReservedCRCSet.size(); }

private:
    bool m_isFileMode = true;
    std::map<DWORD, std::unique_ptr<CProperty>> m_PropertyByCRCMap;
    std::set<DWORD> m_ReservedCRCSet;
    CVeskFileDict m_fileDict; // before the pack: it unfiles itself when destroyed
    CVeskPack m_pack;
};
