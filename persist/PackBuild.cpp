/*
 * Turns a job into a finished zip by way of a private staging folder. The plan is matched to the
 * contents first; then the IR files, the pack file, the report, licence and pictures are written
 * to staging, and the whole is zipped to the target. The pack file is read back and compared after
 * writing, and the pack inside the zip is checked again before the zip is moved into place. A step
 * that fails or sees the cancel flag throws a Stop, which the outer build function turns into the
 * kind, text and error of the result.
 */
#include "persist/PackBuild.h"

#include "audio/IrHelpers.h"
#include "kit/blend/Blend.h"
#include "kit/core/Paths.h"
#include "kit/core/Text.h"
#include "kit/zip/ZipWriter.h"
#include "persist/PackErrors.h"
#include "persist/PackFile.h"
#include "persist/PackOpen.h"
#include "persist/PackReader.h"
#include "persist/PrivateFolder.h"
#include "persist/SameContents.h"
#include "platform/Files.h"
#include "platform/Folders.h"

#include <zlib.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

namespace tarn::packexport {

namespace {

namespace fs = std::filesystem;
using pack::detail::Refused;

constexpr std::uint64_t kPackByteLimit = 268435456; // 256 MiB
// Counted in bytes, not characters. The pack's entry, stem/stem.ferrowpack, thus takes at most 120
// + 1 + 120 + 11 = 252 bytes.
constexpr std::size_t kStemMaxBytes = 120;
// Small enough for both int and uInt, so the casts in digestOf lose nothing.
constexpr std::size_t kBlock = 64 * 1024;
constexpr std::string_view kPackFile = "pack.ferrowpack";
constexpr std::string_view kIrFolder = "IRs";

// Thrown inside a build to end it with its kind and text.
struct Stop
{
    int kind;
    std::string text;
    // Stays empty when the build ended for a reason that is not a system error, such as a cancel
    // or a plan that does not fit.
    std::error_code error;
};

// Being noreturn, it can end a switch case or a branch without a break or return after it.
[[noreturn]] void stop(int kind, std::string text, std::error_code error = {})
{
    throw Stop{kind, std::move(text), error};
}

// "placement/", one or more of a-z, A-Z, 0-9, "-" and "_", ".svg".
bool pictureNameOk(std::string_view name)
{
    constexpr std::string_view head = "placement/";
    constexpr std::string_view tail = ".svg";
    // "placement/.svg" has 14 characters, exactly head plus tail, and fails for its empty middle;
    // "placement/a.svg" with 15 passes. Testing the length first also keeps the substr below from
    // underflowing.
    if (name.size() <= head.size() + tail.size() || !name.starts_with(head) || !name.ends_with(tail))
        return false;
    const auto middle = name.substr(head.size(), name.size() - head.size() - tail.size());
    // With no dot or slash allowed in the middle, the name cannot lead out of the placement folder
    // when pages() joins it to the staging path.
    return std::all_of(middle.begin(), middle.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// One take's share of the IR files.
struct TakeFiles
{
    // Points into the job's contents, so the job must outlive this.
    const pack::TakeEntry* take = nullptr;
    std::vector<exportplan::Item> items; // the source index is the channel, or channels + the mix's index
};

// The planned files as take export items, take by take; a plan that does not
// fit the contents stops here, before anything is written.
std::vector<TakeFiles> itemsOf(const Job& job)
{
    std::vector<TakeFiles> out;
    for (const auto& take : job.contents.takes) {
        TakeFiles files{&take, {}};
        const auto channels = static_cast<std::int32_t>(take.channels.size());
        for (const auto& file : job.files) {
            if (file.take != take.number)
                continue;
            if (file.raw)
                stop(kinds::planMismatch, "a raw file is planned: " + file.path);
            // A zero-based index into the take's channels, not a microphone's ordinal. Mixes are
            // numbered on from there: with 3 channels, sources 0 to 2 are microphones and the
            // second mix is 3 + 1 = 4. irOf in irFiles undoes this numbering.
            std::int32_t source = file.channel;
            if (!file.mix.empty()) {
                std::int32_t mix = -1;
                for (std::size_t i = 0; i < take.mixes.size(); ++i)
                    if (take.mixes[i].name == file.mix)
                        mix = static_cast<std::int32_t>(i); // of equal names the last
                // A file is either a microphone's or a mix's: one that names a mix must carry
                // channel -1.
                if (mix < 0 || file.channel != -1)
                    stop(kinds::planMismatch, "no such mix: " + file.path);
                source = channels + mix;
            } else if (file.channel < 0 || file.channel >= channels) {
                stop(kinds::planMismatch, "no such microphone: " + file.path);
            }
            files.items.push_back({file.path, source, false, file.source, file.rate, file.frames});
        }
        out.push_back(std::move(files));
    }
    // The loop above only picks up files whose take exists, so a file with an unknown take number
    // would drop out silently without this second pass.
    for (const auto& file : job.files) {
        const bool known = std::any_of(job.contents.takes.begin(), job.contents.takes.end(),
                                       [&](const pack::TakeEntry& take) { return take.number == file.take; });
        if (!known)
            stop(kinds::planMismatch, "no such take: " + file.path);
    }
    std::set<std::string_view> pictures;
    for (const auto& [name, svg] : job.pictures) {
        if (!pictureNameOk(name))
            stop(kinds::planMismatch, "not a picture's name: " + name);
        // A repeated name would otherwise fail only at the exclusive open in pages(), after the IR
        // files and the pack had been written.
        if (!pictures.insert(name).second)
            stop(kinds::planMismatch, "a picture named twice: " + name);
    }
    return out;
}

// A mix's strips, one a channel: the strip of the same ordinal (of several,
// the last), else the neutral strip.
std::vector<korvex::blend::Strip> stripsOf(const pack::TakeEntry& take, const pack::MixEntry& mix)
{
    // Indexed by channel position while strips are matched by ordinal. With microphones 1 and 3
    // and a single strip for 3, out[0] stays neutral and out[1] gets the strip.
    std::vector<korvex::blend::Strip> out(take.channels.size());
    for (std::size_t i = 0; i < take.channels.size(); ++i)
        for (const auto& strip : mix.strips)
            if (strip.ordinal == take.channels[i].ordinal)
                out[i] = strip.strip;
    return out;
}

// The files that stand under `folder`, all levels, links not followed.
std::size_t regularFilesUnder(const fs::path& folder)
{
    std::size_t n = 0;
    std::error_code error;
    // An error ends the walk with the count so far. A missing folder counts as 0, which is right
    // for a plan without files; otherwise the short count fails the comparison in irFiles.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->symlink_status(error).type() == fs::file_type::regular)
            ++n;
    return n;
}

// Writes a new file holding `bytes`, every write and the close checked.
// A new file with exactly these bytes; the system's error when a step failed.
std::error_code writeNewFile(const fs::path& path, std::string_view bytes)
{
    // O_EXCL makes the open fail if the name already exists, so nothing is ever overwritten, and
    // O_NOFOLLOW refuses a link in its place.
    korvex::platform::Descriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644));
    if (fd.isOpen() && korvex::platform::writeAll(fd.get(), bytes.data(), bytes.size()) && fd.close())
        return {};
    // The return value is built before the descriptor's destructor runs, so cleaning up cannot
    // change the errno reported here.
    return {errno, std::generic_category()};
}

// The length and CRC-32 of a stream's bytes, read in blocks; none when the
// cancel flag stops the reading.
struct Digest
{
    std::uint64_t bytes = 0;
    std::uint32_t crc = 0;
    friend bool operator==(const Digest&, const Digest&) = default;
};

std::optional<Digest> digestOf(juce::InputStream& in, const std::atomic<bool>* cancel)
{
    const auto buffer = std::make_unique<unsigned char[]>(kBlock);
    Digest out;
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
        // Relaxed order is enough, as the flag only asks for a stop and no other data is read on
        // the strength of it.
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
            return std::nullopt;
        const int got = in.read(buffer.get(), static_cast<int>(kBlock));
        // A failed read ends the loop just as the end of the stream does, so a caller that must
        // tell them apart has to ask the source, as holdsThePack does with readFailed().
        if (got <= 0)
            break;
        crc = crc32(crc, buffer.get(), static_cast<uInt>(got));
        out.bytes += static_cast<std::uint64_t>(got);
    }
    out.crc = static_cast<std::uint32_t>(crc);
    return out;
}

// The zip's check before its move, as the opener reads it: its end record,
// then exactly one pack entry, named as written, inflating to the staging
// pack file's bytes.
class ZipCheck
{
public:
    ZipCheck(std::string entryName, fs::path packFile, const std::atomic<bool>* cancel)
        : entryName_(std::move(entryName)), packFile_(std::move(packFile)), cancel_(cancel)
    {
    }

