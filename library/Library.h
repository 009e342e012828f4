#pragma once

#include "library/DiSample.h"
#include "library/Ids.h"
#include "library/Mix.h"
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

    // A take's mixes in the order of their ids, each with its master and its
    // strips in channel order.
    Result<std::vector<Mix>> listMixes(std::string_view what, Id<TakeTag> take);
    // Overwrites the take's mix of that name (keeping its id) or makes a new one.
    Result<Id<MixTag>> saveMix(std::string_view what, Id<TakeTag> take, std::string_view name,
                               const korvex::blend::Master& master, const std::vector<ChannelStrip>& strips);
    Result<Done> renameMix(std::string_view what, Id<MixTag> mix, std::string_view name);
    Result<Done> removeMix(std::string_view what, Id<MixTag> mix);

private:
    AppStore* store;
};

} // namespace tarn::library
