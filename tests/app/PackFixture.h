#pragma once

// The pack maker in a test: an author's library with one session of two
// captured takes (two grille microphones, a "Main" mix each, and a "B only"
// mix of the first that mutes its first microphone), the program's
// temporary base inside the test's own folder, a host over that library, and
// seams that record what the maker asks of the desktop.

#include "app/panels/PackMaker.h"

#include "export/ReportRows.h"
#include "tests/export/Fixtures.h"
#include "tests/audio/MessagePump.h"
#include "tests/library/CaptureData.h"
#include "tests/library/OpenStore.h"
#include "tests/persist/BuildPlace.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test::pack {

namespace lib = tarn::library;
using tarn::ui::PackMaker;

using tarn::exportplan::fixtures::completeRig;

// A captured take a pack may carry: two grille microphones that state their
// distance, IRs of noise, the complete rig, a "Main" mix, and with `bOnly` a
// mix "B only" that mutes the first microphone.
inline lib::NewTake packableTake(lib::Library& library, lib::Id<lib::SessionTag> into, std::uint32_t seed, bool bOnly,
                                 std::optional<lib::Rig> rig = completeRig())
{
    auto d = librarytest::makeCapture(2, 4800, 4800);
    d.capture.rig = std::move(rig);
    std::vector<std::vector<float>> irs;
    irs.reserve(2);
    for (std::size_t i = 0; i < 2; ++i) {
        d.capture.channels[i].ir = irs.emplace_back(packtest::noise(4800, static_cast<std::uint32_t>(7 * i) + seed));
        d.capture.channels[i].setup.distanceMm = 20.0;
        d.capture.channels[i].setup.distanceUnit = "cm";
    }
    const auto take = library.commitCapture("x", into, d.capture).value();
    if (bOnly) {
        std::vector<lib::ChannelStrip> strips;
        const auto channels = library.channels("x", take.id).value();
        for (const auto& channel : channels) {
            korvex::blend::Strip strip;
            strip.mute = strips.empty();
            strips.push_back({ channel.id, strip });
        }
        EXPECT_TRUE(library.saveMix("x", take.id, "B only", {}, strips).ok());
    }
    return take;
}

class PackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(author.store, nullptr);
        session = author.lib().createSession("x", "Cab day", "Ada Quill", "cm").value();
        ASSERT_TRUE(author.lib().setRig("x", session, completeRig()).ok());
        for (int i = 0; i < 2; ++i)
            takes.push_back(capture(session));
        current = session;
        selection.khz48 = true;
        selection.samples1024 = true;
    }

    void TearDown() override
    {
        maker.reset();
        pumpUntil(nullptr, 20);
    }

    lib::NewTake capture(lib::Id<lib::SessionTag> into)
    {
        return packableTake(author.lib(), into, static_cast<std::uint32_t>(takes.size()), takes.empty());
    }

    PackMaker::Host host()
    {
        PackMaker::Host h;
        h.library = [this] { return libraryOpen ? author.store.get() : nullptr; };
        h.session = [this] { return current; };
        h.takeTitle = [](const lib::Take& take) { return tarn::takeTitle(take); };
        h.micModelName = [](std::optional<lib::Id<lib::MicModelTag>> id) {
            return id ? "Mic " + juce::String(id->value) : juce::String();
        };
        h.selection = [this] { return selection; };
        h.authorSaved = [this](const std::string& name) { savedAuthors.push_back(name); };
        h.version = "v0.4.0";
        return h;
    }

    PackMaker::Seams seams()
    {
        PackMaker::Seams s;
        s.chooseSave = [this](const juce::String& title, const juce::File& initial, const juce::String& patterns) {
            asked.push_back({ title, initial, patterns });
            if (answers.empty()) {
                ADD_FAILURE() << "a save chooser nobody answers";
                return juce::File();
            }
            auto file = answers.front();
            answers.pop_front();
            return file;
        };
        s.boxShown = [this](juce::AlertWindow& box) { boxes.emplace_back(&box); };
        s.openInDesktop = [this](const std::string& path) {
            opened.push_back(path);
            return openFails;
        };
        return s;
    }

    PackMaker& makeMaker(PackMaker::Seams s)
    {
        maker = std::make_unique<PackMaker>(host(), std::move(s));
        return *maker;
    }
    PackMaker& makeMaker() { return makeMaker(seams()); }

    // The maker loaded with the session, its title and licence typed.
    PackMaker& loadedMaker(PackMaker::Seams s)
    {
        auto& m = makeMaker(std::move(s));
        m.load();
        m.dialog().titleField.setText("Blue Room Cab", false);
        m.dialog().licenceField.setText("Free for any use.", false);
        m.replan();
        return m;
    }
    PackMaker& loadedMaker() { return loadedMaker(seams()); }

    // Runs the loop until no build runs (at most 60 s).
    bool buildEnds() { return pumpUntil([this] { return !maker->building(); }, 60000); }

    juce::String status() const { return maker->dialog().resultLine.getText(); }

    struct Asked {
        juce::String title;
        juce::File initial;
        juce::String patterns;
    };

    packtest::Place place;
    librarytest::OpenStore author { place.dir / "author.db" };
    lib::Id<lib::SessionTag> session;
    std::vector<lib::NewTake> takes;
    std::optional<lib::Id<lib::SessionTag>> current;
    bool libraryOpen = true;
    tarn::exportplan::Selection selection;
    std::vector<std::string> savedAuthors;

    std::deque<juce::File> answers;
    std::vector<Asked> asked;
    std::vector<juce::Component::SafePointer<juce::AlertWindow>> boxes;
    std::vector<std::string> opened;
    std::error_code openFails;

    std::unique_ptr<PackMaker> maker;
};

} // namespace test::pack
