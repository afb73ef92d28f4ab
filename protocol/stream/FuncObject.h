#pragma once
// A member procedure bound to its object; calling an unset one does nothing.
template <typename T>
class CFuncObject
{
public:
    using TProc = void (T::*)();

    void Set(T* pObject, TProc pProc)
    {
        m_pObject = pObject;
        m_pProc = pProc;
    }
    void Clear() { Set(nullptr, nullptr); }
    bool IsSet() const { return m_pObject && m_pProc; }

    void Run() const
    {
        if (IsSet())
            (m_pObject->*m_pProc)();
    }

private:
    T* m_pObject = nullptr;
    TProc m_pProc = nullptr;
};
