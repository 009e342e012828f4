// Capturing through the real Capture page on a JACK server with the dummy
// backend, started by the test: the main component opens the server's
// "system" device through the device rule, a session gets its rig through the
// form's boxes, Mic A and the room mic play the noise and a sweep through a
// known cabinet (our own client, see tests/audio/JackCabinet.h), and the take
// is stored, replaced, discarded, kept for "Retry saving", rejected, or lost
// with the device.

#include "tests/app/HubFixture.h"
#include "tests/app/JackHub.h"
#include "tests/audio/JackCabinet.h"
#include "tests/library/TestFiles.h"

#include "kit/sql/SqliteApi.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarn::library;
using test::hub::messageOf;
using test::pumpUntil;

// The cabinet's IR measured offline, as the engine's own JACK test has it.
struct Offline : test::JackCabinetTest {
    using test::JackCabinetTest::offlineCabinet;
};

// Mic A on input 1 and the room mic on input 3, the room later and quieter;
// the noise's held peaks come out within -26..-12 dB.
const std::vector<test::CabinetMicrophone> kMics = { { 0, 0, 0.7f }, { 2, 41, 0.5f } };

class CaptureEndToEnd : public test::hub::HubTest {
protected:
    void TearDown() override
    {
        destroyHub(); // before the server goes
        player.stop();
        server.stop();
        HubTest::TearDown();
    }

    // The hub on the server's "system" device, with a session whose rig the
    // form's boxes state, on the Capture page.
    CaptureComponent& openPage()
    {
        auto& hub = makeHub();
        // On screen, as in the window: the noise stops while its button is hidden.
        hub.setSize(1280, 880);
        hub.addToDesktop(0);
        hub.setVisible(true);
        test::hub::openJack(hub);
        EXPECT_TRUE(pumpUntil([&] { return hub.inputCount >= 3; }, 10000)) << "inputs: " << hub.inputCount;

        EXPECT_TRUE(hub.createSession("S", false));
        auto& form = hub.sessionTab.form;
        for (auto* box : { &form.instrumentBox, &form.enclosureBox, &form.backBox, &form.countBox, &form.sizeBox,
                           &form.tweeterBox, &form.cabBox, &form.ampTypeBox })
            if (box->getSelectedId() == 0 && box->getNumItems() > 0)
                box->setSelectedId(box->getItemId(0), juce::sendNotificationSync);
        pumpUntil(nullptr, 50);
        EXPECT_TRUE(hub.reachablePages().capture) << form.missingFields().joinIntoString(", ");
        hub.showPage(CaptureComponent::capturePage);

        hub.places[0].model = "SM57";
        hub.places[4] = { .on = true, .model = "C414", .distanceMm = 1500.0 };
        hub.setInput(0, 0);
        hub.setInput(4, 2);
        hub.setupChanged();
        // A sweep of one second, as the engine's own JACK test plays, keeps a
        // loaded machine from skipping cycles during it: with no length
        // chosen in the sweep box the engine's is used.
        hub.captureTab.sweepBox.setSelectedId(0, juce::dontSendNotification);
        hub.engine.sweepLength = 1.0;
        return hub;
    }

    // Our client plays the cabinet from the engine's first output into the
    // mics' inputs (a second client's adds to the first's).
    void startCabinet(const std::vector<test::CabinetMicrophone>& mics) { startCabinet(mics, player); }
    void startCabinet(const std::vector<test::CabinetMicrophone>& mics, test::ChildProcess& player)
    {
        test::startCabinet(player, server.name(), mics);
    }

    void levelsSet(CaptureComponent& hub) { test::hub::levelsSet(hub); }

    // Clicks Capture and waits for the sweep's result. False when the server
    // skipped cycles meanwhile (the recording is then broken, as a dropout on
    // real hardware would break it).
    bool captureClicked(CaptureComponent& hub)
    {
        auto* device = hub.openDevice();
        const int xruns = device != nullptr ? device->getXRunCount() : 0;
        hub.captureTab.captureButton.triggerClick();
        EXPECT_TRUE(pumpUntil([&] { return hub.capturing; }, 5000));
        EXPECT_EQ(hub.statusText, "Capturing 2 mic(s), one 1 s sweep...");
        if (duringSweep)
            duringSweep();
        // Cycles skipped while the sweep plays break it; later ones (the
        // pipeline keeps the cores busy) do not.
        EXPECT_TRUE(pumpUntil([&] { return !hub.engine.capturing.load(); }, 20000)) << "the sweep did not end";
        device = hub.openDevice();
        const bool clean = device == nullptr || device->getXRunCount() == xruns;
        EXPECT_TRUE(pumpUntil([&] { return !hub.captureRunning(); }, 20000)) << "the capture did not end";
        if (!clean)
            std::cerr << "the server skipped " << device->getXRunCount() - xruns << " cycles\n";
        return clean;
    }
    // Runs once the sweep has started.
    std::function<void()> duringSweep;

