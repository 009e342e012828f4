#include "kit/blend/BlendParams.h"

#include <gtest/gtest.h>

namespace kb = korvex::blend;

// The library writes these for every new strip and master, so they must not drift.
TEST(BlendValues, DefaultStripAndMasterAreNeutral)
{
    const kb::Strip s;
    EXPECT_EQ(s.gainDb, 0.0);
    EXPECT_EQ(s.phaseDeg, 0.0);
    EXPECT_EQ(s.shiftMs, 0.0);
    EXPECT_FALSE(s.solo);
    EXPECT_FALSE(s.mute);
    EXPECT_EQ(s.hpf, (kb::Filter{false, 80.0, 24}));
    EXPECT_EQ(s.lpf, (kb::Filter{false, 8000.0, 12}));

    const kb::Master m;
    EXPECT_EQ(m.gainDb, 0.0);
    EXPECT_EQ(m.hpf, s.hpf);
    EXPECT_EQ(m.lpf, s.lpf);

    // Aggregate order is the column order of the stores.
    const kb::Strip ordered{-3.0, 90.0, 0.5, true, false, {true, 100.0, 12}, {true, 5000.0, 48}};
    EXPECT_EQ(ordered.shiftMs, 0.5);
    EXPECT_TRUE(ordered.solo);
    EXPECT_EQ(ordered.lpf.slopeDbPerOctave, 48);
}

TEST(BlendValues, Bounds)
{
    EXPECT_EQ(kb::BlendParams::kHpfLo, 20.0);
    EXPECT_EQ(kb::BlendParams::kHpfHi, 2000.0);
    EXPECT_EQ(kb::BlendParams::kLpfLo, 500.0);
    EXPECT_EQ(kb::BlendParams::kLpfHi, 20000.0);
    EXPECT_EQ(kb::BlendParams::kShiftMsMax, 2.0);
}
