#pragma once
// A callable passed down for the length of one call, without a copy: unlike
// std::function it takes no memory (std::function keeps a larger capture in a
// block of the program's operator new, which the library's handlers never see).
// It refers to the callable it was made from, so it is a parameter, never kept.

#include <memory>
#include <type_traits>
#include <utility>

namespace vuvuvu {

template <typename Signature>
class FbxFunctionRef;

template <typename Result, typename... Args>
class FbxFunctionRef<Result(Args...)> {
public:
    template <typename Callable,
              typename = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<Callable>, FbxFunctionRef> &&
                                          std::is_invocable_r_v<Result, Callable&, Args...>>>
    FbxFunctionRef(Callable&& callable) noexcept  // NOLINT: made from any callable, as std::function is
        : mCallable(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          mCall([](void* object, Args... args) -> Result {
              return (*static_cast<std::remove_reference_t<Callable>*>(object))(std::forward<Args>(args)...);
          }) {}

    Result operator()(Args... args) const { return mCall(mCallable, std::forward<Args>(args)...); }

private:
    void* mCallable;
    Result (*mCall)(void*, Args...);
};

}  // namespace vuvuvu
