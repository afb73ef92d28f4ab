#pragma once
// The pool of an instance class: New takes a freed instance or makes one, Delete empties it (Destroy) and frees it,
// DestroySystem deletes every instance the pool ever made (shut-down).
#include "foundation/base/Pool.h"

template <typename T>
class TInstancePool
{
public:
    static T* New() { return ms_kPool.Alloc(); }
    static void Delete(T* pInstance)
    {
        if (!pInstance)
            return;
        pInstance->Destroy();
        ms_kPool.Free(pInstance);
    }
    static void CreateSystem(UINT uCapacity) { ms_kPool.Create(uCapacity); }
    static void DestroySystem() { ms_kPool.Destroy(); }
    // How many instances the pool has ever made.
    static size_t GetPoolCapacity() { return ms_kPool.GetCapacity(); }
    static size_t GetPoolFreeCount() { return ms_kPool.GetFreeCount(); }

private:
    static inline CDynamicPool<T> ms_kPool;
};
