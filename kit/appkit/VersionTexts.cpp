/*
 * Formats versions and build stamps for display. releaseTagOf builds on displayVersion and asks
 * isStrictVersion whether the shortened text is a tag; buildDateText takes a stamp apart, checks
 * it as a calendar date and converts it to local time.
 */
#include "kit/appkit/VersionTexts.h"

#include "kit/appkit/UpdateRules.h"

#include <cstdlib>
#include <ctime>

namespace korvex::appkit {

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, as it indexes the table.
int daysIn(int year, int month)
{
    constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

juce::String twoDigits(int v) { return juce::String(v).paddedLeft('0', 2); }

} // namespace

juce::String displayVersion(const juce::String& version)
{
    const auto t = version.trim();
    if (t.isEmpty())
        return t;
    if (t[0] == 'v' || t[0] == 'V')
        return "v" + t.substring(1);
    if (t[0] < '0' || t[0] > '9')
        return t;
    return "v" + t;
}

juce::String releaseTagOf(const juce::String& version)
{
    const auto shown = displayVersion(version);
    // Both "1.2.3-rc1+5" and "1.2.3+a-b" come down to "v1.2.3".
    const auto tag = shown.upToFirstOccurrenceOf("-", false, false).upToFirstOccurrenceOf("+", false, false);
    return isStrictVersion(tag.toStdString()) ? tag : shown;
}

juce::String buildDateText(juce::int64 stamp)
{
    const auto plain = juce::String(stamp);
    // Exactly the 14-digit numbers pass, so the year is between 1000 and 9999.
    if (stamp < 10000000000000 || stamp > 99999999999999)
        return plain;
    const int year = static_cast<int>(stamp / 10000000000);
    // Division drops the digits to the right, the remainder those to the left: 20261221222305 /
    // 100000000 is 202612, and % 100 leaves 12.
    const int month = static_cast<int>(stamp / 100000000 % 100);
    const int day = static_cast<int>(stamp / 1000000 % 100);
    const int hour = static_cast<int>(stamp / 10000 % 100);
    const int minute = static_cast<int>(stamp / 100 % 100);
    const int second = static_cast<int>(stamp % 100);
    // The month is tested before daysIn is called with it.
    if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month) || hour > 23 || minute > 59 || second > 59)
        return plain;

    std::tm utc {};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm reads the fields as UTC; mktime would take them as local time.
    const std::time_t at = timegm(&utc);
    // localtime_r need not look at TZ again by itself.
    tzset();
    std::tm local {};
    if (localtime_r(&at, &local) == nullptr)
        return plain;

    juce::String zone = "UTC";
    // tm_gmtoff is the offset in seconds east of UTC at that moment, daylight saving included.
    // 19800 is 330 minutes, written "UTC+5:30"; 3600 gives "UTC+1".
    if (const long offset = local.tm_gmtoff; offset != 0) {
        const long minutes = std::labs(offset) / 60;
        zone << (offset > 0 ? "+" : "-") << juce::String(minutes / 60);
        if (minutes % 60 != 0)
            zone << ":" << twoDigits(static_cast<int>(minutes % 60));
    }
    return juce::String(local.tm_year + 1900).paddedLeft('0', 4) + "-" + twoDigits(local.tm_mon + 1) + "-"
        + twoDigits(local.tm_mday) + " " + twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min) + " (" + zone + ")";
}

} // namespace korvex::appkit
