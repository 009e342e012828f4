#pragma once

// The main component over a library with one open session, the rig form
// showing the catalog's lists, and captured or imported takes made on demand.

#include "tests/app/ExportFixtures.h"
#include "tests/app/HubFixture.h"
#include "tests/library/CaptureData.h"

#include <optional>
#include <string>
#include <vector>

namespace test::hub {

namespace lib = tarn::library;

class ExportHubTest : public HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        hub = &makeHub();
        library = hub->library();
        ASSERT_NE(library, nullptr);
        mic = library->addModel<lib::MicModelTag>("add", "Beyer M160").value();
        const auto id = library->createSession("make", "Session", "Ada Lovelace", "cm").value();
        hub->session = library->findSession("find", id).value();
        hub->exportTab.authorEditor.setText("Ada Lovelace", false);
    }

    // The cab model of that name, added unless the catalog has it.
    lib::Id<lib::CabModelTag> cab(const std::string& name)
    {
        const auto listed = library->models<lib::CabModelTag>("l");
        EXPECT_TRUE(listed.ok());
        if (listed.ok())
            for (const auto& entry : listed.value())
                if (entry.name == name)
                    return entry.id;
        return library->addModel<lib::CabModelTag>("add", name).value();
    }

    static lib::Rig completeRig(std::optional<lib::Id<lib::CabModelTag>> cabinet)
    {
        return test::exporting::completeRig(cabinet);
    }

    // The catalog's lists in the form, showing the rig, which is also stored
    // as the session's.
    void formShows(const lib::Rig& rig)
    {
        auto& form = hub->sessionTab.form;
        form.setLists(test::exporting::formLists(*library));
        form.setPicks(CabForm::picksFor(form.lists, rig));
        if (tarn::library::unstatedFields(rig).empty()) {
            ASSERT_TRUE(library->setRig("rig", hub->session->id, rig).ok());
        }
        // The change the form posts when new lists fill its defaults is
        // handled, as it is long before the user acts.
        test::pumpUntil(nullptr, 20);
    }

    // A captured take of `mics` microphones shot with the rig; without
    // models its microphones name none.
    lib::Id<lib::TakeTag> capture(int mics, std::optional<lib::Rig> rig, bool models = true)
    {
        auto data = librarytest::makeCapture(mics);
        data.capture.rig = std::move(rig);
        for (auto& channel : data.capture.channels)
            channel.setup.micModel = models ? std::optional(mic) : std::nullopt;
        return library->commitCapture("store", hub->session->id, data.capture).value().id;
    }

    // An IR mix of two files whose microphones have a model.
    lib::Id<lib::TakeTag> importIrs(std::optional<lib::Rig> rig = std::nullopt)
    {
        std::vector<float> samples(480, 0.0f);
        samples[0] = 1.0f;
        lib::Import import;
        import.capturedAt = 1700000000000;
        import.appVersion = "1.0";
        import.rig = std::move(rig);
        import.sampleRate = 48000;
        for (const char* name : { "left.wav", "right.wav" }) {
            lib::IrFile file;
            file.fileName = name;
            file.setup.micModel = mic;
            file.samples = samples;
            import.files.push_back(file);
        }
        return library->importTake("import", hub->session->id, import).value().id;
    }

    // The session's takes in the hub with that one in view (-1: none), the
    // microphone models listed, and the export page refreshed.
    void takesInView(int selected)
    {
        hub->takes = library->listTakes("list", hub->session->id).value();
        hub->selectedTake = selected;
        hub->micModels = library->models<lib::MicModelTag>("l").value();
        hub->refreshExportGate();
    }

    // The preview's file names, without its heading.
    juce::StringArray previewNames() const
    {
        auto lines = juce::StringArray::fromLines(hub->exportTab.namesPreview.getText());
        if (!lines.isEmpty()) {
            EXPECT_EQ(lines[0], "Files will be named:");
            lines.remove(0);
        }
        return lines;
    }

    CaptureComponent* hub = nullptr;
    lib::Library* library = nullptr;
    lib::Id<lib::MicModelTag> mic;
};

} // namespace test::hub
