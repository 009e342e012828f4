// Importing an opened pack into the library: the pack with the most rows
// (500 takes of six microphones, 32 mixes each) and the one with the most
// sample bytes (14 takes of six two-second IRs at 384 kHz).
//
// First the library's import on its own, in one go, each into a new library:
// the fastest of three rounds of each in milliseconds, and the slower of the
// two as FIGURE pack_import_slowest_ms. Then the same packs through the real
// main component on a virtual display of this program's own, handed over as
// an opening hands them (the message thread takes the pack in slices under
// the panel), with a watchdog timing how long the message thread goes without
// turning: FIGURE pack_import_longest_stall_ms, the longest over both packs
// from the handing over to the end of the import (the panel going). The
// opening of the session that follows, the same as opening it from the
// session list, is printed apart. Over the session the pack with the most
// rows became, "Make pack..." is clicked on the Export page with the watchdog
// on: FIGURE pack_maker_open_longest_stall_ms, the longest from the click to
// the dialog filled with every take (the session read in slices).
//
// The folder is FERROW_BENCH_DIR when set, else "pack-bench" in the current
// folder.

#include "app/CaptureComponent.h"

#include "bench/BenchFolder.h"
#include "library/AppStore.h"
#include "library/OpenLibrary.h"
#include "tests/app/QuietSettings.h"
#include "tests/app/Watchdog.h"
#include "tests/audio/MessagePump.h"
#include "tests/persist/PackMutations.h"
#include "tests/ui/VirtualDisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path folder() { return benchsupport::benchFolder("pack-bench"); }

// The fastest import of the contents into a new library, in ms; -1 on a refusal.
double fastestImport(const tarn::pack::Contents& contents, const char* name)
{
    double best = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 3; ++round) {
        const auto path = folder() / "import.db";
        for (const char* suffix : { "", "-wal", "-shm", "-journal" })
            std::filesystem::remove(path.string() + suffix);
        auto opened = tarn::library::openFile(path, tarn::library::OpenKind::defaultFile, {});
        if (!opened.ok()) {
            std::fprintf(stderr, "%s: the library did not open: %s\n", name, opened.refusal().message.c_str());
            return -1.0;
        }
        tarn::pack::Seal seal {};
        seal[0] = static_cast<std::uint8_t>(round + 1);
        const auto t0 = Clock::now();
        const auto imported = opened.value().store->packs.importPack("The pack was not opened", contents, seal,
                                                                     "bench.ferrowpack");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!imported.ok()) {
            std::fprintf(stderr, "%s: %s [%s]\n", name, imported.refusal().message.c_str(),
                         imported.refusal().detail.c_str());
            return -1.0;
        }
        best = std::min(best, ms);
    }
    std::printf("%s: %.1f ms\n", name, best);
    return best;
}

// Calls `gone` when the component it listens to is hidden.
struct Hidden : juce::ComponentListener {
    std::function<void()> gone;
    void componentVisibilityChanged(juce::Component& component) override
    {
        if (!component.isVisible())
            gone();
    }
};

