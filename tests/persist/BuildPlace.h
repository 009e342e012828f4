#pragma once

// What the pack build tests share: IR samples that do not compress, a test's
// own folder with the program's temporary base inside it, and the progress a
// build reported.

#include "persist/PackBuild.h"
#include "platform/Folders.h"
#include "tests/Readers.h"
#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace packtest {

namespace fs = std::filesystem;
using testsupport::listing;
using tarn::packexport::Progress;

// Samples that do not compress: a zip of them is larger than any piece of it.
inline std::vector<float> noise(std::size_t n, std::uint32_t seed)
{
    std::vector<float> out(n);
    for (float& v : out) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return out;
}

// A test's own folder: the program's temporary base inside it (TMPDIR, put
// back afterwards) and the zip's target in a folder of its own.
struct Place
{
    fs::path dir = testsupport::scratchFolder();
    fs::path target = dir / "out" / "Blue Room Cab.zip";
    std::optional<std::string> oldTmp;

    Place()
    {
        if (const char* tmp = std::getenv("TMPDIR"))
            oldTmp = tmp;
        fs::create_directories(dir / "tmp");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        fs::create_directories(target.parent_path());
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place()
    {
        if (oldTmp)
            ::setenv("TMPDIR", oldTmp->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    juce::File targetFile() const { return juce::File(target.string()); }

    // The target's folder holds exactly `expected`, no partial file among
    // them, and the temporary base is empty: no build folder, no read-back.
    ::testing::AssertionResult leftOnly(const std::vector<std::string>& expected) const
    {
        const auto beside = listing(target.parent_path());
        const auto base = korvex::platform::temporaryBase();
        const auto temporary = fs::exists(base) ? listing(base) : std::vector<std::string>{};
        if (beside != expected || !temporary.empty()) {
            auto failure = ::testing::AssertionFailure() << "beside the target:";
            for (const auto& name : beside)
                failure << " " << name;
            failure << "; in the temporary base:";
            for (const auto& name : temporary)
                failure << " " << name;
            return failure;
        }
        return ::testing::AssertionSuccess();
    }
};

// The progress values a build reported.
struct Recorded
{
    std::vector<double> values;
    std::atomic<bool> cancel{false};
    std::function<bool(double)> cancelAt; // set the flag when it answers true

    Progress progress()
    {
        Progress p;
        p.cancel = &cancel;
        p.report = [this](double v) {
            values.push_back(v);
            if (cancelAt && cancelAt(v))
                cancel = true;
        };
        return p;
    }
    double last() const { return values.empty() ? 0.0 : values.back(); }
};

} // namespace packtest
