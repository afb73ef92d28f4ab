#include "world/property/PropertyManager.h"

#include "foundation/base/Utils.h"
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"
#include "world/base/Numbers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr const char* c_szReserveName = "property/reserve";

bool IsReserveName(const char* c_szName)
{
    return strcasecmp(c_szName, c_szReserveName) == 0;
}

bool FetchFile(CMappedFile& rFile, const char* c_szFileName, const void** ppvData)
{
    return c_szFileName && CVeskPackManager::InstancePtr() &&
           CVeskPackManager::Instance().Get(rFile, c_szFileName, ppvData);
}
} // namespace

CPropertyManager::CPropertyManager() = default;

CPropertyManager::~CPropertyManager()
{
    m_PropertyByCRCMap.clear();
    m_ReservedCRCSet.clear();
    m_pack.Destroy();
}

bool CPropertyManager::Initialize(const char* c_szPackName)
{
    if (!c_szPackName)
    {
        m_isFileMode = true;
        return true;
    }

    // The pack lies where the pack manager finds its own packs: under its data root.
    std::string strPackPath = c_szPackName;
    if (CVeskPackManager::InstancePtr() && !CVeskPackManager::Instance().MakeDiskPath(c_szPackName, &strPackPath))
        strPackPath.clear();
    if (strPackPath.empty() || !m_pack.Create(m_fileDict, strPackPath.c_str(), "", true, nullptr))
    {
        LogBoxf("Cannot open property pack file (filename %s)", c_szPackName);
        return false;
    }
    m_isFileMode = false;

    // The index map has no order of its own; its entries live in one array in the index file's order.
    std::vector<const SPackIndexEntry*> entries;
    entries.reserve(m_pack.GetIndexMap().size());
    for (const auto& [dwCRC, pEntry] : m_pack.GetIndexMap())
        entries.push_back(pEntry);
    std::sort(entries.begin(), entries.end(), std::less<const SPackIndexEntry*>());

    for (const SPackIndexEntry* c_pEntry : entries)
    {
        if (IsReserveName(c_pEntry->filename))
            LoadReservedCRC(c_pEntry->filename);
        else
            Register(c_pEntry->filename);
    }
    return true;
}

bool CPropertyManager::Register(const char* c_szFileName, CProperty** ppProperty)
{
    CMappedFile file;
    const void* c_pvData = nullptr;
    if (!FetchFile(file, c_szFileName, &c_pvData))
        return false;

    auto pProperty = std::make_unique<CProperty>(c_szFileName);
    if (!pProperty->ReadFromMemory(c_pvData, long(file.Size()), c_szFileName))
        return false;

    CProperty* pNew = pProperty.get();
    auto [it, inserted] = m_PropertyByCRCMap.try_emplace(pNew->GetCRC());
    if (!inserted)
        Tracef("Property already registered, replace %s to %s\n", it->second->GetFileName(), c_szFileName);
    it->second = std::move(pProperty);

    if (ppProperty)
        *ppProperty = pNew;
    return true;
}

bool CPropertyManager::LoadReservedCRC(const char* c_szFileName)
{
    CMappedFile file;
    const void* c_pvData = nullptr;
    if (!FetchFile(file, c_szFileName, &c_pvData))
        return false;

    CMemoryTextFileLoader textFileLoader;
    textFileLoader.Bind(file.Size(), c_pvData);
    for (DWORD i = 0; i < textFileLoader.GetLineCount(); ++i)
    {
        const std::string& c_rstrLine = textFileLoader.GetLineString(i);
        if (!c_rstrLine.empty())
            m_ReservedCRCSet.insert(ParseLow32(c_rstrLine));
    }
    return true;
}

bool CPropertyManager::Get(DWORD dwCRC, CProperty** ppProperty)
{
    const auto it = m_PropertyByCRCMap.find(dwCRC);
    if (it == m_PropertyByCRCMap.end())
        return false;
    *ppProperty = it->second.get();
    return true;
}
