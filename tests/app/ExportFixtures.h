#pragma once

// A complete rig and the rig form's lists from a library, for the Export
// page's tests and snapshots.

#include "app/pages/CabForm.h"
#include "library/Library.h"
#include "tests/export/Fixtures.h"

#include <optional>

namespace test::exporting {

namespace lib = tarn::library;

// Every fact stated, on that cabinet.
inline lib::Rig completeRig(std::optional<lib::Id<lib::CabModelTag>> cabinet)
{
    auto r = tarn::exportplan::fixtures::completeRig();
    r.cabModel = cabinet;
    return r;
}

// The library's catalog as the rig form's lists.
inline CabForm::Lists formLists(lib::Library& library)
{
    CabForm::Lists l;
    l.instruments = library.lookup("l", lib::CodeTable::instrument).value();
    l.enclosures = library.lookup("l", lib::CodeTable::enclosure).value();
    l.backs = library.lookup("l", lib::CodeTable::cabBack).value();
    l.ampTypes = library.lookup("l", lib::CodeTable::ampType).value();
    l.rooms = library.lookup("l", lib::CodeTable::roomKind).value();
    l.speakerSizes = library.speakerSizes("l").value();
    l.cabModels = library.models<lib::CabModelTag>("l").value();
    l.speakerModels = library.models<lib::SpeakerModelTag>("l").value();
    l.ampModels = library.models<lib::AmpModelTag>("l").value();
    return l;
}

} // namespace test::exporting
