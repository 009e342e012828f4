// The Mix page's spectra through the main component: the channels' and the
// mix's curves, the legend, the filter overlay's target and its edits, picks,
// the spectrum menu's switches and the live analyser.

#include "tests/app/HubFixture.h"
#include "tests/app/TakeFixtures.h"
#include "tests/model/PackFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

using test::hub::HubTest;

// A hub whose take in view has three captured channels (grille A, grille B,
// room), each IR a different short filter, built into the mixer.
class SpectrumHubTest : public HubTest {
protected:
    // Fills takeChannels and channelIrs side by side by hand instead of selecting a stored take,
    // so index i means the same channel in both. The labels and the mixer are built last, from
    // what the loop has put there. There are three slots, so count must not go above 3.
    CaptureComponent& hubWithChannels(std::size_t count = 3)
    {
        auto& hub = makeHub();
        hub.stopTimer(); // the live analyser's ticks are the test's own
        const char* slots[] = { "grille_a", "grille_b", "room" };
        for (std::size_t i = 0; i < count; ++i) {
            tarn::library::TakeChannel channel;
            channel.ordinal = static_cast<int>(i) + 1;
            channel.slot = slots[i];
            channel.input = static_cast<int>(i) + 1;
            hub.takeChannels.push_back(channel);
            std::vector<float> ir(1024, 0.0f);
            ir[0] = 1.0f;
            // The echo lands at sample 3, 8 or 13 with a gain of 0.6, 0.35 or 0.1 for i = 0, 1, 2,
            // so no two channels have the same spectrum.
            ir[3 + i * 5] = 0.6f - 0.25f * static_cast<float>(i); // a comb of its own
            hub.channelIrs.push_back(std::move(ir));
        }
        hub.mixRate = 48000.0;
        hub.labelChannels();
        hub.rebuildMixer();
        return hub;
    }

    SpectrumView& view() { return owned->reviewTab.spectrum; }
    // The strips hold the channels, the master is kept apart in masterStrip. An index without a
    // strip throws instead of reading past the end.
    MixStrip& strip(std::size_t i) { return *owned->reviewTab.strips.at(i); }

    // The parts of a curve that depend on selection, mute and solo, without its points. The stream
    // operator lets a failed comparison print readable values.
    struct Drawn {
        int pick;
        juce::Colour colour;
        float thickness;
        bool filled;
        friend bool operator==(const Drawn&, const Drawn&) = default;
        friend std::ostream& operator<<(std::ostream& o, const Drawn& d)
        {
            return o << "{" << d.pick << " " << d.colour.toDisplayString(true) << " " << d.thickness << " "
                     << d.filled << "}";
        }
    };
    // Keeps the view's order, so a comparison also checks which curve comes last.
    std::vector<Drawn> drawn()
    {
        std::vector<Drawn> all;
        for (const auto& c : view().curves)
            all.push_back({ c.pickIndex, c.colour, c.thickness, c.filled });
        return all;
    }
    std::vector<bool> dimmed()
    {
        std::vector<bool> all;
        for (const auto& e : view().legend)
            all.push_back(e.dimmed);
        return all;
    }
};

// With the channels of hubWithChannels, grille_a is orange, grille_b blue and the room violet. The
// mix and the master's overlay are white.
const juce::Colour orange { 0xffff8a3d }, blue { 0xff4fc3f7 }, violet { 0xffb9a6ff };
const juce::Colour white = juce::Colours::white;

