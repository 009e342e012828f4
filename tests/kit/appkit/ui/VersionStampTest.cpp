/*
 * Drives a version stamp over an update checker whose settings live in a scratch file and whose
 * request hook fails the test. The tests plant a version under the last-seen key, call
 * timerCallback by hand instead of waiting for the timer, and read back the texts, the tooltip or
 * the parent's layout count. The checker is built before the stamp, so it is destroyed after it.
 */
#include "kit/appkit/ui/VersionStamp.h"

#include "kit/appkit/ui/Brand.h"
#include "kit/appkit/ui/Drawing.h"

#include "tests/Scratch.h"
#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using korvex::appkit::UpdateChecker;
using korvex::appkit::VersionStamp;

namespace {

// An update checker on a settings file of the test's own, which must never
// reach for the network.
struct Checker {
    explicit Checker(const juce::String& version)
        : settings(juce::File(testsupport::scratchFolder().string()).getChildFile("settings.xml"),
                   juce::PropertiesFile::Options {})
    {
        UpdateChecker::Config c;
        c.appId = "TestApp";
        c.currentVersion = version;
        // Captures this, so the lambda is valid only while this object stays where it was built.
        // The unique_ptr member rules out a copy and the declared destructor suppresses the
        // implicit move.
        c.settings = [this] { return &settings; };
        c.keyLastSeenLatest = "updateLastSeenLatest";
        c.keyLastCheckEpoch = "updateLastCheckEpoch";
        c.keyAutoCheck = "updateAutoCheck";
        c.intervalMs = 86400000;
        c.timeoutMs = 5000;
        c.product = "ferrow";
        c.site = "https://maker.example";
        c.productPage = "https://maker.example/audio-tools/ferrow";
        // ADD_FAILURE records the failure without leaving the function, so a null request still
        // has to be returned.
        c.makeRequest = [](const juce::URL&, const juce::String&, int) -> std::unique_ptr<UpdateChecker::Request> {
            ADD_FAILURE() << "the stamp made a request";
            return nullptr;
        };
        checker = std::make_unique<UpdateChecker>(std::move(c));
    }
    // The checker reaches the settings through its callback, so it goes first. Reverse member
    // destruction gives the same order; the reset keeps it if the members are ever rearranged.
    ~Checker() { checker.reset(); }

    juce::PropertiesFile settings;
    std::unique_ptr<UpdateChecker> checker;
};

// A parent that counts its layouts.
struct Parent : juce::Component {
    void resized() override { ++layouts; }
    int layouts = 0;
};

const juce::String dot = juce::String::fromUTF8(" \xc2\xb7 ");

} // namespace

TEST(VersionStamp, ShowsTheRunningVersionAndTheFormat)
{
    struct Row {
        const char* running;
        const char* version;
        bool release;
    };
    // Spaces are trimmed and a capital V is lowered. A suffix is cut and marked with a plus, text
    // without a leading number becomes 0.0.0, and a two-part version stays short but does not
    // count as a release.
    for (const auto& row : { Row { "v0.4.0", "v0.4.0", true }, Row { " V0.4.0 ", "v0.4.0", true },
                             Row { "1.2.3-beta", "v1.2.3+", false }, Row { "", "v0.0.0+", false },
                             Row { "v-rc1", "v0.0.0+", false }, Row { "1.2", "v1.2+", false } }) {
        SCOPED_TRACE(row.running);
        Checker c(row.running);
        VersionStamp stamp(*c.checker, "App");
        EXPECT_EQ(stamp.versionText(), row.version);
        EXPECT_EQ(stamp.fullText(), row.version + dot + "App");
        EXPECT_EQ(stamp.isRelease(), row.release);
        EXPECT_FALSE(stamp.updateKnown());
        EXPECT_EQ(stamp.getTooltip(), "Version, build stamp and updates");
    }
}

TEST(VersionStamp, ShowsTheFullTextOnlyWhereItFitsBesideTheDot)
{
    Checker c("v0.4.0");
    VersionStamp stamp(*c.checker, "App");
    stamp.typeface = korvex::appkit::brandTypeface();
    stamp.tracking = 0.06f;
    // Tracking lies between characters, so n characters add n - 1 gaps. The full text here has 12
    // characters, which gives 11 gaps of 0.06 * 11 = 0.66, or 7.26 in all.
    EXPECT_FLOAT_EQ(stamp.textWidth(stamp.fullText()),
                    korvex::appkit::textWidthOf(stamp.stampFont(), stamp.fullText())
                        + (stamp.fullText().length() - 1) * 0.06f * 11.0f);
    // Component sizes are whole pixels. Rounding up gives the narrowest width that holds the text,
    // so one pixel less must switch to the short form.
    const int full = static_cast<int>(std::ceil(stamp.textWidth(stamp.fullText())));

    stamp.setSize(full, 20);
    EXPECT_EQ(stamp.shownText(), stamp.fullText());
    stamp.setSize(full - 1, 20);
    EXPECT_EQ(stamp.shownText(), stamp.versionText());

    // Writing the setting stands in for a finished check. The test then runs the callback itself,
    // so it needs no message loop.
    c.settings.setValue("updateLastSeenLatest", "0.5.0");
    stamp.timerCallback();
    ASSERT_TRUE(stamp.updateKnown());
    stamp.setSize(full + 12, 20);
    EXPECT_EQ(stamp.shownText(), stamp.versionText()) << "the dot takes 13 more";
    stamp.setSize(full + 13, 20);
    EXPECT_EQ(stamp.shownText(), stamp.fullText());
}

TEST(VersionStamp, ShowsARecordedReleaseAtItsNextLook)
{
    Checker c("v0.4.0");
    Parent parent;
    VersionStamp stamp(*c.checker, "App");
    parent.addAndMakeVisible(stamp);
    stamp.setSize(120, 20);
    EXPECT_TRUE(stamp.isTimerRunning());
    EXPECT_EQ(stamp.getTimerInterval(), 500);

    // Counted after the setup, so layouts caused by adding and sizing the stamp do not matter.
    const int before = parent.layouts;
    stamp.timerCallback();
    EXPECT_EQ(parent.layouts, before) << "nothing changed";

    c.settings.setValue("updateLastSeenLatest", "0.5.0");
    stamp.timerCallback();
    EXPECT_TRUE(stamp.updateKnown());
    EXPECT_EQ(stamp.getTooltip(), "A newer release is available. Click for version and updates");
    EXPECT_EQ(parent.layouts, before + 1) << "the parent lays out for the dot";

    // 0.3.9 is below the running 0.4.0, so the dot goes away again, and its going costs the parent
    // a second layout.
    c.settings.setValue("updateLastSeenLatest", "0.3.9");
    stamp.timerCallback();
    EXPECT_FALSE(stamp.updateKnown()) << "an older release is no update";
    EXPECT_EQ(parent.layouts, before + 2);
}

TEST(VersionStamp, ClicksOnlyForAReleaseInsideIt)
{
    Checker c("v0.4.0");
    VersionStamp stamp(*c.checker, "App");
    int clicks = 0;
    stamp.onClick = [&] { ++clicks; };
    stamp.setSize(120, 20);
    test::ui::OnScreen shown(stamp);
    test::ui::Mouse mouse;

    // Pressed inside the stamp but released at y = 60, below its height of 20, so it must not
    // count as a click.
    mouse.dragFromTo(stamp, { 60, 10 }, { 60, 60 });
    EXPECT_EQ(clicks, 0);
    mouse.click(stamp, { 60, 10 });
    EXPECT_EQ(clicks, 1);
}