    // False when the zip does not hold the pack as written; true when it does
    // or the cancel flag stopped the check (the writer then looks at it).
    bool operator()(const fs::path& zipFile)
    {
        try {
            differs_ = !holdsThePack(zipFile);
        } catch (...) {
            // A check that could not be completed counts as a failed one, so an exception here
            // keeps the zip from being accepted.
            differs_ = true;
        }
        return !differs_;
    }

    // Lets zip() tell a real mismatch from a cancel once the writer has reported that the check
    // turned the zip down.
    bool differs() const noexcept { return differs_; }

private:
    bool holdsThePack(const fs::path& zipFile)
    {
        // The reference is the staging file as it stands on disk, the same file that the zip entry
        // is made from.
        juce::FileInputStream staged(juce::File(korvex::core::pathText(packFile_)));
        if (staged.failedToOpen())
            return false;
        const auto want = digestOf(staged, cancel_);
        if (!want)
            return true;

        const korvex::platform::Descriptor fd(::open(zipFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        // Asking the open descriptor rather than the path makes sure that the size belongs to the
        // very file being read. The descriptor is declared before the zip reader and so outlives
        // it.
        struct stat st {};
        if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        packopen::detail::CheckedZip zip(fd.get(), static_cast<std::uint64_t>(st.st_size));
        const auto entries = zip.entries();
        const auto picked = packopen::pickPackEntry(entries, pack::PackModel::kOpenMaxBytes);
        // The index is used only past this point, once exactly one pack entry has been found. The
        // size limit is the opener's, so a zip it would find too large fails here.
        if (picked.found != packopen::PackEntry::one || picked.tooLarge)
            return false;
        const auto& entry = entries[static_cast<std::size_t>(picked.index)];
        // Name, size and recorded CRC-32 are compared before any data is inflated, so a plain
        // mismatch costs little.
        if (entry.name != entryName_ || entry.size != want->bytes)
            return false;
        // As the opener takes it: a known method, not encrypted, its CRC-32 the pack's.
        const auto facts = zip.facts(picked.index);
        if (!facts || facts->encrypted() || !facts->methodKnown() || facts->crc != want->crc)
            return false;
        const std::unique_ptr<juce::InputStream> in(zip.zip().createStreamForEntry(picked.index));
        if (in == nullptr)
            return false;
        const auto got = digestOf(*in, cancel_);
        if (!got)
            return true;
        // The recorded CRC-32 only says what the zip claims, so the inflated bytes are digested as
        // well. readFailed() is needed because a broken read looks like an ordinary end of stream.
        return !zip.readFailed() && *got == *want;
    }

    std::string entryName_;
    fs::path packFile_;
    const std::atomic<bool>* cancel_;
    bool differs_ = false;
};

class Build
{
public:
    // Job, progress and seams are kept by reference and must live until run() returns; only the
    // target path is copied.
    Build(const Job& job, const fs::path& target, const Progress& progress, const detail::Seams& seams)
        : job_(job), target_(target), progress_(progress), seams_(seams)
    {
    }

    void run(Built& out)
    {
        // Comes before the temp folder is made, so a plan that does not fit leaves nothing on
        // disk.
        const auto takes = itemsOf(job_);
        const auto base = korvex::platform::temporaryBase();
        // An optional lets the folder be constructed inside the try and still live to the end of
        // run(), as every later step works in it.
        std::optional<PrivateFolder> folder;
        try {
            folder.emplace(base, true, tarn::logLine, pack::kBuildFolderPrefix);
        } catch (const fs::filesystem_error& e) {
            stop(kinds::notMade, "the temp folder: " + e.code().message(), e.code());
        } catch (const Refused& r) {
            stop(kinds::notMade, "the temp folder: " + r.detail);
        }
        const fs::path staging = folder->path() / "pack";
        std::error_code error;
        // create_directory also returns false when the folder already exists, with no error set,
        // so the build never goes on in a folder it did not make itself.
        if (!fs::create_directory(staging, error))
            stop(kinds::notMade, "the temp folder", error);

        irFiles(takes, staging / kIrFolder, out.tally);
        stopIfCancelled();
        const fs::path packFile = staging / kPackFile;
        packFileAndReadBack(packFile, base, out);
        pages(staging);
        stopIfCancelled();
        zip(staging, packFile, out);
    }

private:
    bool cancelled() const { return progress_.cancel != nullptr && progress_.cancel->load(std::memory_order_relaxed); }

    void stopIfCancelled() const
    {
        if (cancelled())
            stop(kinds::cancelled, {});
    }

    // Reports only growth, so that the fraction never goes back.
    void report(double fraction)
    {
        fraction = std::clamp(fraction, 0.0, 1.0);
        // The stages share one scale: IR files up to 0.7, the pack file 0.75, its reading back
        // 0.8, the zip up to 0.99, and 1.0 once the zip is in place.
        if (fraction <= reported_)
            return;
        reported_ = fraction;
        if (progress_.report)
            progress_.report(fraction);
    }

    void irFiles(const std::vector<TakeFiles>& takes, const fs::path& folder, DeliverableTally& tally)
    {
        // At least 1, so a job without files does not divide by zero. With 10 files planned, 4
        // done in earlier takes and 1 in this one, the fraction is 0.7 * 5 / 10 = 0.35.
        const double denominator = static_cast<double>(std::max<std::size_t>(job_.files.size(), 1));
        std::size_t before = 0;
        for (const auto& files : takes) {
            stopIfCancelled();
            const pack::TakeEntry& take = *files.take;
            // Copies, because padding changes them and the job's contents must stay as they are
            // for the pack file written later.
            std::vector<std::vector<float>> irs;
            for (const auto& channel : take.channels)
                irs.push_back(channel.samples);
            tq::padToLongest(irs);
            // One empty slot per mix, filled on first use, so a mix planned for several files is
            // blended only once. Neither this vector nor irs is resized after this, which keeps
            // the references handed out by irOf valid.
            std::vector<std::optional<std::vector<float>>> mixes(take.mixes.size());
            static const std::vector<float> none;
            const takeexport::IrOf irOf = [&](int index) -> const std::vector<float>& {
                if (index < 0)
                    return none;
                if (static_cast<std::size_t>(index) < irs.size())
                    return irs[static_cast<std::size_t>(index)];
                // Undoes the numbering of itemsOf: with 3 channels, index 4 is mix 1, the second
                // one. An index past the last mix yields the empty IR.
                const auto m = static_cast<std::size_t>(index) - irs.size();
                if (m >= mixes.size())
                    return none;
                if (!mixes[m]) {
                    const auto& mix = take.mixes[m];
                    mixes[m] = korvex::blend::blend(irs, stripsOf(take, mix), mix.master, take.sampleRate, true);
                    tq::normalise(*mixes[m]);
                }
                return *mixes[m];
            };
            takeexport::Control control;
            control.cancel = progress_.cancel;
            control.progress = [&](std::uint64_t done, std::uint64_t) {
                report(0.7 * static_cast<double>(before + done) / denominator);
            };
            DeliverableTally written = takeexport::writeFiles(juce::File(korvex::core::pathText(folder)),
                                                              files.items, take.sampleRate, irOf, {}, control);
            // Added before the cancel test, so that the result's tally also counts what was
            // written before a cancel.
            tally.add(written);
            if (written.cancelled) {
                tally.cancelled = true;
                stop(kinds::cancelled, {});
            }
            before += files.items.size();
            report(0.7 * static_cast<double>(before) / denominator);
        }

        // Runs ahead of the count below, so whatever it changes in the folder is seen by that
        // check.
        if (seams_.afterIrFiles)
            seams_.afterIrFiles(folder);
        // Every planned file written, and standing there: the WAV writer
        // leaves no partial file, so anything else is a file gone or foreign.
        const auto planned = static_cast<std::int32_t>(job_.files.size());
        const auto found = regularFilesUnder(folder);
        // The writer's tally, the plan and the folder itself must all agree. If 12 files are
        // planned and written but 11 or 13 stand in the folder, the build stops.
        if (tally.failed > 0 || tally.written != planned || found != static_cast<std::size_t>(tally.written))
            stop(kinds::fileMissing,
                 tally.failedFiles.empty() ? std::string("a planned file is missing") : tally.failedFiles.front(),
                 tally.error);
    }

    void packFileAndReadBack(const fs::path& packFile, const fs::path& base, Built& out)
    {
        auto written = detail::writePackFile(packFile, job_.contents, kPackByteLimit, {}, seams_.duringPackFile);
        if (!written) {
            // Stored in the result before the throw, because a Stop carries only kind, text and
            // error, and the full refusal would be lost with it.
            out.refusal = written.refused();
            out.refusedOnReadBack = false;
            stop(kinds::packRefused, written.refused().detail);
        }
        stopIfCancelled();
        report(0.75);

        pack::ReadLimits limits;
        limits.cancel = progress_.cancel;
        limits.log = tarn::logLine;
        auto read = pack::read(packFile, base, limits);
        if (!read) {
            // The reader reports a cancel as a refusal too; sorting it out first keeps it from
            // being recorded as a fault of the pack.
            if (read.refused().code == pack::detail::kCancelled)
                stop(kinds::cancelled, {});
            out.refusal = read.refused();
            out.refusedOnReadBack = true;
            stop(kinds::packRefused, read.refused().detail);
        }
        // Both must match: the seal read must be the one the writer returned, and the contents
        // must equal the job's own.
        if (read.value().seal != written.value() || !pack::sameContents(read.value().contents, job_.contents))
            stop(kinds::differs, "the pack read back differs from the contents written");
        report(0.8);
    }

    void pages(const fs::path& staging)
    {
        std::error_code error;
        // An empty error_code is false, so the licence is written only after the report succeeded,
        // and error holds the first failure.
        if ((error = writeNewFile(staging / "report.html", job_.reportHtml))
            || (error = writeNewFile(staging / "LICENCE.txt", job_.licence)))
            stop(kinds::notMade, "the report or the licence", error);
        for (const auto& [name, svg] : job_.pictures) {
            const fs::path file = staging / name;
            // The first picture creates the folder; for later ones it exists already, which
            // create_directories does not treat as an error.
            fs::create_directories(file.parent_path(), error);
            if (error || (error = writeNewFile(file, svg)))
                stop(kinds::notMade, "the picture " + name, error);
        }
    }

    void zip(const fs::path& staging, const fs::path& packFile, Built& out)
    {
        // Every file in byte order of its path in the staging folder, under
        // one folder named after the pack; the pack file named after it too.
        std::vector<std::string> paths;
        std::error_code error;
        for (fs::recursive_directory_iterator it(staging, error), end; !error && it != end; it.increment(error))
            if (it->symlink_status(error).type() == fs::file_type::regular)
                paths.push_back(it->path().lexically_relative(staging).generic_string());
        // A walk cut short would leave files out of the zip, so here an error ends the build.
        if (error)
            stop(kinds::notMade, "the zip was not written");
        // Directory order depends on the file system; sorting gives the same files the same entry
        // order every time.
        std::sort(paths.begin(), paths.end());
        const std::string stem = stemOf(job_.contents.card.title);
        const std::string packEntry = stem + "/" + stem + ".ferrowpack";
        std::vector<korvex::zip::Entry> entries;
        for (const auto& path : paths)
            entries.push_back(
                korvex::zip::Entry::file(path == kPackFile ? packEntry : stem + "/" + path, staging / path));

        ZipCheck check(packEntry, packFile, progress_.cancel);
        korvex::zip::Options options;
        options.replace = job_.replaceConfirmed;
        options.level = 6;
        options.cancel = progress_.cancel;
        options.progress = [&](std::uint64_t done, std::uint64_t total) {
            // An empty total counts as finished instead of dividing by zero. Halfway through, the
            // overall fraction is 0.8 + 0.19 * 0.5 = 0.895.
            const double share = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
            report(0.8 + 0.19 * std::min(1.0, share));
        };
        // Captures check by reference, so its verdict can still be read below through differs(); a
        // copy stored in the options would keep the verdict to itself.
        options.check = [&](const fs::path& zipFile) {
            if (seams_.zipWritten)
                seams_.zipWritten(zipFile);
            return check(zipFile);
        };
        const auto written = korvex::zip::writeZip(target_, entries, options);
        using korvex::zip::Failure;
        switch (written.failure) {
        case Failure::none:
            break;
        case Failure::cancelled:
            stop(kinds::cancelled, {});
        case Failure::checked:
            // The check's own verdict decides which of the two it is: without a recorded mismatch
            // the build counts as cancelled.
            if (check.differs())
                stop(kinds::differs, "the zip does not hold its pack as written");
            stop(kinds::cancelled, {});
        case Failure::create:
            stop(kinds::notMade, "the zip could not be created beside its target", written.error);
        case Failure::taken:
        case Failure::move:
            stop(kinds::notMade, "the zip could not be put in its place", written.error);
        default:
            stop(kinds::notMade, "the zip was not written", written.error);
        }
        // Counts everything in the zip, the pack file and pages included, unlike the tally, which
        // covers IR files only.
        out.files = static_cast<std::int32_t>(written.entries);
        out.bytes = static_cast<std::int64_t>(written.bytes);
        report(1.0);
    }

    const Job& job_;
    fs::path target_;
    const Progress& progress_;
    const detail::Seams& seams_;
    double reported_ = 0.0;
};

} // namespace

Built build(const Job& job, const juce::File& target, const Progress& progress)
{
    return detail::build(job, target, progress, {});
}

std::string stemOf(std::string_view title)
{
    // The string is built within this one expression, while the sanitised name that is being cut
    // still exists.
    std::string stem(korvex::core::cutBytes(korvex::core::sanitizeName(title), kStemMaxBytes));
    // Trimming comes after the cut, since the cut itself can leave a space or dot at the end. When
    // nothing but spaces and dots is left, npos leads to erasing the whole stem.
    const auto last = stem.find_last_not_of(" .");
    stem.erase(last == std::string::npos ? 0 : last + 1);
    stem.erase(0, stem.find_first_not_of(" ."));
    // "..." ends up empty and becomes "pack". "__MACOSX" is the folder name macOS archives use for
    // their metadata, so a pack must not go by it.
    if (stem.empty() || stem == "__MACOSX")
        return "pack";
    return stem;
}

namespace detail {

Built build(const Job& job, const juce::File& target, const Progress& progress, const Seams& seams)
{
    // Declared outside the try, so the tally and any refusal recorded before a throw are still
    // returned.
    Built out;
    try {
        Build(job, korvex::core::pathFrom(target.getFullPathName()), progress, seams).run(out);
    } catch (Stop& stopped) {
        out.kind = stopped.kind;
        out.text = std::move(stopped.text);
        out.error = stopped.error;
    } catch (...) {
        // Reached by exceptions other than Stop, such as running out of memory; none leaves
        // through this handler untranslated.
        out.kind = kinds::notMade;
        const auto refusal = pack::detail::translateCurrent("The pack was not built", false);
        out.text = refusal.message;
    }
    // Counts describe a finished zip only, so they are cleared for every other kind, while tally
    // and refusal stay to show how far the build came.
    if (out.kind != kinds::made) {
        out.files = 0;
        out.bytes = 0;
    }
    return out;
}

} // namespace detail

} // namespace tarn::packexport
