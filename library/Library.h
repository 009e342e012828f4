#pragma once

#include "library/DiSample.h"
#include "library/Ids.h"
#include "library/Refusal.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::library {

struct AppStore;

// The library's facade: the operations on sessions, the catalog, rigs and
// scans, takes, channels and their audio, mixes, DI samples and the library
// file itself.
// It holds only its AppStore, which never moves.
class Library
{
public:
    explicit Library(AppStore& store) noexcept : store(&store) {}

    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Every operation takes its caller's failure phrase first ("The DI sample
    // was not added"); a refusal's message is that phrase, ": " and the reason.

    // DI samples, listed by name (bytewise) and id.
    Result<std::vector<DiSample>> listDiSamples(std::string_view what);
    Result<DiSampleAudio> loadDiSample(std::string_view what, Id<DiSampleTag> sample);
    // Stores a mono or stereo sample (interleaved) with its description.
    Result<Id<DiSampleTag>> addDiSample(std::string_view what, std::string_view name,
                                        const std::optional<std::string>& sourceFileName, std::int32_t channels,
                                        std::span<const float> samples, std::int32_t sampleRate);
    Result<Done> removeDiSample(std::string_view what, Id<DiSampleTag> sample);

private:
    AppStore* store;
};

} // namespace tarn::library
