#pragma once
// A non-owning reference to something callable: one indirect call and no allocation. It is only valid while the
// callable lives, so it is handed down a call and never stored.
#include <memory>
#include <type_traits>
#include <utility>

template <typename TSignature>
class TFunctionRef;

template <typename R, typename... Args>
class TFunctionRef<R(Args...)>
{
public:
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TFunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
        TFunctionRef(F&& rfn)
    noexcept // NOLINT(google-explicit-constructor): passed like a plain function
        : m_pvCallable(const_cast<void*>(static_cast<const void*>(std::addressof(rfn)))),
          m_pfnCall([](void* pvCallable, Args... args) -> R
                    { return (*static_cast<std::remove_reference_t<F>*>(pvCallable))(std::forward<Args>(args)...); })
    {
    }

    R operator()(Args... args) const { return m_pfnCall(m_pvCallable, std::forward<Args>(args)...); }

private:
    void* m_pvCallable;
    R (*m_pfnCall)(void*, Args...);
};
