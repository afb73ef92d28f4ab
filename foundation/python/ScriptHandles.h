#pragma once
// Handles of engine objects handed to the scripts. A handle is a positive 31-bit integer that names one object of
// one kind; a handle that was never issued, names another kind, or was released resolves to nothing, so a script
// that keeps a handle too long gets a failed call, never a dead object. Main thread only.
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>

namespace python
{
class CScriptHandleRegistry
{
public:
    // Slot index in the low bits, the slot's generation above; 0 is never a handle.
    static constexpr int c_iIndexBits = 20;
    static constexpr DWORD c_dwMaxSlots = (DWORD(1) << c_iIndexBits) - 1;

    // A new handle of the object; 0 (with a log line) when every slot is in use.
    static DWORD Register(void* pvObject, const void* c_pvKind);
    // The object, or null for 0, a handle never issued, one already released or one of another kind.
    static void* Resolve(DWORD dwHandle, const void* c_pvKind);
    // The handle resolves to nothing from now on; releasing an unknown handle does nothing.
    static void Release(DWORD dwHandle);
    static size_t GetLiveCount();
};

// One tag per kind of object, by type.
template <typename T>
const void* ScriptHandleKind()
{
    static const char s_cTag = 0;
    return &s_cTag;
}

template <typename T>
DWORD RegisterScriptHandle(T* pObject)
{
    return CScriptHandleRegistry::Register(pObject, ScriptHandleKind<T>());
}

template <typename T>
T* ResolveScriptHandle(DWORD dwHandle)
{
    return static_cast<T*>(CScriptHandleRegistry::Resolve(dwHandle, ScriptHandleKind<T>()));
}

inline void ReleaseScriptHandle(DWORD dwHandle)
{
    CScriptHandleRegistry::Release(dwHandle);
}
} // namespace python
