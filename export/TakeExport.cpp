/*
 * Exports one take to a folder in two stages. prepare reads all that is needed from the library
 * and returns at the first refusal but that of the recordings, which it carries along; writeFiles
 * then works from the prepared data without the library. The items run in order through one Run,
 * which holds the names taken, the files written, the audio at hand and the tally. An item that
 * fails is counted and the next one still runs. write joins both stages.
 */
#include "export/TakeExport.h"

#include "audio/IrHelpers.h"
#include "audio/Resample.h"
#include "export/Fold.h"
#include "export/Names.h"
#include "export/StripSettings.h"
#include "export/Wav.h"
#include "kit/blend/Blend.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Paths.h"
#include "kit/core/Template.h"
#include "kit/zip/ZipWriter.h"
#include "platform/FileId.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>
#include <unordered_set>
#include <utility>

namespace tarn::takeexport {

namespace {

using tarn::library::Result;
namespace lib = tarn::library;

constexpr const char* kChannelsWhat = "The take's channels could not be read";
constexpr const char* kAudioWhat = "The take's audio could not be loaded";
constexpr const char* kMixesWhat = "The mixes could not be read";
constexpr const char* kRigWhat = "The rig could not be read";
constexpr const char* kListWhat = "The list could not be read";

// The mix to export: the one asked for, else "Main", else the first; none
// without mixes. Null with `gone` set when the asked one is not the take's.
const lib::Mix* chosenMix(const std::vector<lib::Mix>& mixes, std::optional<lib::Id<lib::MixTag>> wanted, bool& gone)
{
    // Cleared first, so that null with `gone` false means a take without mixes. The pointer
    // returned looks into `mixes`, which has to outlive it.
    gone = false;
    if (wanted) {
        for (const auto& mix : mixes)
            if (mix.id == *wanted)
                return &mix;
        // No falling back to "Main" here: the caller asked for a certain mix and would get another
        // one's sound unawares.
        gone = true;
        return nullptr;
    }
    for (const auto& mix : mixes)
        if (mix.name == "Main")
            return &mix;
    return mixes.empty() ? nullptr : &mixes.front();
}

using Identity = std::pair<std::uint64_t, std::uint64_t>;

// One run of writeFiles.
class Run
{
public:
    // The callbacks and the resampler are held by reference and must outlive the Run; only the
    // folder's path is copied.
    Run(const juce::File& folder, double irRate, const IrOf& irOf, const RawAudio& rawAudio,
        const detail::Resample& resample)
        : folder_(korvex::core::pathFrom(folder.getFullPathName())), irRate_(irRate), irOf_(irOf),
          rawAudio_(rawAudio), resample_(resample)
    {
    }

    void item(const exportplan::Item& item)
    {
        std::filesystem::path target;
        // The path has to pass as a zip entry name even though it is written to a plain folder. A
        // refused one counts as failed before anything is made on the disk.
        if (!korvex::zip::entryNameOk(item.path))
            return fail(item);
        // An exception while the path is built costs this item only, not the run.
        try {
            target = folder_ / korvex::core::pathFrom(item.path);
        } catch (...) {
            return fail(item);
        }
        if (item.raw)
            rawItem(item, target);
        else
            irItem(item, target);
    }

