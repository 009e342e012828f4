// The names and captions of a take's channels.

#include "app/logic/ChannelLabels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tarn::library::TakeChannel;

// A distance below 0 stands for none stated: distance and unit then stay absent. The ordinal is 1
// for every such channel, so a mic number in a caption can only come from the index.
TakeChannel captured(const char* slot, int input, double radiusMm, double distanceMm, const char* unit)
{
    TakeChannel c;
    c.ordinal = 1;
    c.slot = slot;
    c.input = input;
    c.setup.radiusMm = radiusMm;
    if (distanceMm >= 0.0) {
        c.setup.distanceMm = distanceMm;
        c.setup.distanceUnit = unit;
    }
    return c;
}

// No slot and no set-up are filled in, which is how an imported IR differs from a captured
// channel. A null file leaves the name absent rather than empty.
TakeChannel imported(int ordinal, const char* file)
{
    TakeChannel c;
    c.ordinal = ordinal;
    if (file != nullptr)
        c.sourceFileName = file;
    return c;
}

// The index counts from 0 and is printed plus one, while the input is printed as it stands. A
// missing model shows as a question mark.
TEST(ChannelLabels, ShortLabelsNameTheMicrophoneItsModelAndItsInput)
{
    tarn::ZoneWords words;
    words.input = 1;
    EXPECT_EQ(channelLabel(words, 0), "mic1 ? (in1)");
    words.model = "SM57";
    words.input = 3;
    EXPECT_EQ(channelLabel(words, 0), "mic1 SM57 (in3)");
    EXPECT_EQ(channelLabel(words, 5), "mic6 SM57 (in3)");
}

// Distances are held in millimetres whatever the unit, so 25.0 reads 2.5cm and 25.4 reads 1in. The
// inch row passes false for inches and still reads in inches: the channel's own unit wins. An
// imported IR takes its model, then its file name up to the last dot, then nothing; it does not
// fall back to a mic number.
TEST(ChannelLabels, CaptionsTellTheModelAndThePlaceAndAreSafeAsFileNames)
{
    struct Row {
        const char* what;
        TakeChannel channel;
        const char* model;
        bool inches;
        int index;
        const char* caption;
    };
    const Row rows[] = {
        {"grille, zone and radius, own unit", captured("grille_a", 1, 25.0, 25.0, "cm"), "SM57", false, 0,
         "SM57 - Center Cap r25 2.5cm"},
        {"cap edge in inches", captured("grille_b", 2, 40.5, 25.4, "in"), "e906", false, 1,
         "e906 - Cap Edge r40.5 1in"},
        {"no model: mic and the index", captured("grille_c", 2, 120.0, 50.0, "cm"), "", false, 2,
         "mic3 - Cone Edge r120 5cm"},
        {"a room microphone's place word", captured("room", 5, 0.0, 1000.0, "cm"), "U87", false, 4,
         "U87 - room r0 100cm"},
        {"no distance stated", captured("rear", 6, 0.0, -1.0, ""), "", false, 5, "mic6 - rear r0"},
        {"forbidden file name characters go", captured("grille_a", 1, 10.0, 10.0, "cm"), "R/121: \"x\"", false, 0,
         "R121 x - Center Cap r10 1cm"},
        {"an imported IR: its model", imported(2, "Room B.wav"), "Cab*Sim", false, 1, "CabSim"},
        {"an imported IR: the file without its extension", imported(2, "Room B.v2.wav"), "", false, 1,
         "Room B.v2"},
        {"an imported IR: a file name without a dot", imported(2, "RoomB"), "", false, 1, "RoomB"},
        {"an imported IR without a file name", imported(3, nullptr), "", true, 2, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(tarn::channelPlaceLabel(row.channel, row.model, 12.0, row.inches, row.index), row.caption)
            << row.what;
}

// The separator appears only when something follows it. The place word grille adds nothing by
// itself, unlike room, which is printed.
TEST(ChannelLabels, ACaptionWithoutAnythingOfThePlaceIsTheHeadAlone)
{
    tarn::ZoneWords words;
    words.radiusMm = -1.0; // no radius to tell
    EXPECT_EQ(channelCaption(words, 1), "mic2");
    words.model = "SM57";
    words.place = "grille";
    EXPECT_EQ(channelCaption(words, 1), "SM57");
}

// The caption is split at its first separator, so a later one stays in the tail. The name is the
// last word before it, with outer blanks ignored.
TEST(ChannelLabels, StripsShowTheCaptionsLastHeadWordAndWhatTheLabelHoldsInBrackets)
{
    struct Row {
        const char* caption;
        const char* name;
        const char* tail;
    };
    const Row captions[] = {
        {"mic3 - Cone Edge r120 5cm", "mic3", "Cone Edge r120 5cm"},
        {"Big Ribbon 121 - room r0 100cm - far", "121", "room r0 100cm - far"},
        {"  Room B  ", "B", ""},
        {"", "", ""},
    };
    for (const auto& row : captions) {
        EXPECT_EQ(stripName(row.caption), row.name) << row.caption;
        EXPECT_EQ(captionTail(row.caption), row.tail) << row.caption;
    }
    struct Label {
        const char* label;
        const char* second;
    };
    // The text comes from behind the last opening bracket, so (B) in a model's name is passed
    // over. Without an opening bracket the label counts from its start; without a closing one it
    // runs to its end.
    const Label labels[] = {
        {"mic1 SM57 (in3)", "in3"},
        {"mic2 Room (B) (IR 2)", "IR 2"},
        {"mic1 plain", "mic1 plain"},
        {"mic1 cut) here", "mic1 cut"},
        {"mic1 open (in3", "in3"},
    };
    for (const auto& row : labels)
        EXPECT_EQ(stripSecondLabel(row.label), row.second) << row.label;
}

} // namespace
