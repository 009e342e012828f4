/*
 * Opens the settings file, creating its folder first, and builds the update checker on top of it.
 */
#include "app/start/UpdateCheck.h"

#include "app/logic/Product.h"

namespace tarn {

namespace {

juce::File settingsFileIn(const juce::File& dataFolder)
{
    const auto file = dataFolder.getChildFile("settings.xml");
    file.getParentDirectory().createDirectory(); // a failure shows when the file is saved
    return file;
}

} // namespace

UpdateCheck::UpdateCheck(const juce::File& dataFolder, juce::String version, korvex::appkit::UpdateChecker::MakeRequest makeRequest)
    : settings(settingsFileIn(dataFolder), juce::PropertiesFile::Options {})
    , checker([&] {
        auto config = korvex::appkit::updateCheckerConfig(kProduct, std::move(version));
        // The checker reaches the settings through this object's address, so the object must not
        // move, and `settings` must be declared before `checker` to be built first and destroyed
        // last.
        config.settings = [this] { return &settings; };
        config.makeRequest = std::move(makeRequest);
        return config;
    }())
{
}

} // namespace tarn