    DeliverableTally tally;

private:
    void rawItem(const exportplan::Item& item, const std::filesystem::path& target)
    {
        // Without a source of recordings a raw item is passed over, counted neither as written nor
        // as failed.
        if (!rawAudio_)
            return;
        // Asked for once, at the first raw item, and kept for the later ones. This matters, as the
        // source may give its result away on the first call, as the one in writeFiles does.
        if (!raw_)
            raw_.emplace(rawAudio_());
        // Refused recordings fail every raw item but list no file: three such items add 3 to
        // `failed` and nothing to `failedFiles`. failureText reports the refusal in their place.
        if (!raw_->ok()) {
            if (!tally.recordingsRefusal)
                tally.recordingsRefusal = raw_->refusal();
            ++tally.failed;
            return;
        }
        const auto& audio = raw_->value();
        // Tested before the name is taken, so that an item without a channel does not block its
        // name for a later one.
        if (item.channel < 0 || static_cast<std::size_t>(item.channel) >= audio.channels.size())
            return fail(item);
        if (!nameFree(item, target))
            return;
        const auto& samples = audio.channels[static_cast<std::size_t>(item.channel)].samples;
        const std::vector<double> wide(samples.begin(), samples.end());
        const auto folderError = makeParent(target);
        std::error_code why;
        const bool written = writeWavFloat(korvex::core::utf8Path(target), wide, audio.sampleRate, &why);
        // A folder error goes first, as the failed write is then just its consequence. When the
        // write succeeds neither error is looked at.
        finish(item, target, written, folderError ? folderError : why);
    }

    void irItem(const exportplan::Item& item, const std::filesystem::path& target)
    {
        const std::vector<float>& ir = irOf_(item.channel);
        // An empty response, which is also the answer to an unknown channel index, is passed over
        // without being counted.
        if (ir.empty())
            return;
        // Ahead of the resampling, so that a clash costs no work.
        if (!nameFree(item, target))
            return;
        const auto rate = std::llround(item.rate);
        // Keeps the last result only. Items of one channel and rate that follow each other share
        // it, so 9600 and 24000 frames of channel 0 at 48000 are resampled once; channels in the
        // order 0, 1, 0 take three passes. The length is no part of the key, because writeTrimmed
        // cuts its own copy.
        if (!cached_ || cachedChannel_ != item.channel || cachedRate_ != rate) {
            resampled_ = resample_(ir, irRate_, item.rate);
            cached_ = true;
            cachedChannel_ = item.channel;
            cachedRate_ = rate;
        }
        const auto folderError = makeParent(target);
        std::error_code why;
        const bool written =
            writeTrimmed(juce::File(korvex::core::pathText(target)), resampled_, item.rate, item.frames, &why);
        finish(item, target, written, folderError ? folderError : why);
    }

    // The name test: a folded name met before, or a file this run wrote
    // already standing at the target, is a clash.
    bool nameFree(const exportplan::Item& item, const std::filesystem::path& target)
    {
        std::string key = exportplan::foldName(item.path);
        bool clash = folded_.count(key) != 0;
        // The identity test finds two names that fold differently but that the file system takes
        // for one file. Only files of this run count, so one that stood there before is no clash.
        if (!clash)
            if (const auto id = korvex::platform::fileIdAt(target))
                clash = written_.count({id->device, id->inode}) != 0;
        if (clash) {
            // A clash is listed here and, through fail, among the failed files as well.
            tally.clashes.push_back(item.path);
            fail(item);
            return false;
        }
        // Taken before the write, so the name stays taken even if the write then fails.
        folded_.insert(std::move(key));
        return true;
    }

    // The error is why a write into the folder then fails, when it does.
    static std::error_code makeParent(const std::filesystem::path& target)
    {
        // The overload with an error code reports instead of throwing; a folder that already
        // exists is no error.
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        return error;
    }

    void finish(const exportplan::Item& item, const std::filesystem::path& target, bool ok, std::error_code why)
    {
        if (!ok) {
            // Only the first error is kept, together with its file, so that the two always belong
            // to each other.
            if (why && !tally.error) {
                tally.error = why;
                tally.errorFile = item.path;
            }
            return fail(item);
        }
        ++tally.written;
        // Read after the write, when the file is sure to have its identity. If none can be read,
        // the folded name alone guards this file.
        if (const auto id = korvex::platform::fileIdAt(target))
            written_.insert({id->device, id->inode});
    }

    void fail(const exportplan::Item& item)
    {
        ++tally.failed;
        tally.failedFiles.push_back(item.path);
    }

