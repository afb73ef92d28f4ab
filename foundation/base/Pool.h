#pragma once
// Object pools: one per pooled class, reusing freed objects instead of returning them to the heap.
#include "platform/Types.h"

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace detail
{
// Owns every slot it ever made; Take hands out the most recently given back one, or a new one.
template <typename Slot>
class CFreeListPool
{
public:
    CFreeListPool() = default;
    CFreeListPool(const CFreeListPool&) = delete;
    CFreeListPool& operator=(const CFreeListPool&) = delete;

    void Create(UINT uReserve)
    {
        m_kVct_pkData.reserve(uReserve);
        m_kVct_pkFree.reserve(uReserve);
    }

    // Puts every slot back on the free list.
    void FreeAll()
    {
        m_kVct_pkFree.clear();
        for (auto& pkData : m_kVct_pkData)
            m_kVct_pkFree.push_back(pkData.get());
    }

    // Deletes every slot the pool ever made; pointers handed out before are dangling afterwards.
    void Destroy()
    {
        m_kVct_pkFree.clear();
        m_kVct_pkData.clear();
    }
    void Clear() { Destroy(); }

    size_t GetCapacity() const { return m_kVct_pkData.size(); }
    size_t GetFreeCount() const { return m_kVct_pkFree.size(); }

protected:
    ~CFreeListPool() = default;

    Slot* Take()
    {
        if (!m_kVct_pkFree.empty())
        {
            Slot* pkData = m_kVct_pkFree.back();
            m_kVct_pkFree.pop_back();
            return pkData;
        }
        m_kVct_pkData.push_back(std::make_unique<Slot>());
        return m_kVct_pkData.back().get();
    }

    void Give(Slot* pkData)
    {
        if (pkData)
            m_kVct_pkFree.push_back(pkData);
    }

private:
    std::vector<std::unique_ptr<Slot>> m_kVct_pkData;
    std::vector<Slot*> m_kVct_pkFree;
};
} // namespace detail

// Owns every object it ever constructed. Free does not reset the object: its owner clears it first.
template <typename T>
class CDynamicPool : public detail::CFreeListPool<T>
{
public:
    T* Alloc() { return this->Take(); }
    void Free(T* pkData) { this->Give(pkData); }
};

namespace detail
{
template <typename T>
struct SPoolBlock
{
    alignas(T) std::byte bytes[sizeof(T)];
};
} // namespace detail

// The same over raw blocks of sizeof(T): Alloc and Free deal in memory, New and Delete construct and destroy in it.
// Destroy releases the blocks without destroying objects still living in them.
template <typename T>
class CDynamicPoolEx : public detail::CFreeListPool<detail::SPoolBlock<T>>
{
    using SBlock = detail::SPoolBlock<T>;

public:
    void* Alloc() { return this->Take()->bytes; }
    void Free(void* pvBlock) { this->Give(static_cast<SBlock*>(pvBlock)); }

    template <typename... Args>
    T* New(Args&&... args)
    {
        return ::new (Alloc()) T(std::forward<Args>(args)...);
    }

    void Delete(T* pkData)
    {
        if (!pkData)
            return;
        pkData->~T();
        Free(pkData);
    }
};

// Gives a class new and delete through a pool of its own. Blocks go back to the pool, not to the heap; the pool
// releases them at exit (or through DestroySystem, once no object is left), so no object may outlive it. A
// further-derived class of another size falls back to the heap.
template <typename T>
class CPooledObject
{
public:
    static void* operator new(size_t uSize)
    {
        if (uSize != sizeof(T))
            return ::operator new(uSize);
        return ms_kPool.Alloc();
    }
    static void operator delete(void* pvBlock, size_t uSize)
    {
        if (uSize != sizeof(T))
            ::operator delete(pvBlock);
        else
            ms_kPool.Free(pvBlock);
    }

    static void CreateSystem(UINT uReserve) { ms_kPool.Create(uReserve); }
    static void DestroySystem() { ms_kPool.Destroy(); }
    static size_t GetPoolCapacity() { return ms_kPool.GetCapacity(); }

protected:
    CPooledObject() = default;
    ~CPooledObject() = default;

private:
    static inline CDynamicPoolEx<T> ms_kPool;
};
