/*
 * Counts references, runs OnConstruct when the count leaves zero and deletes the object on the
 * last Release, so it must come from new.
 */
#include "graphics/resource/ReferenceObject.h"

void CReferenceObject::AddReference()
{
    if (m_refCount == 0)
        OnConstruct();
    ++m_refCount;
}

void CReferenceObject::Release()
{
    if (m_refCount > 1)
    {
        --m_refCount;
        return;
    }
    m_refCount = 0;
    OnSelfDestruct();
}

void CReferenceObject::OnSelfDestruct()
{
    if (m_bDestructed)
        return;
    m_bDestructed = true;
    delete this;
}
