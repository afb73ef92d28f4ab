#include "foundation/python/PythonObjectRef.h"

namespace
{
// A plain pointer, so holders with static lifetime may outlive any container.
CPythonObjectRef* s_pHead = nullptr;
} // namespace

CPythonObjectRef::CPythonObjectRef()
{
    m_pNext = s_pHead;
    if (s_pHead)
        s_pHead->m_pPrev = this;
    s_pHead = this;
}

CPythonObjectRef::~CPythonObjectRef()
{
    Clear();
    if (m_pPrev)
        m_pPrev->m_pNext = m_pNext;
    else
        s_pHead = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrev = m_pPrev;
}

void CPythonObjectRef::Set(PyObject* poObject)
{
    Py_XINCREF(poObject);
    PyObject* poOld = m_poObject;
    m_poObject = poObject;
    Py_XDECREF(poOld);
}

void CPythonObjectRef::Clear()
{
    PyObject* poOld = m_poObject;
    m_poObject = nullptr;
    Py_XDECREF(poOld);
}

void CPythonObjectRef::ClearAll()
{
    // A release may run script code that adds or removes holders, so walk again from the head each time.
    for (CPythonObjectRef* p = s_pHead; p;)
    {
        if (!p->m_poObject)
        {
            p = p->m_pNext;
            continue;
        }
        p->Clear();
        p = s_pHead;
    }
}