    // Runs the case again, at most three times, while the server skips cycles.
    void runCase(const std::function<bool()>& body)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (body())
                return;
            destroyHub();
            std::filesystem::remove_all(data / "library.db");
            player.stop();
        }
        ADD_FAILURE() << "the server skipped cycles during every attempt";
    }

    std::vector<Take> takes()
    {
        auto listed = owned->library()->listTakes("read", owned->session->id);
        EXPECT_TRUE(listed.ok());
        return listed.ok() ? listed.value() : std::vector<Take> {};
    }

    std::vector<std::vector<float>> irsOf(Id<TakeTag> take)
    {
        auto audio = owned->library()->loadTakeAudio("read", take, AudioRole::ir);
        EXPECT_TRUE(audio.ok());
        std::vector<std::vector<float>> irs;
        if (audio.ok())
            for (auto& channel : audio.value().channels)
                irs.push_back(channel.samples);
        return irs;
    }

    void SetUp() override
    {
        HubTest::SetUp();
        ASSERT_TRUE(server.start()) << "jackd did not start";
        ASSERT_TRUE(server.waitUntilListed()) << "the JACK server " << server.name() << " did not come up";
    }

    test::JackServer server { 48000.0 };
    test::ChildProcess player;
};

TEST_F(CaptureEndToEnd, ATakeIsStoredThenReplacedKeptTwiceOrDiscarded)
{
    runCase([&] {
        auto& hub = openPage();
        startCabinet(kMics);
        levelsSet(hub);
        if (!captureClicked(hub))
            return false;
        EXPECT_TRUE(hub.statusText.startsWith("Take 1 saved to S (2 mics, one sweep)")) << hub.statusText;
        auto stored = takes();
        EXPECT_EQ(stored.size(), 1u);
        if (stored.size() != 1u)
            return true;
        EXPECT_EQ(stored[0].source, "capture");
        auto channels = hub.library()->channels("read", stored[0].id);
        EXPECT_TRUE(channels.ok());
        if (!channels.ok() || channels.value().size() != 2u)
            return true;
        EXPECT_EQ(channels.value()[0].slot, std::optional<std::string>("grille_a"));
        EXPECT_EQ(channels.value()[0].input, std::optional<int>(1));
        EXPECT_EQ(channels.value()[1].slot, std::optional<std::string>("room"));
        EXPECT_EQ(channels.value()[1].input, std::optional<int>(3));
        EXPECT_EQ(channels.value()[1].measurements->delaySamples, kMics[1].delay);
        auto raw = hub.library()->loadTakeAudio("read", stored[0].id, AudioRole::raw);
        EXPECT_TRUE(raw.ok() && raw.value().channels.size() == 2u && !raw.value().channels[0].samples.empty());

        // The IRs are the cabinet's, at each microphone's delay and level.
        const auto reference = Offline::offlineCabinet(hub.capture.sweep, 48000.0);
        const auto irs = irsOf(stored[0].id);
        EXPECT_EQ(irs.size(), 2u);
        for (std::size_t m = 0; m < irs.size() && m < kMics.size(); ++m) {
            const double level = kMics[m].gain / kMics[0].gain;
            const auto delay = static_cast<std::size_t>(kMics[m].delay);
            double worst = 0.0;
            for (std::size_t i = 0; i + delay < irs[m].size() && i < reference.size(); ++i)
                worst = std::max(worst, std::abs(irs[m][i + delay] - level * reference[i]));
            EXPECT_LT(worst, 1e-5) << "mic " << m << " differs from the cabinet";
        }

        // The same set-up again: the question, answered three ways.
        struct Answer {
            std::function<void(juce::AlertWindow&)> give;
            std::size_t takes;
            const char* status;
        };
        const Answer answers[] = {
            { [](juce::AlertWindow& box) {
                  static_cast<juce::Component&>(box).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
              },
              2, "Take 2 saved to S" },
            { [](juce::AlertWindow& box) { test::hub::answer(box, "Replace"); }, 2, "Take 2 replaced in S" },
            { [](juce::AlertWindow& box) { test::hub::answer(box, "Discard"); }, 2,
              "Capture discarded - Take 2 kept unchanged." },
        };
        for (const auto& answer : answers) {
            SCOPED_TRACE(answer.status);
            levelsSet(hub);
            const auto shown = boxes.size();
            if (!captureClicked(hub))
                return false;
            EXPECT_EQ(boxes.size(), shown + 1);
            if (boxes.size() != shown + 1 || boxes.back() == nullptr)
                return true;
            EXPECT_TRUE(boxes.back()->getName().startsWith("Replace Take ")) << boxes.back()->getName();
            answer.give(*boxes.back());
            pumpUntil([&] { return hub.questionCapture == nullptr; }, 5000);
            EXPECT_EQ(takes().size(), answer.takes);
            EXPECT_TRUE(hub.statusText.startsWith(answer.status)) << hub.statusText;
        }
        return true;
    });
}