// One hub goes from the master to a muted strip, a soloed strip and back, so each step builds on
// the state the last one left. Mute and solo decide which channels have a curve; the selection
// decides which curve is bold.
TEST_F(SpectrumHubTest, TheCurvesFollowTheSelectionMuteAndSoloAndTheLegendDimsWhatIsNotHeard)
{
    auto& hub = hubWithChannels();
    ASSERT_EQ(hub.selectedStrip, hub.reviewTab.masterStrip.get());
    using D = Drawn;
    // With three channels the pick indices 0 to 2 are the strips and 3 is the mix.
    EXPECT_EQ(drawn(), (std::vector<D> { { 0, orange.withAlpha(0.5f), 1.0f, false },
                                         { 1, blue.withAlpha(0.5f), 1.0f, false },
                                         { 2, violet.withAlpha(0.5f), 1.0f, false },
                                         { 3, white, 2.6f, true } }))
        << "the master selected: every channel faint, the mix bold";
    ASSERT_EQ(view().legend.size(), 4u);
    EXPECT_EQ(view().legend[3].text, "MIX");
    EXPECT_EQ(view().selectedEntry, 3);
    EXPECT_EQ(view().summing.size(), 256u);

    // triggerClick posts a message, so its effects show after the pump and not before.
    strip(1).muteButton.triggerClick(); // also selects it
    test::pump();
    EXPECT_EQ(hub.selectedStrip, &strip(1));
    // The mix goes from 2.6 to 1.7 in thickness and to 0.7 alpha because the master is no longer
    // selected. It keeps its fill.
    EXPECT_EQ(drawn(), (std::vector<D> { { 0, orange.withAlpha(0.5f), 1.0f, false },
                                         { 2, violet.withAlpha(0.5f), 1.0f, false },
                                         { 3, white.withAlpha(0.7f), 1.7f, true } }))
        << "a selected muted strip has no curve";
    EXPECT_EQ(dimmed(), (std::vector { false, true, false, false }));
    EXPECT_EQ(view().selectedEntry, 1);

    // Solo also moves the selection to strip 0. Strip 1 is still muted and strip 2 is not soloed,
    // so the legend dims both.
    strip(0).soloButton.triggerClick();
    test::pump();
    EXPECT_EQ(drawn(), (std::vector<D> { { 3, white.withAlpha(0.7f), 1.7f, true }, { 0, orange, 2.6f, false } }))
        << "only the soloed strip is heard; the selected one comes last";
    EXPECT_EQ(dimmed(), (std::vector { false, true, true, false }));

    // An index equal to the number of channels picks the master. The solo stays on, so strip 0
    // remains the one channel with a curve, now faint again.
    view().onCurvePick(3); // the mix
    EXPECT_EQ(hub.selectedStrip, hub.reviewTab.masterStrip.get());
    EXPECT_TRUE(hub.reviewTab.masterStrip->selected);
    EXPECT_FALSE(strip(0).selected);
    EXPECT_EQ(view().selectedEntry, 3);
    EXPECT_EQ(drawn().front(), (D { 0, orange.withAlpha(0.5f), 1.0f, false }));

    // Strip 2 has no curve while strip 0 is soloed, but its legend entry can still be picked.
    view().onLegendPick(2);
    EXPECT_EQ(hub.selectedStrip, &strip(2));
    EXPECT_EQ(view().selectedEntry, 2);
    view().onLegendPick(3);
    EXPECT_EQ(hub.selectedStrip, hub.reviewTab.masterStrip.get());
}

TEST_F(SpectrumHubTest, StoredTakesOpenWithTheirChannelsCurvesAndLegendAndTheMastersFilters)
{
    auto& hub = makeHub();
    auto& lib = *hub.library();
    const auto session = lib.createSession("fixture", "Cab day", "Me", "cm").value();
    const auto ir = packfixture::ir(256);
    const auto captured = test::takes::capture(lib, session, { "grille_a", "room" }, ir).value().id;
    const auto irMix = test::takes::importIrs(lib, session, { "Room B.wav", "far" }, ir).value().id;
    hub.session = lib.findSession("fixture", session).value();
    // Listed after both takes are stored, so that either id can be selected from hub.takes.
    hub.takes = lib.listTakes("fixture", session).value();

    hub.selectTake(irMix);
    const auto texts = [this] {
        std::vector<juce::String> all;
        for (const auto& e : view().legend)
            all.push_back(e.text);
        return all;
    };
    // The legend drops the .wav ending and numbers the files from 1.
    EXPECT_EQ(texts(), (std::vector<juce::String> { "mic1 Room B (IR 1)", "mic2 far (IR 2)", "MIX" }));
    EXPECT_EQ(view().legend[1].colour, blue);
    EXPECT_EQ(drawn().size(), 3u);
    // Being shown and having a filter on are separate: the overlay has the master as its target
    // even while both filters are off.
    EXPECT_TRUE(view().overlay.shown) << "the master's filters, both off";
    EXPECT_FALSE(view().overlay.hpfOn || view().overlay.lpfOn);
    EXPECT_EQ(view().overlay.colour, white);

    hub.selectTake(captured);
    ASSERT_EQ(texts().size(), 3u);
    EXPECT_EQ(texts()[0], juce::String("mic1 ? (in1)   Center Cap r0")) << "the name, then the caption's place";
    // The room is the second channel here, yet not blue like the second IR file above: a captured
    // channel takes its colour from its slot, not from its index.
    EXPECT_EQ(view().legend[1].colour, violet) << "the room's place colour";
    // The mix's index moves with the channel count: 2 here, 3 with three channels.
    EXPECT_EQ(view().curves.back().pickIndex, 2) << "the mix, bold, last";
}