    std::filesystem::path folder_;
    double irRate_;
    const IrOf& irOf_;
    const RawAudio& rawAudio_;
    const detail::Resample& resample_;
    std::unordered_set<std::string> folded_;
    // An ordered set, as the standard library has no hash for a pair.
    std::set<Identity> written_;
    // Empty until the first raw item; afterwards the recordings or their refusal.
    std::optional<Result<lib::TakeAudio>> raw_;
    // Needed because channel 0 is a real channel, so the initial values of the key could not mark
    // an empty cache.
    bool cached_ = false;
    std::int32_t cachedChannel_ = 0;
    long long cachedRate_ = 0;
    std::vector<double> resampled_;
};

} // namespace

Result<Prepared> prepare(lib::Library& library, const lib::Take& take, std::optional<lib::Id<lib::MixTag>> mix,
                         const Request& request)
{
    auto channels = library.channels(kChannelsWhat, take.id);
    if (!channels)
        return std::move(channels).refusal();
    auto audio = library.loadTakeAudio(kAudioWhat, take.id, lib::AudioRole::ir);
    if (!audio)
        return std::move(audio).refusal();
    auto mixes = library.listMixes(kMixesWhat, take.id);
    if (!mixes)
        return std::move(mixes).refusal();
    std::optional<lib::Rig> rig;
    // Only a captured take has its rig read; any other is exported without a cabinet name and with
    // the default speaker size.
    if (take.rig && take.source == "capture") {
        auto read = library.rig(kRigWhat, *take.rig);
        if (!read)
            return std::move(read).refusal();
        rig = std::move(read).value();
    }
    auto mics = library.models<lib::MicModelTag>(kListWhat);
    if (!mics)
        return std::move(mics).refusal();
    auto cabs = library.models<lib::CabModelTag>(kListWhat);
    if (!cabs)
        return std::move(cabs).refusal();

    bool gone = false;
    // Points into `mixes`, which must stay unchanged until the name, strips and master have been
    // read from it below.
    const lib::Mix* chosen = chosenMix(mixes.value(), mix, gone);
    if (gone) {
        lib::detail::Refusal refusal;
        refusal.code = lib::detail::Refusal::gone;
        refusal.message = "The take was not exported";
        refusal.detail = "the mix is not the take's";
        return refusal;
    }

    Prepared out;
    // The position in `irs` is the channel index by which the items and irOf refer to a response.
    for (auto& channel : audio.value().channels)
        out.irs.push_back(std::move(channel.samples));
    tq::padToLongest(out.irs);
    out.irRate = audio.value().sampleRate;

    std::string cabModel;
    if (rig && rig->cabModel)
        for (const auto& entry : cabs.value())
            if (entry.id == *rig->cabModel)
                cabModel = entry.name;
    // Twelve inches stands in when there is no rig or the rig states no size.
    const double speakerSize = rig && rig->speakerSize ? *rig->speakerSize : 12.0;
    const auto& micList = mics.value();
    // Gives an empty name for a channel without a model and for an id that is not in the list. It
    // refers to `mics`, so it must not be kept beyond this function.
    const exportplan::ModelNameOf modelName = [&micList](const std::optional<lib::Id<lib::MicModelTag>>& id) {
        if (id)
            for (const auto& entry : micList)
                if (entry.id == *id)
                    return entry.name;
        return std::string();
    };
    exportplan::NameParts parts;
    parts.author = request.author;
    parts.cabModel = cabModel;
    parts.names = exportplan::channelTokens(channels.value(), modelName, speakerSize, request.usesInches, take.number);
    parts.exportCode = request.exportCode;
    parts.cabName = request.cabName;
    // A take without mixes still gets the name "Main" for its mix; its strips stay neutral and its
    // master at the default.
    out.files = exportplan::takeItems(request.selection, parts, channels.value().size(),
                                      chosen != nullptr ? std::string_view(chosen->name) : std::string_view("Main"));
    for (const auto& channel : channels.value())
        out.ordinals.push_back(channel.ordinal);
    out.strips = stripSettingsOf(channels.value(), chosen);
    if (chosen != nullptr)
        out.master = chosen->master;

    const bool rawPlanned =
        std::any_of(out.files.begin(), out.files.end(), [](const exportplan::Item& item) { return item.raw; });
    // Loaded only when allowed, captured and planned, which spares reading recordings nobody asked
    // for. A refusal is stored, not returned, so that the IR files are still written.
    if (request.rawAllowed && take.source == "capture" && rawPlanned)
        out.raw.emplace(library.loadTakeAudio(kAudioWhat, take.id, lib::AudioRole::raw));
    return out;
}

DeliverableTally writeFiles(const juce::File& folder, Prepared prepared, const Control& control)
{
    // irOf returns a reference, so the empty answer needs a vector that outlives the call.
    static const std::vector<float> none;
    std::vector<float> mix;
    bool rendered = false;
    // Indices from 0 up are channels, -1 is the mix, and any other gives the empty vector.
    const IrOf irOf = [&](int index) -> const std::vector<float>& {
        if (index >= 0 && static_cast<std::size_t>(index) < prepared.irs.size())
            return prepared.irs[static_cast<std::size_t>(index)];
        if (index != -1)
            return none;
        // The mix is rendered at its first use and then reused. A flag marks this instead of
        // mix.empty(), so that an empty result is not rendered again.
        if (!rendered) {
            rendered = true;
            mix = korvex::blend::blend(prepared.irs, prepared.strips, prepared.master, prepared.irRate, true);
            tq::normalise(mix);
        }
        return mix;
    };
    RawAudio rawAudio;
    // Moves the recordings out, so it is good for a single call; the Run makes just one. Left
    // unset, it makes the Run pass over raw items.
    if (prepared.raw)
        rawAudio = [&]() { return std::move(*prepared.raw); };
    return writeFiles(folder, prepared.files, prepared.irRate, irOf, rawAudio, control);
}

Result<Exported> write(lib::Library& library, const lib::Take& take, std::optional<lib::Id<lib::MixTag>> mix,
                       const Request& request, const juce::File& folder)
{
    auto prepared = prepare(library, take, mix, request);
    if (!prepared)
        return std::move(prepared).refusal();
    Exported out;
    // Both lists are copied before the next statement but one moves the prepared data away.
    out.files = prepared.value().files;
    out.ordinals = prepared.value().ordinals;
    out.tally = writeFiles(folder, std::move(prepared).value());
    return out;
}

DeliverableTally writeFiles(const juce::File& folder, const std::vector<exportplan::Item>& items, double irRate,
                            const IrOf& irOf, const RawAudio& rawAudio, const Control& control)
{
    // The usual resampler; the function in detail takes any other with the same signature.
    const detail::Resample resample = [](std::span<const float> x, double from, double to) {
        return tq::resample(x, from, to);
    };
    return detail::writeFiles(folder, items, irRate, irOf, rawAudio, control, resample);
}

namespace detail {

DeliverableTally writeFiles(const juce::File& folder, const std::vector<exportplan::Item>& items, double irRate,
                            const IrOf& irOf, const RawAudio& rawAudio, const Control& control,
                            const Resample& resample)
{
    Run run(folder, irRate, irOf, rawAudio, resample);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Looked at between items only, so a file once begun is finished and those already written
        // stay. Relaxed order will do, as no other data is read on the strength of the flag.
        if (control.cancel != nullptr && control.cancel->load(std::memory_order_relaxed)) {
            run.tally.cancelled = true;
            break;
        }
        run.item(items[i]);
        // Counts items dealt with, including failed and skipped ones, so the last call of a full
        // run reports all of them.
        if (control.progress)
            control.progress(i + 1, items.size());
    }
    // A member is not moved from on its own when returned, so the move is spelled out.
    return std::move(run.tally);
}

} // namespace detail

