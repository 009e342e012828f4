#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvex::core {

// Every path of the program is converted to and from UTF-8 text only here.
// Paths are UTF-8 bytes on this platform; bytes that are not strict UTF-8 are
// refused with std::system_error (EILSEQ). Empty gives empty.
juce::String pathText(const std::filesystem::path& path);
std::filesystem::path pathFrom(const juce::String& text);
std::filesystem::path pathFrom(const std::string& utf8);
std::string utf8Path(const std::filesystem::path& path);

// fopen for a UTF-8 path, close-on-exec. A path that is not valid UTF-8 gives
// null with errno EILSEQ and touches nothing; otherwise null with fopen's errno.
// Up to the first three characters of the mode are used. Never throws.
std::FILE* openFile(std::string_view utf8Path, std::string_view mode) noexcept;

// The system's own words for errno and its number, "Input/output error
// (errno 5)", read on the thread that saw the failure, right after it. errno
// is left as it was.
std::string systemErrorText();
// The same for a given error number.
std::string systemErrorText(int error);

} // namespace korvex::core

namespace tarn {

// One line to the JUCE logger (without a logger of its own, the debugger
// output); a plain function for code that reports clean-up failures.
void logLine(const std::string& text);

} // namespace tarn
