/*
 * Tables of inputs and expected texts check how version strings and build stamps are turned into
 * what a user reads. The rows use non-fatal checks and a trace with the row's input, so one
 * failing row does not hide the rest. Date texts also depend on the process's time zone, so each
 * date row runs inside a scope object that sets the zone and restores it.
 */
#include "kit/appkit/VersionTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace korvex::appkit;

namespace {

// TZ set for the scope (POSIX rule strings need no time-zone data), then put back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        // The value is copied at once, because the pointer from getenv may stop being valid when
        // setenv changes the variable.
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope()
    {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    // Empty means TZ was not set at all, which differs from TZ set to an empty text.
    std::optional<std::string> old_;
};

} // namespace

TEST(VersionTexts, DisplayVersionPutsOneLowerCaseVInFrontOfNumbers)
{
    struct Row {
        const char* text;
        const char* shown;
    };
    for (const auto& row : { Row { "1.2.0", "v1.2.0" }, Row { "V1.2.0", "v1.2.0" }, Row { "  v0.4.0\t", "v0.4.0" },
                             Row { "dev", "dev" }, Row { "", "" }, Row { "   ", "" }, Row { "v", "v" },
                             Row { "0.4.0-3-gabc1234", "v0.4.0-3-gabc1234" } }) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(displayVersion(row.text), row.shown);
    }
}

TEST(VersionTexts, ReleaseTagIsTheThreeNumbersBeforeAnySuffix)
{
    struct Row {
        const char* version;
        const char* tag;
    };
    for (const auto& row : { Row { "0.4.0-3-gabc1234", "v0.4.0" }, Row { "0.4.0", "v0.4.0" }, Row { "0.4", "v0.4" },
                             Row { "V1.2.3+build.5", "v1.2.3" }, Row { "1.2.3-rc1+x", "v1.2.3" },
                             Row { "1.2.3.4", "v1.2.3.4" }, Row { "1234567.0.0", "v1234567.0.0" },
                             Row { "dev", "dev" }, Row { "", "" } }) {
        SCOPED_TRACE(row.version);
        EXPECT_EQ(releaseTagOf(row.version), row.tag);
    }
}

TEST(VersionTexts, BuildDateInLocalTimeWithItsZone)
{
    struct Row {
        const char* zone;
        juce::int64 stamp;
        const char* text;
    };
    // A stamp is a UTC time as the digits of year, month, day, hour, minute and second; the
    // seconds are checked but not shown. POSIX zone strings count westwards, so IST-5:30 is
    // UTC+5:30, and 22:23 becomes 03:53 on the next day.
    for (const auto& row : {
             Row { "UTC0", 20261221222314, "2026-12-21 22:23 (UTC)" },
             Row { "CET-1", 20261221222314, "2026-12-21 23:23 (UTC+1)" },
             Row { "IST-5:30", 20261221222314, "2026-12-22 03:53 (UTC+5:30)" },
             Row { "XXX+4", 20261221222314, "2026-12-21 18:23 (UTC-4)" },
             Row { "XXX+4", 20260101020000, "2025-12-31 22:00 (UTC-4)" },
             Row { "UTC0", 20240229000000, "2024-02-29 00:00 (UTC)" },
             // Not a time: the plain number.
             Row { "UTC0", 20260230120000, "20260230120000" },
             Row { "UTC0", 20250229000000, "20250229000000" },
             Row { "UTC0", 21000229000000, "21000229000000" },
             Row { "UTC0", 20261321222314, "20261321222314" },
             Row { "UTC0", 20261221242314, "20261221242314" },
             Row { "UTC0", 20261221226014, "20261221226014" },
             Row { "UTC0", 20261221222360, "20261221222360" },
             Row { "UTC0", 123, "123" },
             Row { "UTC0", 0, "0" },
             Row { "UTC0", -20261221222314, "-20261221222314" },
             Row { "UTC0", 202612212223140, "202612212223140" },
         }) {
        SCOPED_TRACE(std::string(row.zone) + " " + std::to_string(row.stamp));
        const ZoneScope zone(row.zone);
        EXPECT_EQ(buildDateText(row.stamp), row.text);
    }
}