bool writeTrimmed(const juce::File& target, const std::vector<double>& ir, double rate, int length,
                  std::error_code* why)
{
    if (why != nullptr)
        why->clear();
    // Returns false with `why` clear, as no system error is behind it. From 8 samples up the fade
    // below has at least one sample.
    if (length < 8 || ir.size() < 8)
        return false;
    // A response shorter than `length` gives a shorter file; it is not padded.
    const std::size_t n = std::min(static_cast<std::size_t>(length), ir.size());
    std::vector<std::vector<double>> channels(1);
    auto& samples = channels.front();
    samples.assign(ir.begin(), ir.begin() + static_cast<std::ptrdiff_t>(n));
    // The fade covers the last eighth, 64 samples at most: 12 of 100, and 64 of 4800.
    const std::size_t m = std::min<std::size_t>(n / 8, 64);
    // Half a cosine that falls to exactly 0 on the last sample. With a fade of 2 samples the
    // factors are 0.5 and 0.
    for (std::size_t i = 0; i < m; ++i)
        samples[n - m + i] *= 0.5 * (1.0 + std::cos(static_cast<double>(i + 1) * std::numbers::pi
                                                    / static_cast<double>(m)));
    return writeWav(target.getFullPathName().toStdString(), channels, rate, 24, false, why);
}