TEST_F(SpectrumHubTest, TheTopOfTheScaleIsSetByTheFirstDrawingAfterARebuildAndStaysWhileEditing)
{
    auto& hub = hubWithChannels();
    // Reads the last curve, which is the mix while the master is selected. With a strip selected,
    // that strip's curve can come last instead.
    const auto peak = [this] {
        const auto& mix = view().curves.at(view().curves.size() - 1).points;
        return *std::max_element(mix.begin(), mix.end());
    };
    ASSERT_FALSE(std::isnan(hub.spectrumTop));
    EXPECT_NEAR(peak(), -6.0, 1e-9) << "the mix peaks 6 dB below the top";
    const double top = hub.spectrumTop;

    // The synchronous notification runs the fader's callbacks before setValue returns, so no pump
    // is needed. Lowering all three channels by 12 dB lowers their sum by the same, from -6 to
    // -18.
    for (std::size_t i = 0; i < 3; ++i)
        strip(i).fader.setValue(-12.0, juce::sendNotificationSync);
    EXPECT_EQ(hub.spectrumTop, top);
    EXPECT_NEAR(peak(), -18.0, 0.01) << "the scale stayed; the mix went down";

    hub.rebuildMixer();
    EXPECT_NEAR(peak(), -6.0, 1e-9) << "a rebuild sets it again";
}

TEST_F(SpectrumHubTest, AnOverlayEditWritesTheTargetStripAndRecomputesOnlyOnCommit)
{
    auto& hub = hubWithChannels();
    hub.setSelectedStrip(&strip(1));
    strip(1).hpfButton.triggerClick();
    test::pump();
    // A reference, so the checks below read the overlay's current values. The curves are copied
    // instead, to keep the points from before the edit.
    auto& overlay = view().overlay;
    EXPECT_TRUE(overlay.shown);
    EXPECT_TRUE(overlay.hpfOn);
    EXPECT_FALSE(overlay.lpfOn);
    EXPECT_EQ(overlay.colour, blue);
    const auto before = view().curves;

    // One call carries both filters, the high-pass frequency and slope and then the low-pass ones.
    // The low-pass is off, yet its values are stored and shown while lpfOn stays false.
    view().onFilterChange(400.0, 48, 5000.0, 24);
    EXPECT_EQ(strip(1).hpfHz, 400.0);
    EXPECT_EQ(strip(1).hpfSlope, 48);
    EXPECT_EQ(strip(1).lpfHz, 5000.0);
    EXPECT_EQ(strip(1).lpfSlope, 24);
    EXPECT_EQ(std::make_tuple(overlay.hpfOn, overlay.hpfHz, overlay.hpfSlope, overlay.lpfOn, overlay.lpfHz,
                              overlay.lpfSlope),
              std::make_tuple(true, 400.0, 48, false, 5000.0, 24));
    EXPECT_TRUE(hub.mixEdited);
    // Strip 1 is selected and heard, so the last curve is its own.
    EXPECT_EQ(view().curves.back().points, before.back().points) << "no spectrum before the commit";

    view().onFilterCommit();
    // The low-pass is still off, so the change in the points comes from the high-pass at 400 Hz.
    EXPECT_NE(view().curves.back().points, before.back().points) << "the commit draws the high-pass";

    // With nothing selected the master is the target.
    hub.selectedStrip = nullptr;
    view().onFilterChange(100.0, 12, 9000.0, 36);
    EXPECT_EQ(hub.reviewTab.masterStrip->hpfHz, 100.0);
    EXPECT_EQ(hub.reviewTab.masterStrip->lpfSlope, 36);
    EXPECT_EQ(overlay.colour, white);

    // A mixer without strips hides the overlay again.
    hub.takeChannels.clear();
    // Emptied together with takeChannels, because the two lists belong together index by index.
    hub.channelIrs.clear();
    hub.rebuildMixer();
    EXPECT_FALSE(overlay.shown);
    EXPECT_TRUE(view().curves.empty());
    view().onFilterChange(300.0, 6, 900.0, 6);
    EXPECT_FALSE(overlay.shown) << "no target";
}

