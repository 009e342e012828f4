#pragma once

// Every library operation runs its body through here: a call from any thread
// but the one that opened the library is refused (code 11) without running
// the body, and whatever the body throws becomes one refusal, written once to
// the fault record. No exception leaves.

#include "library/Refusal.h"
#include "platform/Thread.h"

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tarn::library::detail {

// The refusal of a call from a thread that does not own the library.
Refusal wrongThreadRefusal(std::string_view what);

// The refusal (busy) of a call made while a pack being taken in holds the
// library's write transaction open between its pieces.
Refusal importOpenRefusal(std::string_view what);

// The refusal for the exception being handled, written to the fault record.
// Never throws.
Refusal recordCurrentException(std::string_view what, const FaultSink& sink) noexcept;

// Writes a refusal to the fault record, ignoring a sink that fails.
void recordRefusal(const FaultSink& sink, const Refusal& refusal) noexcept;

template <class T>
using ValueOf = std::conditional_t<std::is_void_v<T>, Done, T>;

// With `importOpen`, the body is refused without running: it would write
// or read inside the import's transaction.
template <class Body>
auto runOnOwner(std::uint32_t ownerThread, bool importOpen, const FaultSink& sink, std::string_view what,
                Body&& body) -> Result<ValueOf<std::invoke_result_t<Body&>>>
{
    using T = std::invoke_result_t<Body&>;
    using R = Result<ValueOf<T>>;
    if (korvex::platform::currentThreadId() != ownerThread || importOpen) {
        Refusal refusal = importOpen && korvex::platform::currentThreadId() == ownerThread
                              ? importOpenRefusal(what)
                              : wrongThreadRefusal(what);
        recordRefusal(sink, refusal);
        return R(std::move(refusal));
    }
    try {
        if constexpr (std::is_void_v<T>) {
            body();
            return R(Done{});
        } else {
            return R(body());
        }
    } catch (...) {
        return R(recordCurrentException(what, sink));
    }
}

} // namespace tarn::library::detail
