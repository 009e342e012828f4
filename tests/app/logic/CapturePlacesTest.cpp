// The microphone places a take's channels give back.

#include "app/CaptureComponent.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using tarn::library::Id;
using tarn::library::MicModelTag;
using tarn::library::TakeChannel;

// Makes a channel that states its place and nothing else, so each test adds just the fields it
// looks at. With nullopt the channel names no place.
TakeChannel channelAt(std::optional<std::string> slot)
{
    TakeChannel channel;
    channel.slot = std::move(slot);
    return channel;
}

// The lookup from stored model ids to names. The tests use ids 3 and 8 from it, and 99 as an id it
// lacks.
const std::map<Id<MicModelTag>, std::string> kNames = {{Id<MicModelTag>(3), "SM57"}, {Id<MicModelTag>(8), "R-121"}};

TEST(PlacesOfChannels, OnlyTheNamedPlacesAreOnWithWhatTheirChannelsState)
{
    auto b = channelAt("grille_b");
    b.setup.micModel = Id<MicModelTag>(3);
    b.setup.radiusMm = 61.5;
    b.setup.aimDeg = 15.0;
    b.setup.angleDeg = 90.0;
    b.setup.distanceMm = 12.0;
    auto d = channelAt("grille_d"); // states nothing but its place
    auto room = channelAt("room");
    room.setup.micModel = Id<MicModelTag>(99); // not in the catalog
    room.setup.radiusMm = 40.0;                // a room place has no radius
    room.setup.distanceMm = 1500.0;
    // Its model is in the catalog, so the missing slot alone must keep it from turning a place on.
    auto imported = channelAt(std::nullopt);
    imported.setup.micModel = Id<MicModelTag>(8);

    // The channels come out of place order with the unplaced one first, so a result matched by
    // position in the list instead of by slot name would fail here.
    const auto places = CaptureComponent::placesOfChannels({imported, b, d, room, channelAt("grille_e")}, kNames);
    ASSERT_TRUE(places.has_value());
    const auto start = CaptureComponent::defaultPlaces();
    // The index is the place: 1 is grille B, 3 is grille D and 4 is the room.
    for (int i = 0; i < tarn::capture::placeCount; ++i)
        EXPECT_EQ((*places)[static_cast<std::size_t>(i)].on, i == 1 || i == 3 || i == 4) << i;

    const auto& placeB = (*places)[1];
    EXPECT_EQ(placeB.model, "SM57");
    EXPECT_DOUBLE_EQ(placeB.radiusMm, 61.5);
    EXPECT_DOUBLE_EQ(placeB.aimDeg, 15.0);
    EXPECT_DOUBLE_EQ(placeB.angleDeg, 90.0);
    EXPECT_DOUBLE_EQ(placeB.distanceMm, 12.0);

    const auto& placeD = (*places)[3];
    EXPECT_EQ(placeD.model, "");
    // A number the channel leaves out falls back to the start value of that same place.
    EXPECT_DOUBLE_EQ(placeD.radiusMm, start[3].radiusMm);
    EXPECT_DOUBLE_EQ(placeD.angleDeg, start[3].angleDeg);
    EXPECT_DOUBLE_EQ(placeD.distanceMm, start[3].distanceMm);

    const auto& placeRoom = (*places)[4];
    EXPECT_EQ(placeRoom.model, "");
    EXPECT_DOUBLE_EQ(placeRoom.radiusMm, start[4].radiusMm);
    EXPECT_DOUBLE_EQ(placeRoom.distanceMm, 1500.0);

    // Grille A, on at start, is off: only the take's places are.
    EXPECT_FALSE((*places)[0].on);
    EXPECT_DOUBLE_EQ((*places)[0].radiusMm, start[0].radiusMm);
}

TEST(PlacesOfChannels, ChannelsThatNameNoPlaceGiveNone)
{
    auto imported = channelAt(std::nullopt);
    imported.setup.micModel = Id<MicModelTag>(3);
    // No channels, channels without a slot, and slots that match no place. "Grille_A" shows that
    // the match is case-sensitive.
    const std::vector<std::vector<TakeChannel>> takes = {
        {},
        {imported, imported},
        {channelAt("grille_e"), channelAt("Grille_A"), channelAt("")},
    };
    // The result is no value at all, not an array with the places off. The sizes 0, 2 and 3 tell
    // the takes apart in a failure message.
    for (const auto& channels : takes)
        EXPECT_FALSE(CaptureComponent::placesOfChannels(channels, kNames).has_value()) << channels.size();
}

} // namespace
