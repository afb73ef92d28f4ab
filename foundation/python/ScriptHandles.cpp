/*
 * Keeps a table of slots, each pairing an engine object with its kind and a generation, and hands
 * scripts integers that name a slot at one generation. Register fills a slot, Resolve reads it and
 * Release empties it; the last two go through FindSlot, which rejects a handle whose generation
 * has passed. All state sits in one registry with no locking. The registry does not own the
 * objects, so Release has to be called before an object dies.
 */
#include "foundation/python/ScriptHandles.h"

#include "foundation/log/Debug.h"

#include <deque>
#include <vector>

namespace
{
constexpr DWORD c_dwIndexMask = python::CScriptHandleRegistry::c_dwMaxSlots;
constexpr DWORD c_dwGenerationMask = 0x7FFu; // 31 bits in all: handles stay positive script integers
// Freed slots wait in line this long before reuse, so a stale handle meets the same slot again only after many
// thousands of releases.
constexpr size_t c_uReuseDelay = 1024;

struct SSlot
{
    void* pvObject = nullptr;
    const void* c_pvKind = nullptr;
    // Starting at 1 makes the first handle of slot 0 equal 0x100001.
    DWORD dwGeneration = 1;
};

struct SRegistry
{
    std::vector<SSlot> kVec_kSlot;
    // Indices of emptied slots, oldest release first.
    std::deque<DWORD> kDeq_dwFree;
    size_t uLive = 0;
};

SRegistry& Registry()
{
    static SRegistry s_kRegistry;
    return s_kRegistry;
}

DWORD MakeHandle(DWORD dwIndex, DWORD dwGeneration)
{
    // The index is stored plus one, so a handle is nonzero even when the generation has wrapped to
    // 0. Index 4 at generation 2 gives 0x200005.
    return (dwGeneration << python::CScriptHandleRegistry::c_iIndexBits) | (dwIndex + 1);
}

SSlot* FindSlot(DWORD dwHandle)
{
    SRegistry& rkRegistry = Registry();
    const DWORD dwIndexPlusOne = dwHandle & c_dwIndexMask;
    if (dwIndexPlusOne == 0 || dwIndexPlusOne > rkRegistry.kVec_kSlot.size())
        return nullptr;
    SSlot& rkSlot = rkRegistry.kVec_kSlot[dwIndexPlusOne - 1];
    const DWORD dwGeneration = dwHandle >> python::CScriptHandleRegistry::c_iIndexBits;
    if (!rkSlot.pvObject || rkSlot.dwGeneration != dwGeneration)
        return nullptr;
    return &rkSlot;
}
} // namespace

namespace python
{
DWORD CScriptHandleRegistry::Register(void* pvObject, const void* c_pvKind)
{
    if (!pvObject)
        return 0;
    SRegistry& rkRegistry = Registry();
    DWORD dwIndex = 0;
    // A freed slot is reused once more than 1024 wait, or earlier when the table can't grow. Until
    // then the table grows, even with free slots at hand.
    if (rkRegistry.kDeq_dwFree.size() > c_uReuseDelay ||
        (rkRegistry.kVec_kSlot.size() >= c_dwMaxSlots && !rkRegistry.kDeq_dwFree.empty()))
    {
        dwIndex = rkRegistry.kDeq_dwFree.front();
        rkRegistry.kDeq_dwFree.pop_front();
    }
    else if (rkRegistry.kVec_kSlot.size() < c_dwMaxSlots)
    {
        dwIndex = DWORD(rkRegistry.kVec_kSlot.size());
        rkRegistry.kVec_kSlot.emplace_back();
    }
    else
    {
        TraceError("CScriptHandleRegistry::Register: all %u handles are in use", c_dwMaxSlots);
        return 0;
    }
    SSlot& rkSlot = rkRegistry.kVec_kSlot[dwIndex];
    rkSlot.pvObject = pvObject;
    rkSlot.c_pvKind = c_pvKind;
    ++rkRegistry.uLive;
    return MakeHandle(dwIndex, rkSlot.dwGeneration);
}

void* CScriptHandleRegistry::Resolve(DWORD dwHandle, const void* c_pvKind)
{
    SSlot* pkSlot = FindSlot(dwHandle);
    if (!pkSlot || pkSlot->c_pvKind != c_pvKind)
        return nullptr;
    return pkSlot->pvObject;
}

void CScriptHandleRegistry::Release(DWORD dwHandle)
{
    SSlot* pkSlot = FindSlot(dwHandle);
    if (!pkSlot)
        return;
    SRegistry& rkRegistry = Registry();
    pkSlot->pvObject = nullptr;
    pkSlot->c_pvKind = nullptr;
    // Old handles stop matching here. The generation wraps from 2047 to 0, so a slot repeats a
    // handle value after 2048 releases.
    pkSlot->dwGeneration = (pkSlot->dwGeneration + 1) & c_dwGenerationMask;
    rkRegistry.kDeq_dwFree.push_back((dwHandle & c_dwIndexMask) - 1);
    --rkRegistry.uLive;
}

size_t CScriptHandleRegistry::GetLiveCount()
{
    return Registry().uLive;
}
} // namespace python