TEST_F(SpectrumHubTest, TheMenuSwitchesTheLegendAndTheAnalyser)
{
    auto& hub = hubWithChannels();
    // Item 1 is the analyser and item 2 the legend. The menu is built anew on each call, so the
    // ticks show the state at that moment.
    const auto ticks = [&hub] {
        std::map<int, bool> ticked;
        // Held in a local because the iterator refers to the menu's items and does not own them.
        const auto menu = hub.spectrumMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            ticked[it.getItem().itemID] = it.getItem().isTicked;
        return ticked;
    };
    EXPECT_EQ(ticks(), (std::map<int, bool> { { 1, true }, { 2, true } }));

    // The legend's click areas are there once it has been painted, so the view gets a size and is
    // drawn into an image before they are read.
    view().setSize(600, 270);
    juce::Image image(juce::Image::ARGB, 600, 270, true);
    {
        juce::Graphics g(image);
        view().paintEntireComponent(g, false);
    }
    ASSERT_EQ(view().legendAreas.size(), 4u);
    // Kept for a click on the same spot after the legend has gone.
    const auto firstItem = view().legendAreas[0].getCentre().toFloat();

    // Hands the item's id straight to the handler, without opening a menu.
    hub.spectrumMenuAnswered(2);
    EXPECT_TRUE(view().legend.empty());
    EXPECT_EQ(view().selectedEntry, -1);
    {
        juce::Graphics g(image);
        view().paintEntireComponent(g, false);
    }
    EXPECT_TRUE(view().legendAreas.empty());
    int legendPicks = 0;
    // A copy of the callback already set, so that the counting one can still pass a pick on.
    auto pick = view().onLegendPick;
    view().onLegendPick = [&](int k) {
        ++legendPicks;
        pick(k);
    };
    const auto now = juce::Time::getCurrentTime();
    view().mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), firstItem, {}, 0, 0, 0, 0, 0,
                                      &view(), &view(), now, firstItem, now, 1, false));
    EXPECT_EQ(legendPicks, 0) << "no area takes the click";
    EXPECT_EQ(ticks(), (std::map<int, bool> { { 1, true }, { 2, false } }));

    // The gear opens the menu at the view's button.
    const juce::Point<float> gear { 20.0f, 20.0f };
    view().mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), gear, {}, 0, 0, 0, 0, 0,
                                      &view(), &view(), now, gear, now, 1, false));
    // The menu comes up through the message loop; a loaded machine takes longer.
    test::pumpUntil([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 5000);
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "a menu was up";
    // The menu's answer also comes through the message loop, so it gets time to arrive before the
    // legend is checked.
    test::pumpUntil(nullptr, 50);
    EXPECT_TRUE(view().legend.empty()) << "dismissed, it changes nothing";

    hub.spectrumMenuAnswered(2);
    EXPECT_EQ(view().legend.size(), 4u);
    hub.spectrumMenuAnswered(1);
    EXPECT_FALSE(hub.liveAnalyserOn);
    // A popup menu answers 0 when it closes without a choice, and both ticks must stay as they
    // were.
    hub.spectrumMenuAnswered(0);
    EXPECT_EQ(ticks(), (std::map<int, bool> { { 1, false }, { 2, true } }));
}

