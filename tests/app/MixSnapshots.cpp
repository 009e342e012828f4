// The Mix page in ui_snapshots: a take of one, three and eight channels in the
// mixer, over a new library in a data folder of its own.

#include "app/CaptureComponent.h"

#include "tests/app/QuietSettings.h"
#include "tests/model/PackFixture.h"
#include "tests/ui/Snapshots.h"

#include <cstdlib>
#include <filesystem>

namespace {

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
        if (channels <= 4) {
            const char* slots[] = { "grille_a", "grille_b", "grille_c", "room" };
            tarn::library::Capture c;
            c.capturedAt = 1700000000000;
            c.appVersion = "1.0.0";
            c.interface = "Desk 2x2";
            c.f1Hz = 20.0;
            c.f2Hz = 20000.0;
            c.sweepSeconds = 2.0;
            c.tailSeconds = 1.0;
            c.sampleRate = 48000;
            for (int i = 0; i < channels; ++i) {
                tarn::library::CapturedChannel ch;
                ch.slot = slots[i];
                ch.input = i + 1;
                if (i < 3) {
                    ch.setup.radiusMm = 30.0 * i;
                    ch.setup.angleDeg = 0.0;
                    ch.setup.aimDeg = 0.0;
                }
                ch.setup.distanceMm = 25.0;
                ch.setup.distanceUnit = "cm";
                ch.measurements.irLength = static_cast<std::int64_t>(ir.size());
                ch.raw = ir;
                ch.ir = ir;
                c.channels.push_back(ch);
            }
            lib.commitCapture(kWhat, session, c);
        } else {
            tarn::library::Import import;
            import.capturedAt = 1700000000000;
            import.appVersion = "1.0.0";
            import.sampleRate = 48000;
            for (int i = 0; i < channels; ++i)
                import.files.push_back({ "Cab " + std::to_string(i + 1) + ".wav", {}, ir });
            lib.importTake(kWhat, session, import);
        }
        hub_->session = lib.findSession(kWhat, session).value();
        hub_->takes = lib.listTakes(kWhat, session).value();
        hub_->selectTake(hub_->takes.back().id);
        hub_->showPage(CaptureComponent::mixPage);
    }
    ~MixSnapshot() override
    {
        hub_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    void resized() override { hub_->setBounds(getLocalBounds()); }

private:
    std::filesystem::path folder_;
    std::unique_ptr<CaptureComponent> hub_;
};

std::function<std::unique_ptr<juce::Component>()> mixPage(int channels)
{
    return [channels]() -> std::unique_ptr<juce::Component> {
        char name[] = "/tmp/ferrow-snapshot-XXXXXX";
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
