#pragma once

#include "library/Rig.h"

namespace tarn::exportplan::fixtures {

// A rig that states every fact a take needs, on a closed 2x12 cabinet.
inline tarn::library::Rig completeRig()
{
    tarn::library::Rig r;
    r.instrument = "guitar";
    r.enclosure = "cabinet";
    r.cabModel = tarn::library::Id<tarn::library::CabModelTag>(3);
    r.ampType = "tube";
    r.back = "closed";
    r.speakerCount = 2;
    r.speakerSize = 12;
    r.tweeter = false;
    return r;
}

} // namespace tarn::exportplan::fixtures
