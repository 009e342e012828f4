#pragma once

// The main component over real library files: a fixture on HubTest that
// records every box the hub shows (its message and buttons, kept after the
// box is gone), answers file choosers from a queue, and counts quits.

#include "tests/app/HubFixture.h"

#include "library/StoreState.h"

#include <deque>
#include <string>
#include <vector>

namespace test::hub {

struct Shown {
    juce::String title;
    juce::String message;
    juce::StringArray buttons;
};

class RoadTest : public HubTest {
protected:
    CaptureComponent& makeRoadHub(CaptureComponent::LibraryStart start = CaptureComponent::LibraryStart::inConstructor)
    {
        CaptureComponent::Seams seams;
        seams.boxShown = [this](juce::AlertWindow& box) {
            boxes.emplace_back(&box);
            shown.push_back({ box.getName(), messageOf(box), buttonsOf(box) });
        };
        seams.chooseFiles = [this](const CaptureComponent::ChooserRequest& request) {
            requests.push_back(request.title);
            juce::Array<juce::File> files;
            if (!chosen.empty()) {
                if (!chosen.front().empty())
                    files.add(juce::File(chosen.front().string()));
                chosen.pop_front();
            }
            return files;
        };
        seams.quit = [this] { ++quits; };
        return makeHub(std::move(seams), start);
    }

    // A library file of this program holding the rows that the SQL inserts.
    static void makeLibrary(const std::filesystem::path& path, const std::string& sql = {})
    {
        auto made = tarn::library::StoreState::open(path, {}, false, -1);
        ASSERT_TRUE(made.ok()) << made.refusal().message;
        if (!sql.empty())
            made.value().connection.exec(sql);
    }

    // SQL on the hub's own connection: a temporary trigger there makes one
    // step of the library refuse, leaving the file as it is.
    static void onHub(CaptureComponent& hub, const std::string& sql) { hub.holder.store->state.connection.exec(sql); }

    // Waits until the hub has shown that many boxes in all.
    bool shownCount(std::size_t count, int ms = 20000)
    {
        return pumpUntil([&] { return shown.size() >= count; }, ms);
    }

    // The last box, while it is up.
    juce::AlertWindow* lastBox() const { return boxes.empty() ? nullptr : boxes.back().getComponent(); }

    std::vector<Shown> shown;
    std::deque<std::filesystem::path> chosen; // an empty path: the chooser is cancelled
    std::vector<juce::String> requests;        // the choosers' titles
    int quits = 0;
};

} // namespace test::hub
