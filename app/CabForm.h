#pragma once

#include "library/Catalog.h"
#include "library/Lookups.h"
#include "library/Rig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

// The rig form on the Session page: the amp, cabinet, speaker and room.
class CabForm : public juce::Component {
public:
    // The three catalogs the form manages.
    enum Gear : int { speaker = 0, cabinet = 1, amp = 2 };

    // The catalog lists the form shows, as the main component reads them.
    struct Lists {
        std::vector<tarn::library::LookupRow> instruments;
        std::vector<tarn::library::LookupRow> enclosures;
        std::vector<tarn::library::LookupRow> backs;
        std::vector<tarn::library::LookupRow> ampTypes;
        std::vector<tarn::library::LookupRow> rooms;
        std::vector<tarn::library::SpeakerSize> speakerSizes;
        std::vector<tarn::library::CatalogEntry<tarn::library::CabModelTag>> cabModels;
        std::vector<tarn::library::CatalogEntry<tarn::library::SpeakerModelTag>> speakerModels;
        std::vector<tarn::library::CatalogEntry<tarn::library::AmpModelTag>> ampModels;
        std::vector<tarn::library::CabSetup> cabSetups;
    };

    // The rig the form states now.
    tarn::library::Rig rig() const { return {}; }

    void setLists(Lists newLists) { lists = std::move(newLists); }
    // Chooses the gear's entry of that id.
    void pick(Gear, std::int64_t) {}
    // Marks the boxes whose fact is missing.
    void validate() {}

    Lists lists;
};
