#pragma once

// A session and a pack that the report tests write out.

#include "export/ReportHtml.h"
#include "export/ReportRows.h"
#include "library/Takes.h"
#include "model/PackModel.h"

#include <vector>

namespace reporttest {

// The words of the session's rig, with its author and unit.
tarn::SessionMeta sessionWords();

// Take 3 "Bright", captured on 31 January 2025 at 14:23:55 UTC, with three
// microphones: SM57 on grille A, e906 on grille C, R-121 in the room.
tarn::library::Take capturedTake();
std::vector<tarn::library::TakeChannel> capturedChannels();
// The rig words of take 3.
tarn::SessionMeta capturedWords();
// Take 4, an IR mix made from files: no name, no interface, no rig, no channels.
tarn::library::Take importedTake();

// The names of the microphone models 1 to 3; empty for any other id.
tarn::exportplan::ModelNameOf micNames();

// The rows of the two takes.
std::vector<tarn::report::TakeRow> sessionRows();

// A pack with two takes: take 3 "Bright" (three microphones, two mixes) and
// take 5 (a bass combo, two microphones, no mix), with credits and notes.
tarn::pack::Contents twoTakePack();

// The application's colours, with display words for catalog codes unless
// `withText` is false.
tarn::packreport::Look look(bool withText = true);

} // namespace reporttest