TEST_F(CaptureEndToEnd, ALockedLibraryKeepsTheCaptureUntilRetrySavingStoresTheSameIrs)
{
    // Another process takes the library's write lock when told; it is forked
    // before this process opens the file.
    librarytest::Child writer(librarytest::holdWriteLock(data / "library.db", true));
    runCase([&] {
        auto& hub = openPage();
        sqlite3_busy_timeout(hub.holder.store->state.connection.handle(), 50); // the program waits 5 s
        startCabinet(kMics);
        levelsSet(hub);
        writer.signal();
        char holding = 0;
        EXPECT_TRUE(writer.wait(&holding) && holding == 'y');
        const bool clean = captureClicked(hub);
        EXPECT_NE(hub.keptCapture, nullptr);
        EXPECT_TRUE(hub.statusText.startsWith("The take was not saved: ")) << hub.statusText;
        EXPECT_TRUE(hub.statusText.endsWith("\nThe capture is kept: Retry saving, or Discard it.")) << hub.statusText;
        EXPECT_TRUE(hub.captureTab.retryButton.isVisible());
        EXPECT_TRUE(hub.captureTab.discardButton.isVisible());
        writer.signal();
        EXPECT_EQ(writer.finish(), 0);
        if (!clean || hub.keptCapture == nullptr)
            return true; // the writer is gone: no second attempt
        const auto kept = hub.keptCapture->irs;

        hub.captureTab.retryButton.triggerClick();
        EXPECT_TRUE(pumpUntil([&] { return hub.keptCapture == nullptr; }, 5000));
        EXPECT_FALSE(hub.captureTab.retryButton.isVisible());
        EXPECT_FALSE(hub.captureTab.discardButton.isVisible());
        const auto stored = takes();
        EXPECT_EQ(stored.size(), 1u);
        if (!stored.empty()) {
            EXPECT_EQ(irsOf(stored[0].id), kept) << "bit for bit what was kept";
        }
        return true;
    });
}

TEST_F(CaptureEndToEnd, AClippingInputRejectsTheWholeSet)
{
    runCase([&] {
        auto& hub = openPage();
        startCabinet(kMics);
        levelsSet(hub);
        // The room's gain turned far up once the sweep runs, before its loud part.
        test::ChildProcess loud;
        duringSweep = [&] { startCabinet({ { 2, 41, 8.0f } }, loud); };
        // The second client joining mid-sweep can make the server skip a few
        // cycles; a sweep it spoilt counts when the gate still saw the clip.
        const bool clean = captureClicked(hub);
        const bool clipped
            = hub.statusText.startsWith("REJECTED - whole set (retake is cheap):\n  mic2 (in3): clipped");
        if (!clean && !clipped)
            return false;
        EXPECT_TRUE(clipped) << hub.statusText;
        EXPECT_FALSE(hub.statusText.contains("mic1")) << hub.statusText;
        EXPECT_EQ(hub.captureTab.cards[4].resultLine.getText(), "OVERLOAD - clipped");
        EXPECT_TRUE(takes().empty());
        return true;
    });
}

TEST_F(CaptureEndToEnd, AServerStoppedMidSweepSavesNothingAndSaysSoUntilTheUserActs)
{
    auto& hub = openPage();
    startCabinet(kMics);
    levelsSet(hub);
    // A first sweep leaves its result on the cards, stored or not.
    captureClicked(hub);
    ASSERT_TRUE(hub.captureTab.cards[0].resultLine.isVisible());
    const auto stored = takes().size();

    // Two seconds into a longer sweep the server goes.
    hub.engine.sweepLength = 4.0;
    hub.captureTab.captureButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return hub.capturing; }, 5000));
    pumpUntil(nullptr, 2000);
    server.stop();
    EXPECT_TRUE(pumpUntil([&] { return !hub.capturing; }, 15000));
    const juce::String told = "Capture interrupted: the audio device stopped or restarted during the sweep. Nothing "
                              "was saved - capture again.";
    EXPECT_EQ(hub.statusText, told);
    // A second later the line still says it, over the missing device's hint,
    // and no card shows the first sweep's result as this one's.
    pumpUntil(nullptr, 1000);
    EXPECT_EQ(hub.captureTab.statusLabel.getText(), told);
    for (const auto& card : hub.captureTab.cards)
        EXPECT_FALSE(card.resultLine.isVisible()) << card.resultLine.getText();
    EXPECT_EQ(takes().size(), stored);
}

} // namespace