// The longest the message thread went without turning from the click on
// "Make pack..." to the dialog filled with the open session's takes, in ms;
// -1 when the dialog did not fill.
double makerStall(CaptureComponent& hub)
{
    auto& maker = hub.packMaker;
    auto& dialog = maker.dialog();
    hub.showPage(CaptureComponent::exportPage);
    test::pumpUntil(nullptr, 200);
    if (!hub.exportTab.packButton.isEnabled()) {
        std::fprintf(stderr, "make pack: the button is off\n");
        return -1.0;
    }
    double longest = 0.0;
    double ms = 0.0;
    {
        test::Watchdog watchdog;
        test::pumpUntil(nullptr, 100);
        watchdog.takeLongest();
        const auto t0 = Clock::now();
        hub.exportTab.packButton.triggerClick();
        test::pumpUntil([&] { return dialog.isShowing() && !maker.reading(); }, 600000);
        longest = watchdog.cut();
        ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    const auto takes = maker.source().takes.size();
    const bool filled = takes > 0 && dialog.takeList.items.size() == takes;
    if (auto* window = dialog.findParentComponentOfClass<juce::DialogWindow>())
        window->getCloseButton()->triggerClick();
    test::pumpUntil([&] { return dialog.getParentComponent() == nullptr; }, 5000);
    if (!filled) {
        std::fprintf(stderr, "make pack: the dialog did not fill: %s\n",
                     dialog.resultLine.getText().toRawUTF8());
        return -1.0;
    }
    std::printf("make pack over %zu takes: %.1f ms to the dialog filled, the longest stall %.1f ms\n", takes, ms,
                longest);
    return longest;
}

// The longest the message thread went without turning while the main
// component took the contents in, in ms; -1 when the pack did not become a
// session. With `maker`, then the stall of "Make pack..." over that session.
double longestStall(tarn::pack::Contents contents, const char* name, double* maker = nullptr)
{
    const auto data = folder() / "hub";
    std::filesystem::remove_all(data);
    test::writeQuietSettings(data);
    ::setenv("FERROW_DATA_DIR", data.c_str(), 1);
    auto hub = std::make_unique<CaptureComponent>(data / "library.db", CaptureComponent::Seams {});
    hub->setSize(1280, 880);
    test::pumpUntil(nullptr, 200);
    const auto sessionsBefore = hub->library()->listSessions("bench").value().size();

    tarn::packopen::Outcome outcome;
    outcome.fileName = "bench.ferrowpack";
    outcome.contents.emplace();
    outcome.contents->contents = std::move(contents);
    outcome.contents->seal[0] = 7;

    double longest = -1.0;
    double opening = 0.0;
    const auto t0 = Clock::now();
    {
        test::Watchdog watchdog;
        // The import ends as the panel goes; the session's opening follows.
        Hidden panelGone;
        panelGone.gone = [&] {
            if (longest < 0.0)
                longest = watchdog.cut();
        };
        hub->packOpenPanel.addComponentListener(&panelGone);
        test::pumpUntil(nullptr, 100);
        watchdog.takeLongest();
        // As the opening's posted call hands the pack over, the panel up.
        hub->showJobPanel("Opening the pack", "bench.ferrowpack", false);
        hub->later([&hub, &outcome] { hub->packOpened(std::move(outcome)); });
        test::pumpUntil([&] { return hub->packImport == nullptr && longest >= 0.0; }, 600000);
        test::pumpUntil(nullptr, 100);
        opening = watchdog.takeLongest();
        hub->packOpenPanel.removeComponentListener(&panelGone);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (maker != nullptr)
        *maker = makerStall(*hub);
    const auto sessionsAfter = hub->library()->listSessions("bench").value().size();
    hub.reset();
    if (sessionsAfter != sessionsBefore + 1) {
        std::fprintf(stderr, "%s: the pack did not become a session\n", name);
        return -1.0;
    }
    std::printf("%s through the main component: %.1f ms in all, the longest stall %.1f ms while it was taken in, "
                "then %.1f ms while its session opened\n",
                name, ms, longest, opening);
    return longest;
}

} // namespace

int main()
{
    const double rows = fastestImport(packfuzz::mostRows(), "most rows");
    const double bytes = fastestImport(packfuzz::mostBytes(), "most bytes");
    if (rows < 0.0 || bytes < 0.0)
        return 1;

    test::ui::VirtualDisplay display;
    if (!display.running()) {
        std::fprintf(stderr, "pack_import_bench: %s\n", display.error().c_str());
        return 1;
    }
    double stall = 0.0;
    double maker = -1.0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        const double rowsStall = longestStall(packfuzz::mostRows(), "most rows", &maker);
        const double bytesStall = longestStall(packfuzz::mostBytes(), "most bytes");
        if (rowsStall < 0.0 || bytesStall < 0.0 || maker < 0.0)
            return 1;
        stall = std::max(rowsStall, bytesStall);
    }
    std::printf("FIGURE pack_import_slowest_ms %.1f\n", std::max(rows, bytes));
    std::printf("FIGURE pack_import_longest_stall_ms %.1f\n", stall);
    std::printf("FIGURE pack_maker_open_longest_stall_ms %.1f\n", maker);
    return 0;
}