TEST_F(SpectrumHubTest, TheLiveAnalyserDrawsOneCurvePerReadyBlockOnlyWhileItCanBeSeenAndHeard)
{
    auto& hub = hubWithChannels();
    auto& engine = hub.engine;
    // A 1 kHz tone in the analyser's block.
    const auto fill = [&engine] {
        for (std::size_t k = 0; k < engine.scopeCopy.size(); ++k)
            engine.scopeCopy[k] = static_cast<float>(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0
                                                                     * static_cast<double>(k) / engine.sampleRate));
        // The flag is set after the samples with release order, so a reader that sees it with
        // acquire order also sees the whole block.
        engine.scopeCopyFull.store(true, std::memory_order_release);
    };
    // The source is taken back first so that start can succeed, and kind 0 then leaves nothing
    // playing. An ASSERT in here ends the lambda, not the test.
    const auto play = [&engine](std::uint32_t kind) {
        engine.source.take();
        if (kind != 0) {
            ASSERT_TRUE(engine.source.start(kind));
        }
    };

    hub.showPage(CaptureComponent::mixPage);
    play(2);
    fill();
    // One tick by hand: it uses the block, clears the flag and draws 256 points.
    hub.updateSpectrum();
    ASSERT_EQ(view().liveCurve.size(), 256u);
    EXPECT_FALSE(engine.scopeCopyFull.load());
    const auto peak = std::max_element(view().liveCurve.begin(), view().liveCurve.end()) - view().liveCurve.begin();
    // The points are evenly spaced in log frequency, from 20 Hz at index 0 to 20 kHz at index 255.
    // 1 kHz falls near index 144, and the allowed 0.1 octave is about 2.6 points.
    const double peakHz = 20.0 * std::pow(1000.0, static_cast<double>(peak) / 255.0);
    EXPECT_NEAR(std::log2(peakHz / 1000.0), 0.0, 0.1) << "the tone's band";
    // The first block moves the curve 40 % of the way up, which puts the peak at about -72 dB.
    EXPECT_NEAR(view().liveCurve[static_cast<std::size_t>(peak)], -120.0 + 0.4 * 120.0, 0.5)
        << "eased from -120 toward the peak at 0 dB";
    const auto first = view().liveCurve;
    // The easing advances with each block and not with each tick, or the curve would creep on
    // between blocks.
    hub.updateSpectrum();
    EXPECT_EQ(view().liveCurve, first) << "no new block, no change";

    struct Row {
        const char* name;
        int page;
        bool on;
        std::uint32_t kind;
        bool take;
    };
    const Row rows[] = {
        { "another page in view", CaptureComponent::capturePage, true, 2, true },
        { "the analyser switched off", CaptureComponent::mixPage, false, 2, true },
        { "nothing plays", CaptureComponent::mixPage, true, 0, true },
        { "no take in view", CaptureComponent::mixPage, true, 1, false },
    };
    // Each row first proves that the curve is there, then breaks one condition and expects it
    // gone. The page and the switch are set again at the top because the row before may have
    // changed them. Kinds 1 and 2 both count as playing.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hub.showPage(CaptureComponent::mixPage);
        hub.liveAnalyserOn = true;
        play(1);
        fill();
        hub.updateSpectrum();
        ASSERT_FALSE(view().liveCurve.empty());

        hub.showPage(row.page);
        hub.liveAnalyserOn = row.on;
        play(row.kind);
        // Put back at the end of the row; an empty list left behind would leave the next row
        // without a take to begin with.
        const auto irs = hub.channelIrs;
        if (!row.take)
            hub.channelIrs.clear();
        fill();
        hub.updateSpectrum();
        EXPECT_TRUE(view().liveCurve.empty());
        // The flag stays set when no curve is wanted, so the block is not used up. The next row's
        // fill writes over it.
        EXPECT_TRUE(engine.scopeCopyFull.load()) << "the block waits";
        hub.channelIrs = irs;
    }
}

} // namespace
