/*
 * Checks the build facts from buildVersions() and the badge settings that badgeConfig() makes of
 * them. The expected versions are written out, so changing a linked library means changing them
 * here as well.
 */
#include "app/start/BadgeConfig.h"

#include "app/logic/Product.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

TEST(BadgeConfig, ShowsWhatThisBuildIsMadeOf)
{
    const auto versions = tarn::buildVersions();
    EXPECT_EQ(versions.sqlite, "3.54.1") << "the SQLite linked in";

    // The build's time: a real UTC time, not in the future.
    const auto stamp = juce::String(versions.buildStamp);
    ASSERT_EQ(stamp.length(), 14) << stamp;
    // The stamp reads as year, month, day, hour, minute and second: 20250102030405 is 2 January
    // 2025, 03:04:05. JUCE counts months from 0, hence the minus 1, and the last argument, false,
    // has the fields taken as UTC instead of local time.
    const juce::Time built(stamp.substring(0, 4).getIntValue(), stamp.substring(4, 6).getIntValue() - 1,
                           stamp.substring(6, 8).getIntValue(), stamp.substring(8, 10).getIntValue(),
                           stamp.substring(10, 12).getIntValue(), stamp.substring(12, 14).getIntValue(), 0, false);
    EXPECT_GT(built.getYear(), 2020);
    // One minute of slack allows for clocks that differ slightly.
    EXPECT_LE(built.toMilliseconds(), juce::Time::currentTimeMillis() + 60000) << stamp;

    const auto c = tarn::badgeConfig(versions);
    EXPECT_EQ(c.productName, "Ferrow");
    EXPECT_EQ(c.productPage, tarn::productText(tarn::kProduct.page));
    ASSERT_TRUE(c.product.has_value());
    EXPECT_EQ(c.product->appId, tarn::kProduct.appId);
    EXPECT_EQ(c.edition, "Freeware");
    EXPECT_EQ(c.osName, "Linux");
    EXPECT_EQ(c.buildStamp, versions.buildStamp);
    EXPECT_TRUE(c.commit.isEmpty());
    EXPECT_FALSE(c.dirty);
    EXPECT_TRUE(c.coreVersion.isEmpty());
    EXPECT_FALSE(c.extraToggle.has_value());

    std::vector<std::pair<juce::String, juce::String>> rows;
    for (const auto& d : c.components) {
        rows.emplace_back(d.name, d.version);
        EXPECT_TRUE(d.repository.isEmpty() && d.commit.isEmpty() && d.state.isEmpty()) << d.name;
    }
    // The vectors are compared element by element, so the order of the components counts as well
    // as their versions.
    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "korvex-core", "0.75.0" }, { "korvex-appkit", "0.40.0" }, { "korvex-sql", "0.2.1" },
        { "SQLite", "3.54.1" },      { "JUCE", "7.0.5" },
    };
    EXPECT_EQ(rows, expected);
}
