#include "library/OwnerThread.h"

namespace tarn::library::detail {

Refusal wrongThreadRefusal(std::string_view what)
{
    return refusalOf(Refusal::wrongThread, what, "the library is used from the message thread only",
                     "a call from a thread that does not own the library");
}

Refusal importOpenRefusal(std::string_view what)
{
    return refusalOf(Refusal::busy, what, "a pack is being taken into the library",
                     "a call while a pack's import holds the library's transaction");
}

void recordRefusal(const FaultSink& sink, const Refusal& refusal) noexcept
{
    try {
        logRefusal(sink, refusal);
    } catch (...) {
        // A fault record that cannot be written must not turn a refusal into a crash.
    }
}

Refusal recordCurrentException(std::string_view what, const FaultSink& sink) noexcept
{
    Refusal refusal;
    try {
        refusal = asRefusal(what);
    } catch (...) {
        // Building the refusal itself ran out of memory.
        refusal.code = Refusal::io;
        refusal.message.clear();
        refusal.detail.clear();
    }
    recordRefusal(sink, refusal);
    return refusal;
}

} // namespace tarn::library::detail
