#pragma once
// The pool of an element data class: New takes a freed object or makes one, Delete clears it and frees it,
// DestroySystem deletes every object the pool ever made (shut-down).
#include "foundation/base/Pool.h"

template <typename T>
class TElementDataPool
{
public:
    static T* New() { return ms_kPool.Alloc(); }
    static void Delete(T* pData)
    {
        if (!pData)
            return;
        pData->Clear();
        ms_kPool.Free(pData);
    }
    static void DestroySystem() { ms_kPool.Destroy(); }
    static size_t GetCapacity() { return ms_kPool.GetCapacity(); }
    static size_t GetFreeCount() { return ms_kPool.GetFreeCount(); }

private:
    static inline CDynamicPool<T> ms_kPool;
};
