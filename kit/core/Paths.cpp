/*
 * Converts paths to and from UTF-8 text, opens files and puts system errors into words. The
 * conversions go through the platform helpers. A failed openFile reports through errno, which
 * systemErrorText() must read before another call changes it.
 */
#include "kit/core/Paths.h"

#include "platform/Utf8.h"

#include <cerrno>
#include <cstring>

namespace korvex::core {

juce::String pathText(const std::filesystem::path& path)
{
    const std::string utf8 = platform::utf8FromPath(path);
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
}

std::filesystem::path pathFrom(const juce::String& text) { return platform::pathFromUtf8(text.toStdString()); }

std::filesystem::path pathFrom(const std::string& utf8) { return platform::pathFromUtf8(utf8); }

std::string utf8Path(const std::filesystem::path& path) { return platform::utf8FromPath(path); }

std::FILE* openFile(std::string_view utf8Path, std::string_view mode) noexcept
{
    if (!platform::utf8CodePoints(utf8Path)) {
        errno = EILSEQ;
        return nullptr;
    }
    // Building the strings can throw when memory runs out, and an exception leaving a noexcept
    // function would end the process.
    try {
        const std::string path(utf8Path);
        // The cut comes before the flag is added, so "rb" becomes "rbe" and a long mode cannot
        // push the flag out.
        std::string openMode(mode.substr(0, 3));
        openMode += 'e'; // close-on-exec
        return std::fopen(path.c_str(), openMode.c_str());
    } catch (...) {
        errno = ENOMEM;
        return nullptr;
    }
}

std::string systemErrorText() { return systemErrorText(errno); }

std::string systemErrorText(int error)
{
    // strerror_r and the string allocation may both change errno.
    const int saved = errno;
    std::string words;
    if (error == 0) {
        words = "no error code"; // the C library's "Success" would read as none
    } else {
        char buffer[256];
        words = ::strerror_r(error, buffer, sizeof buffer); // the GNU form: the words, in buffer or not
    }
    errno = saved;
    return words + " (errno " + std::to_string(error) + ")";
}

} // namespace korvex::core

namespace tarn {

void logLine(const std::string& text) { juce::Logger::writeToLog(juce::String::fromUTF8(text.c_str())); }

} // namespace tarn
