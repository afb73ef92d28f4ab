#pragma once
// One object per class, created by its owner and reached by everyone else through the class.
#include <cassert>

namespace detail
{
// Holds the base part: the derived object is still being built when the base registers it, so the downcast waits
// until someone asks for the instance.
// A second instance (only a test or benchmark makes one, for a while) takes the place until it goes; then the one
// it covered is back, whatever order the instances go in.
template <typename Base, typename T>
class SingletonSlot
{
protected:
    SingletonSlot() : m_pBelow(ms_slot)
    {
        assert(!ms_slot && "a second instance of a singleton");
        if (m_pBelow)
            m_pBelow->m_pAbove = this;
        ms_slot = this;
    }
    ~SingletonSlot()
    {
        if (m_pBelow)
            m_pBelow->m_pAbove = m_pAbove;
        if (m_pAbove)
            m_pAbove->m_pBelow = m_pBelow;
        else
            ms_slot = m_pBelow;
    }
    SingletonSlot(const SingletonSlot&) = delete;
    SingletonSlot& operator=(const SingletonSlot&) = delete;

    static T* Get() { return ms_slot ? static_cast<T*>(static_cast<Base*>(ms_slot)) : nullptr; }

private:
    SingletonSlot* m_pBelow;
    SingletonSlot* m_pAbove = nullptr;
    static inline SingletonSlot* ms_slot = nullptr;
};
} // namespace detail

template <typename T>
class CSingleton : private detail::SingletonSlot<CSingleton<T>, T>
{
    using Slot = detail::SingletonSlot<CSingleton<T>, T>;
    friend Slot;

public:
    CSingleton() = default;
    virtual ~CSingleton() = default;
    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;

    static T& Instance()
    {
        assert(Slot::Get());
        return *Slot::Get();
    }
    static T* InstancePtr() { return Slot::Get(); }
};

// The same for an interface that a higher floor implements and a lower floor calls.
template <typename I>
class TAbstractSingleton : private detail::SingletonSlot<TAbstractSingleton<I>, I>
{
    using Slot = detail::SingletonSlot<TAbstractSingleton<I>, I>;
    friend Slot;

public:
    TAbstractSingleton() = default;
    virtual ~TAbstractSingleton() = default;
    TAbstractSingleton(const TAbstractSingleton&) = delete;
    TAbstractSingleton& operator=(const TAbstractSingleton&) = delete;

    static I& GetSingleton()
    {
        assert(Slot::Get());
        return *Slot::Get();
    }
    static I* InstancePtr() { return Slot::Get(); }
};
