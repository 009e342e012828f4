#include "model/PackModel.h"

#include "PackFixture.h"

#include <gtest/gtest.h>

#include <utility>

using namespace tarn::pack;

// A card made for a new pack starts from these; the library keeps the uid and
// revision it stores over them.
TEST(PackValues, DefaultsAreEmpty)
{
    const Card card;
    EXPECT_EQ(card.uid, Uid{});
    EXPECT_EQ(card.revision, 1);
    EXPECT_TRUE(card.title.empty() && card.author.empty() && card.unit.empty() && card.licence.empty());
    EXPECT_FALSE(card.credits.has_value());
    EXPECT_FALSE(card.notes.has_value());
    EXPECT_EQ(card.madeAt, 0);

    const TakeEntry take;
    EXPECT_EQ(take.sampleRate, 0);
    EXPECT_FALSE(take.name.has_value());
    EXPECT_TRUE(take.channels.empty() && take.mixes.empty());

    const Opened opened;
    EXPECT_EQ(opened.seal, Seal{});
    EXPECT_EQ(opened.formatStep, 0);
}

TEST(PackValues, MovingContentsTakesTheSamples)
{
    Contents source = packfixture::valid();
    const Contents copy = source;
    const float* samples = source.takes[0].channels[0].samples.data();

    Contents moved = std::move(source);
    EXPECT_TRUE(source.takes.empty());
    EXPECT_EQ(moved, copy);
    EXPECT_EQ(moved.takes[0].channels[0].samples.data(), samples);
}

// Equality is field by field, so a read-back that differs anywhere is caught.
TEST(PackValues, EqualityLooksAtEveryLevel)
{
    const Contents base = packfixture::valid();
    auto differs = [&](auto edit) {
        Contents other = base;
        edit(other);
        return !(other == base);
    };
    EXPECT_TRUE(differs([](Contents& c) { c.card.uid[15] ^= 1; }));
    EXPECT_TRUE(differs([](Contents& c) { c.card.notes = "n"; }));
    EXPECT_TRUE(differs([](Contents& c) { c.takes[1].rig.hasTweeter = true; }));
    EXPECT_TRUE(differs([](Contents& c) { c.takes[1].channels[1].samples[7] += 1e-6f; }));
    EXPECT_TRUE(differs([](Contents& c) { c.takes[0].channels[0].aimDeg.reset(); }));
    EXPECT_TRUE(differs([](Contents& c) { c.takes[0].mixes[0].master.lpf.slopeDbPerOctave = 48; }));
    EXPECT_TRUE(differs([](Contents& c) { c.takes[0].mixes[0].strips[1].strip.mute = true; }));
    EXPECT_FALSE(differs([](Contents&) {}));
}
