// Shared immutable values whose identity matters: a `Ref<T>` is held, never changed, and
// `same(a, b)` answers "is this the same object" where a value has no equality of its own.
#pragma once

#include <memory>
#include <utility>

namespace tirven {

template<class T>
using Ref = std::shared_ptr<const T>;

/** Builds a shared immutable value; aggregates take their fields in order. */
template<class T, class... Args>
[[nodiscard]] Ref<T> makeRef(Args &&...args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}

/** Pointer identity: the same object, or both none. */
template<class A, class B>
[[nodiscard]] bool same(const std::shared_ptr<A> &a, const std::shared_ptr<B> &b) noexcept
{
    return a.get() == b.get();
}

} // namespace tirven
