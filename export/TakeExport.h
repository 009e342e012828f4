#pragma once

// One stored take into WAV files in a folder: the IR of each microphone, the
// take's mix and the raw recordings, at every ticked rate and length, under
// the names of the take's file plan.
//
// In two steps: `prepare` reads what the files need through the library, on
// the library's own thread; `writeFiles` renders, resamples, cuts and writes
// them from that alone, on any thread, with progress and cancel. A library
// refusal stops an export before any file is written; a file that cannot be
// made is counted and the rest are still tried.

#include "export/TakePlan.h"
#include "kit/blend/BlendParams.h"
#include "library/Library.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace tarn {

// The outcome of writing a set of files.
struct DeliverableTally
{
    std::int32_t written = 0; // files written completely
    std::int32_t failed = 0;  // files planned but not written
    // Why the raw recordings could not be loaded, when that happened; the raw
    // files that failed for it are counted but not listed.
    std::optional<tarn::library::detail::Refusal> recordingsRefusal;
    std::vector<std::string> failedFiles; // relative paths, in plan order
    // Relative paths refused because their name clashed with a file already
    // written in the same run (in failedFiles too).
    std::vector<std::string> clashes;
    // The cancel flag stopped the run: the files after it were not tried.
    bool cancelled = false;
    // The first system error that stopped a file being written (a full disk,
    // a folder that may not be written), and that file's relative path.
    std::error_code error;
    std::string errorFile;

    // Adds another run's tally: its counts and lists, and its error when
    // this one has none yet.
    void add(const DeliverableTally& other);
};

} // namespace tarn

namespace tarn::takeexport {

// What to export and how to name it.
struct Request
{
    tarn::exportplan::Selection selection;
    std::string author;
    bool usesInches = false;
    bool rawAllowed = false; // false for a session opened from a pack
    std::optional<std::string> exportCode;
    std::string cabName;
};

struct Exported
{
    std::vector<tarn::exportplan::Item> files; // as planned, in plan order
    std::vector<std::int32_t> ordinals;        // of the take's channels, in channel order
    DeliverableTally tally;
};

// Everything writing a take's files needs, read from the library. It holds no
// reference to the library.
struct Prepared
{
    std::vector<tarn::exportplan::Item> files;
    std::vector<std::int32_t> ordinals;
    std::vector<std::vector<float>> irs; // each channel's, padded to one length
    double irRate = 0.0;
    std::vector<korvex::blend::Strip> strips; // of the chosen mix, one a channel
    korvex::blend::Master master;
    // The raw recordings, loaded when raw files are planned and allowed; a
    // refusal here is no refusal of the export but the tally's.
    std::optional<tarn::library::Result<tarn::library::TakeAudio>> raw;
};

// Progress and cancel of a run on a worker thread.
struct Control
{
    const std::atomic<bool>* cancel = nullptr;                          // looked at before each file
    std::function<void(std::uint64_t done, std::uint64_t total)> progress; // after each file
};

using IrOf = std::function<const std::vector<float>&(int)>;
using RawAudio = std::function<tarn::library::Result<tarn::library::TakeAudio>()>;

// The library's part of an export: the take's channels, IRs, mixes, rig and
// model lists, the chosen mix (the one with that id, else "Main", else the
// first, else none) and the plan. A mix id of another take is refused
// (code 1, "The take was not exported", detail "the mix is not the take's").
tarn::library::Result<Prepared> prepare(tarn::library::Library& library, const tarn::library::Take& take,
                                        std::optional<tarn::library::Id<tarn::library::MixTag>> mix,
                                        const Request& request);

// The prepared files into the folder; the mix is rendered once, when its
// first file is written.
DeliverableTally writeFiles(const juce::File& folder, Prepared prepared, const Control& control = {});

// prepare, then writeFiles, on the library's thread.
tarn::library::Result<Exported> write(tarn::library::Library& library, const tarn::library::Take& take,
                                      std::optional<tarn::library::Id<tarn::library::MixTag>> mix,
                                      const Request& request, const juce::File& folder);

// The planned files from IRs at irRate (irOf: a channel's, or the mix for -1;
// an empty one skips the file) and the raw recordings (rawAudio, loaded at the
// first raw file; empty: raw files are skipped). A name that folds like an
// earlier one, or names a file written earlier in the run, is a clash; a path
// that is not a plain relative one fails.
DeliverableTally writeFiles(const juce::File& folder, const std::vector<tarn::exportplan::Item>& items,
                            double irRate, const IrOf& irOf, const RawAudio& rawAudio, const Control& control = {});

// The first `length` samples (fewer when the IR is shorter; below 8 nothing
// is written), the last eighth of them (at most 64) faded out by a raised
// cosine to 0, as 24-bit PCM mono.
bool writeTrimmed(const juce::File& target, const std::vector<double>& ir, double rate, int length,
                  std::error_code* why = nullptr);

// The tally's first failure in words: the recordings' refusal, else the
// first failed file, and the words of the first system error in brackets
// after the file it stopped; else empty.
juce::String failureText(const DeliverableTally& tally);

// A system error that stopped a file in the user's words: "the disk is
// full", "the folder is read-only", "permission denied" and the like, else
// the system's own words and number; empty for no error.
juce::String reasonText(const std::error_code& error);

namespace detail {

using Resample = std::function<std::vector<double>(std::span<const float>, double, double)>;

// writeFiles with the resampler given.
DeliverableTally writeFiles(const juce::File& folder, const std::vector<tarn::exportplan::Item>& items,
                            double irRate, const IrOf& irOf, const RawAudio& rawAudio, const Control& control,
                            const Resample& resample);

} // namespace detail

} // namespace tarn::takeexport
