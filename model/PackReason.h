#pragma once

// The reason the opener shows for the outcome of opening a pack file or zip.

#include "model/PackRefusal.h"

#include <juce_core/juce_core.h>

namespace tarn::packopen {

// Outcome kinds that carry their own reason; every other kind but 0 (opened) is a
// refused read, shown by the refusal's code.
enum OutcomeKind : int {
    kOpened = 0,
    kLibraryInUse = 2,
    kZipUnreadable = 3,
    kZipWithoutPack = 4,
    kZipWithSeveralPacks = 5,
};

// Empty for an opened pack; else the kind's reason, or the refusal code's.
juce::String reasonText(int kind, const pack::detail::Refused& refused);

} // namespace tarn::packopen
