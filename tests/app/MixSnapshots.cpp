// The Mix page in ui_snapshots: a take of one, three and eight channels in the
// mixer, over a new library in a data folder of its own.

#include "app/CaptureComponent.h"

#include "tests/app/QuietSettings.h"
#include "tests/app/TakeFixtures.h"
#include "tests/model/PackFixture.h"
#include "tests/ui/Snapshots.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Builds the mixer page for a given channel count from nothing: a factory makes a temporary
// folder, points the process at it, and a component there opens a library, stores one take and
// shows it in the hub. The folder lives as long as the component, which deletes it on destruction.
constexpr const char* kWhat = "snapshot";

// Holds the hub with one take in view and removes its data folder once the
// hub has gone.
class MixSnapshot : public juce::Component {
public:
    MixSnapshot(std::filesystem::path folder, int channels)
        : folder_(std::move(folder))
        , hub_(std::make_unique<CaptureComponent>(folder_ / "library.db"))
    {
        addAndMakeVisible(*hub_);
        auto& lib = *hub_->library();
        const auto session = lib.createSession(kWhat, "Blue room", "Ada", "cm").value();
        const auto ir = packfixture::ir(256);
        // The slot list has four names, so the iterator range stays valid only up to four
        // channels; 3 takes grille_a to grille_c, while 8 imports Cab 1.wav to Cab 8.wav.
        if (channels <= 4) {
            const std::vector<const char*> slots { "grille_a", "grille_b", "grille_c", "room" };
            test::takes::capture(lib, session, { slots.begin(), slots.begin() + channels }, ir);
        } else {
            std::vector<std::string> files;
            for (int i = 0; i < channels; ++i)
                files.push_back("Cab " + std::to_string(i + 1) + ".wav");
            test::takes::importIrs(lib, session, files, ir);
        }
        hub_->session = lib.findSession(kWhat, session).value();
        hub_->takes = lib.listTakes(kWhat, session).value();
        hub_->selectTake(hub_->takes.back().id);
        hub_->showPage(CaptureComponent::mixPage);
    }
    ~MixSnapshot() override
    {
        // Members outlive the destructor body, so the hub is reset by hand before its folder is
        // deleted. The error_code overload keeps a failed removal from throwing here.
        hub_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    void resized() override { hub_->setBounds(getLocalBounds()); }

private:
    // Declared before hub_ because hub_'s initialiser reads it.
    std::filesystem::path folder_;
    std::unique_ptr<CaptureComponent> hub_;
};

std::function<std::unique_ptr<juce::Component>()> mixPage(int channels)
{
    return [channels]() -> std::unique_ptr<juce::Component> {
        char name[] = "/tmp/ferrow-snapshot-XXXXXX";
        // mkdtemp overwrites the X's in place, hence the writable array.
        if (::mkdtemp(name) == nullptr)
            return nullptr;
        const std::filesystem::path folder = name;
        test::writeQuietSettings(folder);
        ::setenv("FERROW_DATA_DIR", folder.c_str(), 1);
        return std::make_unique<MixSnapshot>(folder, channels);
    };
}

const test::ui::AddSnapshots added {
    { "app/mix-1-strip", 1280, 880, mixPage(1) },
    { "app/mix-3-strips", 1280, 880, mixPage(3) },
    { "app/mix-8-strips", 1280, 880, mixPage(8) },
};

} // namespace
