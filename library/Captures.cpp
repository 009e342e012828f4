// Storing a capture: the take, its sweep, each channel with its measurements,
// raw recording and IR, and a first mix "Main", in one write transaction.

#include "library/AppStore.h"
#include "library/TakeRows.h"
#include "library/Writes.h"

#include "kit/sql/Statement.h"

namespace tarn::library {

using detail::Refusal;

void Capture::check() const
{
    if (channels.empty())
        detail::refuse(Refusal::invalid, "a take has at least one channel");
    // Compares each pair once: with three channels, 0-1, 0-2 and 1-2. A single channel has no pair
    // and passes.
    for (std::size_t i = 0; i < channels.size(); ++i)
        for (std::size_t j = i + 1; j < channels.size(); ++j)
            if (channels[i].slot == channels[j].slot)
                detail::refuse(Refusal::invalid, "two channels stand in the same slot (" + channels[i].slot + ")");
}

Result<NewTake> Library::commitCapture(std::string_view what, Id<SessionTag> session, const Capture& capture)
{
    return store->onOwnerThread(what, [&] {
        capture.check();
        const korvex::sql::Db& db = store->state.connection;
        // Declared before the transaction, so it is destroyed after it and the shortened wait also
        // covers the transaction's end.
        const detail::BusyWaitAtMost shortWait(db, storeBusyWaitMs);
        detail::WriteTransaction transaction(db);

        // The number is read inside the write transaction that also inserts the take, so the two
        // belong to one unit of work.
        const std::int32_t number = detail::nextTakeNumber(*store, session);
        const auto rig = detail::rigForCapture(*store, session, capture.rig);
        const auto name = detail::takeName(capture.name);
        const Id<TakeTag> take = detail::insertTake(*store, session, number, name, "capture", capture.capturedAt,
                                                    capture.appVersion, capture.interface, rig);
        // The channel rows need the take's id, and the main mix needs the channels returned here,
        // so these steps cannot be swapped. The commit comes last, and the number is handed back
        // after it.
        const auto channels = detail::insertCaptureRows(*store, take, capture);
        detail::insertMainMix(*store, take, channels);

        transaction.commit();
        return NewTake{take, number};
    });
}

} // namespace tarn::library
