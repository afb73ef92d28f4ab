#pragma once
// The reference count of an object handed out through one of the Direct3D-style interfaces.
#include "platform/Types.h"

template <typename Interface>
class TRefCounted : public Interface
{
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

protected:
    ~TRefCounted() override = default;

private:
    ULONG m_refs = 1;
};
