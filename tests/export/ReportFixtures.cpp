/*
 * Supplies fixed data for the report tests in two shapes: library takes with channels and words,
 * which sessionRows() turns into rows for the session report, and a whole pack for the pack page.
 * Both shapes pair a full take with a sparse one, so present and missing values are both rendered.
 * Numbers, times and texts are constants, and the golden page depends on those of the pack and the
 * look. Each function returns a new object that a test may change.
 */
#include "ReportFixtures.h"

#include <map>

namespace reporttest {

using tarn::library::Id;
using tarn::library::MicModelTag;

tarn::SessionMeta sessionWords()
{
    // Starts from the words of the captured take and gives the session another room, so "Studio"
    // and "Live room" show which of the two a report used.
    tarn::SessionMeta m = capturedWords();
    m.room = "Studio";
    m.author = "Bea Stone";
    m.unit = "cm";
    return m;
}

tarn::library::Take capturedTake()
{
    tarn::library::Take take;
    take.number = 3;
    take.name = "Bright";
    take.source = "capture";
    // Fixed, so the output does not depend on when the test runs. The first take of the pack has
    // the same number, name and time.
    take.capturedAt = 1738333435000;
    take.interface = "Scarlett 18i20";
    take.rig = Id<tarn::library::RigTag>(7);
    return take;
}

std::vector<tarn::library::TakeChannel> capturedChannels()
{
    // Sets what the three channels share; placement and measured values are filled in below, where
    // a channel has them.
    const auto channel = [](int ordinal, const char* slot, std::int64_t model, double distance, const char* unit) {
        tarn::library::TakeChannel c;
        c.ordinal = ordinal;
        c.slot = slot;
        c.input = ordinal;
        c.setup.micModel = Id<MicModelTag>(model);
        c.setup.distanceMm = distance;
        c.setup.distanceUnit = unit;
        // Creates the measurements with nothing in them. The lines below write through ->, which
        // needs the object to exist.
        c.measurements = tarn::library::ChannelMeasurements{};
        return c;
    };
    // Distances are in millimetres whatever the unit: 20 with "cm" is 2 cm and 25.4 with "in" is
    // exactly one inch. The model numbers 1 to 3 are the ones micNames() knows.
    std::vector<tarn::library::TakeChannel> channels{channel(1, "grille_a", 1, 20, "cm"),
                                                     channel(2, "grille_c", 2, 25.4, "in"),
                                                     channel(3, "room", 3, 1000, "cm")};
    channels[0].setup.radiusMm = 35;
    channels[0].setup.angleDeg = 30;
    // Zero is a stated angle, unlike the room mic's, which stays unset.
    channels[0].setup.aimDeg = 0;
    channels[0].measurements->gatePeakDbfs = -6.04;
    channels[0].measurements->snrDb = 48.26;
    channels[0].measurements->delaySamples = 112;
    channels[1].setup.radiusMm = 80;
    channels[1].setup.angleDeg = 200.5;
    channels[1].setup.aimDeg = 15;
    // This channel gets no snrDb, so one measured value is missing beside others that are there.
    channels[1].measurements->gatePeakDbfs = -9.96;
    channels[1].measurements->delaySamples = 118;
    channels[2].measurements->gatePeakDbfs = -18.25;
    channels[2].measurements->snrDb = 31.5;
    // A delay below zero, so the sign is covered as well.
    channels[2].measurements->delaySamples = -4;
    return channels;
}

tarn::SessionMeta capturedWords()
{
    tarn::SessionMeta m;
    m.instrument = "Guitar";
    m.enclosure = "Cabinet";
    m.cabinet = "Orange PPC412";
    m.speaker = "Celestion Vintage 30";
    m.speakerCount = "4";
    m.speakerSize = "12";
    m.tweeter = "no tweeter";
    m.back = "Closed";
    m.amp = "Marshall JCM800";
    m.ampType = "Tube";
    m.room = "Live room";
    return m;
}

// The sparse counterpart of capturedTake(): no name, no interface and no rig.
tarn::library::Take importedTake()
{
    tarn::library::Take take;
    take.number = 4;
    take.source = "file_import";
    take.capturedAt = 1738340000000;
    return take;
}

tarn::exportplan::ModelNameOf micNames()
{
    // A missing id and an unknown one both give an empty name, so a caller cannot tell the two
    // apart. The map is built once, on the first call.
    return [](const std::optional<Id<MicModelTag>>& id) -> std::string {
        static const std::map<std::int64_t, std::string> names{
            {1, "Shure SM57"}, {2, "Sennheiser e906"}, {3, "Royer R-121"}};
        if (!id)
            return {};
        const auto it = names.find(id->value);
        return it == names.end() ? std::string() : it->second;
    };
}

std::vector<tarn::report::TakeRow> sessionRows()
{
    const tarn::library::Take captured = capturedTake();
    const tarn::library::Take imported = importedTake();
    // The captured row gets channels and words, the imported one an empty list and no words.
    return {tarn::report::takeRow(tarn::takeTitle(captured), captured, capturedChannels(), micNames(), 12, false,
                                  capturedWords()),
            tarn::report::takeRow(tarn::takeTitle(imported), imported, {}, micNames(), 12, false, std::nullopt)};
}

tarn::pack::Contents twoTakePack()
{
    tarn::pack::Contents contents;
    tarn::pack::Card& card = contents.card;
    // The & must be escaped in HTML, and the licence below holds a line break, so both reach the
    // page through ordinary data.
    card.title = "Orange 4x12 & V30s";
    card.author = "Bea Stone";
    card.unit = "cm";
    card.licence = "Free to use in your own music.\nDo not sell the IRs as they are.";
    card.credits = "Captured at Ridge Studio.";
    card.notes = "Amp on the crunch channel, master at 6.";
    card.madeWithVersion = "0.4.0";

    // Takes the ordinal from the number of channels already there, so the first call gives 1 and
    // the order of the calls decides the numbering. The input channel gets the same number.
    const auto channel = [](tarn::pack::TakeEntry& take, const char* slot, const char* model,
                            std::optional<double> radius, std::optional<double> angle, std::optional<double> aim,
                            double distance) {
        tarn::pack::ChannelEntry c;
        c.ordinal = static_cast<std::int32_t>(take.channels.size()) + 1;
        c.slot = slot;
        c.micModel = model;
        c.radiusMm = radius;
        c.angleDeg = angle;
        c.aimDeg = aim;
        c.distanceMm = distance;
        c.unit = "cm";
        c.inputChannel = c.ordinal;
        take.channels.push_back(c);
    };

    tarn::pack::TakeEntry bright;
    bright.number = 3;
    bright.name = "Bright";
    bright.capturedAt = 1738333435000;
    bright.interface = "Scarlett 18i20";
    // Filled by position: two neighbouring texts swapped here, or in the struct, would still
    // compile and put the wrong words on the page.
    bright.rig = {"guitar", "cabinet", "Orange PPC412", "Celestion Vintage 30", "Marshall JCM800", "tube", "closed",
                  "live_room", 4, 12, false};
    channel(bright, "grille_a", "Shure SM57", 30, 45, 0, 25);
    channel(bright, "grille_c", "Sennheiser e906", 80, 200, 20, 12);
    // The room mic has a distance but no radius, angle or aim.
    channel(bright, "room", "Royer R-121", std::nullopt, std::nullopt, std::nullopt, 1500);
    // The tests reach mixes[1] by index, so the second mix has to stay.
    bright.mixes.resize(2);
    bright.mixes[0].name = "Main";
    bright.mixes[1].name = "Tight & dark";

    // The sparse take of the pack: no name, no mixes, and no speaker, amp or room. Number 5
    // follows 3, so a number cannot be mistaken for a place in the list.
    tarn::pack::TakeEntry bass;
    bass.number = 5;
    bass.capturedAt = 1738340000000;
    bass.interface = "Scarlett 18i20";
    bass.rig = {"bass", "combo", "Ampeg BA-210", std::nullopt, std::nullopt, "solid_state", "open", std::nullopt,
                2, 10, true};
    channel(bass, "grille_b", "Shure SM57", std::nullopt, std::nullopt, std::nullopt, 30);
    channel(bass, "rear", "Beyerdynamic M160", std::nullopt, std::nullopt, std::nullopt, 250);

    contents.takes = {bright, bass};
    return contents;
}

tarn::packreport::Look look(bool withText)
{
    tarn::packreport::Look look;
    // In slot order, with grille_a first. The capitals are deliberate input for the tests, which
    // expect #ff8a3d in small letters on the page.
    look.slotColours = {"#FF8A3D", "#4FC3F7", "#F06292", "#81C784", "#B9A6FF", "#FFD54F"};
    look.violet = "#9778FF";
    look.lilac = "#B9A6FF";
    look.orange = "#FF8A3D";
    // Without the flag no text function is set, and the look carries colours alone.
    if (withText)
        look.text = [](const std::string& code) {
            static const std::map<std::string, std::string> words{
                {"guitar", "Guitar"}, {"bass", "Bass"},     {"cabinet", "Cabinet"},         {"combo", "Combo"},
                {"closed", "Closed"}, {"open", "Open"},     {"tube", "Tube"},               {"solid_state", "Solid state"},
                {"live_room", "Live room"}};
            // An unknown code comes back unchanged, so a code the table lacks is still visible as
            // text.
            const auto it = words.find(code);
            return it == words.end() ? code : it->second;
        };
    return look;
}

} // namespace reporttest
