#include "foundation/crash/ModuleTable.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <link.h>

namespace
{
constexpr size_t kMaxRanges = 4096;
constexpr size_t kNamesSize = 64 * 1024;

struct SRange
{
    uintptr_t begin = 0;
    uintptr_t end = 0;
    const char* name = nullptr;
};

struct STable
{
    SRange ranges[kMaxRanges];
    size_t rangeCount = 0;
    char names[kNamesSize];
    size_t namesUsed = 0;
};

// Two tables: a new reading fills the one the handler does not read, then hands it over. A report holds the table
// it reads until it ends: two readings during one report would otherwise fill the table under it.
STable g_tables[2];
std::atomic<int> g_current{-1};
std::atomic<int> g_holds[2];

// The loader's counts of modules loaded and unloaded at the last reading.
struct SLoaderCounts
{
    unsigned long long adds = 0;
    unsigned long long subs = 0;
    bool operator==(const SLoaderCounts&) const = default;
};
SLoaderCounts g_readCounts;

int ReadCounts(dl_phdr_info* pInfo, size_t size, void* pvCounts)
{
    if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof(pInfo->dlpi_subs))
        *static_cast<SLoaderCounts*>(pvCounts) = {pInfo->dlpi_adds, pInfo->dlpi_subs};
    return 1; // the first module carries them
}

SLoaderCounts LoaderCounts()
{
    SLoaderCounts counts;
    dl_iterate_phdr(ReadCounts, &counts);
    return counts;
}

// A copy of the name in the table's store; null when the store is full.
const char* KeepName(STable& rTable, const char* c_szName)
{
    const size_t length = std::strlen(c_szName) + 1;
    if (length > kNamesSize - rTable.namesUsed)
        return nullptr;
    char* pName = rTable.names + rTable.namesUsed;
    std::memcpy(pName, c_szName, length);
    rTable.namesUsed += length;
    return pName;
}

int AddModule(dl_phdr_info* pInfo, size_t, void* pvTable)
{
    STable& rTable = *static_cast<STable*>(pvTable);
    const char* c_szName = nullptr;
    for (ElfW(Half) i = 0; i < pInfo->dlpi_phnum && rTable.rangeCount < kMaxRanges; ++i)
    {
        const ElfW(Phdr)& c_rHeader = pInfo->dlpi_phdr[i];
        if (c_rHeader.p_type != PT_LOAD || c_rHeader.p_memsz == 0)
            continue;
        if (!c_szName && !(c_szName = KeepName(rTable, pInfo->dlpi_name ? pInfo->dlpi_name : "")))
            return 1;
        const uintptr_t begin = pInfo->dlpi_addr + c_rHeader.p_vaddr;
        rTable.ranges[rTable.rangeCount++] = {begin, begin + c_rHeader.p_memsz, c_szName};
    }
    return 0;
}
} // namespace

namespace crash
{
void ReadLoadedModules()
{
    const int next = g_current.load() == 0 ? 1 : 0;
    // Its counts stay as they were, so the next call reads again.
    if (g_holds[next].load() > 0)
        return;
    STable& rTable = g_tables[next];
    rTable.rangeCount = 0;
    rTable.namesUsed = 0;
    g_readCounts = LoaderCounts();
    dl_iterate_phdr(AddModule, &rTable);
    g_current.store(next);
}

void ReadLoadedModulesIfChanged()
{
    if (g_current.load() < 0 || LoaderCounts() != g_readCounts)
        ReadLoadedModules();
}

// A reading that hands a table over between the look and the hold may be filling the table held: look again.
CHeldModuleTable::CHeldModuleTable()
{
    for (int current = g_current.load(); current >= 0; current = g_current.load())
    {
        g_holds[current].fetch_add(1);
        if (g_current.load() == current)
        {
            m_iTable = current;
            return;
        }
        g_holds[current].fetch_sub(1);
    }
}

CHeldModuleTable::~CHeldModuleTable()
{
    if (m_iTable >= 0)
        g_holds[m_iTable].fetch_sub(1);
}

const char* CHeldModuleTable::FindModuleName(uintptr_t address) const
{
    if (m_iTable < 0)
        return nullptr;
    const STable& c_rTable = g_tables[m_iTable];
    for (size_t i = 0; i < c_rTable.rangeCount; ++i)
        if (address >= c_rTable.ranges[i].begin && address < c_rTable.ranges[i].end)
            return c_rTable.ranges[i].name;
    return nullptr;
}
} // namespace crash
