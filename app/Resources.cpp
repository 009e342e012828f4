/*
 * Finds an embedded clip by its resource name and returns a copy of its bytes.
 */
#include "app/Resources.h"

namespace tarn::resources {

juce::MemoryBlock factoryClip(const juce::String& resourceName)
{
    const std::string key = resourceName.toStdString();
    for (std::size_t i = 0; i < kFactoryClipFilesCount; ++i) {
        const auto& file = kFactoryClipFiles[i];
        // The 5 is the length of "_flac"; comparing sizes first rules out names that merely share
        // a beginning.
        if (key.size() == file.name.size() + 5 && key.compare(0, file.name.size(), file.name) == 0
            && key.compare(file.name.size(), 5, "_flac") == 0)
            return juce::MemoryBlock(file.bytes.data(), file.bytes.size());
    }
    return {};
}

} // namespace tarn::resources
