#pragma once

// Independent readers of the files the program writes: sndfile-info and sox
// for WAV files, unzip for zips, run as programs on the written file.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace testsupport {

// The command's standard output and error, and its exit status.
struct Ran
{
    std::string text;
    int status = -1;
};

inline std::string quoted(const std::filesystem::path& path)
{
    std::string out = "'";
    for (char c : path.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline Ran run(const std::string& command)
{
    Ran ran;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return ran;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        ran.text.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

inline std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The number after "<label> :" at the start of a line (any blanks around the
// colon), or -1. No std::regex: the sanitizer build warns inside it.
inline long long numberAfter(const std::string& text, const std::string& label)
{
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
        if (at != 0 && text[at - 1] != '\n')
            continue;
        std::size_t i = at + label.size();
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size() || text[i] != ':')
            continue;
        ++i;
        while (i < text.size() && text[i] == ' ')
            ++i;
        std::size_t end = i;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end > i)
            return std::stoll(text.substr(i, end - i));
    }
    return -1;
}

// The text without the lines that hold `part`.
inline std::string withoutLines(const std::string& text, const std::string& part)
{
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        if (line.find(part) == std::string::npos)
            out += line;
        start = end;
    }
    return out;
}

// What the readers make of a WAV file.
struct WavShape
{
    long long frames = -1;
    long long rate = -1;
    long long channels = -1;
};

// sndfile-info exits 0 whatever it finds, and shows a cut file only as fewer
// frames with "(should be ...)": its text is searched for trouble. Two
// warnings are allowed: the 'fact' chunk a float file leaves out, and odd
// data (its pad byte follows).
inline ::testing::AssertionResult sndfileReads(const std::filesystem::path& file, const WavShape& want)
{
    const Ran ran = run("sndfile-info " + quoted(file));
    std::string text = ran.text;
    for (const char* allowed : {"*** 'data' chunk should be an even number of bytes in length.",
                                "**** All non-PCM format files should have a 'fact' chunk."})
        for (auto at = text.find(allowed); at != std::string::npos; at = text.find(allowed))
            text.erase(at, std::strlen(allowed));
    for (const char* trouble : {"should be", "Error", "not recognised", "*"})
        if (text.find(trouble) != std::string::npos)
            return ::testing::AssertionFailure() << "sndfile-info: " << ran.text;
    const WavShape got{numberAfter(text, "Frames"), numberAfter(text, "Sample Rate"), numberAfter(text, "Channels")};
    if (ran.status != 0 || got.frames != want.frames || got.rate != want.rate || got.channels != want.channels)
        return ::testing::AssertionFailure() << "sndfile-info: " << ran.text;
    return ::testing::AssertionSuccess();
}

// sox --i reads the header as it stands; the one warning allowed is the
// plain format chunk of a float file.
inline ::testing::AssertionResult soxReads(const std::filesystem::path& file, const WavShape& want)
{
    const Ran ran = run("sox --i " + quoted(file));
    const std::string text = withoutLines(ran.text, "wave header missing extended part of fmt chunk");
    if (text.find("WARN") != std::string::npos || text.find("FAIL") != std::string::npos)
        return ::testing::AssertionFailure() << "sox: " << ran.text;
    const auto samples = text.find(" samples");
    const auto equals = text.rfind("= ", samples);
    const long long frames = samples != std::string::npos && equals != std::string::npos
                                 ? std::stoll(text.substr(equals + 2, samples - equals - 2))
                                 : -1;
    const WavShape got{frames, numberAfter(text, "Sample Rate"), numberAfter(text, "Channels")};
    if (ran.status != 0 || got.frames != want.frames || got.rate != want.rate || got.channels != want.channels)
        return ::testing::AssertionFailure() << "sox: " << ran.text;
    return ::testing::AssertionSuccess();
}

// Both readers.
inline ::testing::AssertionResult wavReads(const std::filesystem::path& file, const WavShape& want)
{
    if (auto r = sndfileReads(file, want); !r)
        return r;
    return soxReads(file, want);
}

// The file's samples as sox decodes them, as signed 32-bit values (a 24-bit
// sample v comes out as v * 256).
inline std::vector<std::int32_t> soxSamples(const std::filesystem::path& file)
{
    const Ran ran = run("sox " + quoted(file) + " -t s32 - 2>/dev/null");
    std::vector<std::int32_t> out(ran.text.size() / 4);
    std::memcpy(out.data(), ran.text.data(), out.size() * 4);
    return out;
}

// The entries under a folder, every level, as relative paths.
inline std::vector<std::string> listing(const std::filesystem::path& folder)
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        out.push_back(entry.path().lexically_relative(folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace testsupport