juce::String failureText(const DeliverableTally& tally)
{
    // Refused recordings come first, since their items name no file below.
    if (tally.recordingsRefusal)
        return tarn::library::failureText(tarn::tr("The take's recordings could not be read"),
                                          *tally.recordingsRefusal);
    const auto why = [&] {
        return korvex::core::fill(tarn::tr("{file} could not be written ({why})."),
                                  {{"file", juce::String::fromUTF8(tally.errorFile.c_str())},
                                   {"why", reasonText(tally.error)}});
    };
    if (tally.failedFiles.empty())
        return tally.error ? why() : juce::String();
    // When the first failed file is the one the error belongs to, one sentence says it all.
    // Otherwise both are told: a clash on a.wav and then a full disk on b.wav gives "a.wav could
    // not be written. b.wav could not be written (the disk is full)."
    if (tally.error && tally.errorFile == tally.failedFiles.front())
        return why();
    auto text = korvex::core::fill(tarn::tr("{file} could not be written."),
                                   {{"file", juce::String::fromUTF8(tally.failedFiles.front().c_str())}});
    if (tally.error)
        text << " " << why();
    return text;
}

juce::String reasonText(const std::error_code& error)
{
    if (!error)
        return {};
    // The errno constants hold only in these two categories; in another one the same number means
    // something else, so its own message is used.
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        switch (error.value()) {
        case ENOSPC: return tarn::tr("the disk is full");
        case EDQUOT: return tarn::tr("the disk quota is used up");
        case EFBIG: return tarn::tr("a file size limit was reached");
        case EROFS: return tarn::tr("the folder is read-only");
        case EACCES:
        case EPERM: return tarn::tr("permission denied");
        case EEXIST: return tarn::tr("a file of that name is already there");
        case ENAMETOOLONG: return tarn::tr("the name is too long");
        case ENOENT: return tarn::tr("the folder is not there");
        default: return juce::String::fromUTF8(korvex::core::systemErrorText(error.value()).c_str());
        }
    }
    return juce::String::fromUTF8(error.message().c_str());
}

} // namespace tarn::takeexport

namespace tarn {

void DeliverableTally::add(const DeliverableTally& other)
{
    written += other.written;
    failed += other.failed;
    failedFiles.insert(failedFiles.end(), other.failedFiles.begin(), other.failedFiles.end());
    clashes.insert(clashes.end(), other.clashes.begin(), other.clashes.end());
    // The earlier error stays, so tallies should be added in the order their runs took place.
    // Error and file are taken over as a pair.
    if (!error && other.error) {
        error = other.error;
        errorFile = other.errorFile;
    }
}

} // namespace tarn
