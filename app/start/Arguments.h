#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace tarn {

// A process's arguments after the program's name, as UTF-8 text; an argument
// that is not UTF-8 is left out (it could name no file we can show or open).
std::vector<std::string> startArguments(int argc, const char* const* argv);

// The first argument whose name (after its last "/" or "\") ends in
// ".ferrowpack", ASCII case folded, with at least one character before it.
std::optional<std::string> packArgument(const std::vector<std::string>& arguments);

// The argument as a file: a relative one taken from `workingDirectory` (the
// folder the start that named it ran in), never from this process's. None
// when a relative argument meets an unknown (empty) working directory.
std::optional<juce::File> resolveArgument(const std::string& argument, const std::string& workingDirectory);

// A start's files: the pack argument resolved, and every other argument
// that resolves, in their order (for the status line to name).
struct StartFiles {
    std::optional<juce::File> pack;
    std::vector<juce::File> others;
};
StartFiles startFiles(const std::vector<std::string>& arguments, const std::string& workingDirectory);

// This process's working directory, or empty when it cannot be read or is
// not UTF-8.
std::string workingDirectory();

} // namespace tarn
