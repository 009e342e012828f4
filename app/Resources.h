#pragma once

// Files compiled into the program (cmake/Embed.cmake writes the tables).

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string_view>

namespace tarn::resources {

struct EmbeddedFile
{
    std::string_view name; // the file name without its extension
    std::string_view bytes;
};

// The factory DI clips: the FLAC files that tools/make_clips writes.
extern const EmbeddedFile kFactoryClipFiles[];
extern const std::size_t kFactoryClipFilesCount;

// The bytes of the factory clip named by its file name with every "." read as
// "_" ("vorlanes.flac" is "vorlanes_flac"); an empty block when there is none.
juce::MemoryBlock factoryClip(const juce::String& resourceName);

} // namespace tarn::resources
