// The zip writer against JUCE's zip builder on one folder: a 256 MiB file of
// float audio (a pack file is mostly that) and 1,000 exported IR files, both
// at level 6, each writing a new zip beside its target and putting it in place.
//
// FIGURE zip_write_time_vs_juce: our fastest time / JUCE's fastest time, same run.
// FIGURE zip_write_peak_extra_mib: the most our writer's resident memory grew
// above where it started, in MiB.

#include "bench/Fastest.h"
#include "export/Wav.h"
#include "kit/zip/ZipWriter.h"
#include "platform/Folders.h"

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Holds exactly 1,024 of makeBigFile's blocks: 65,536 floats of 4 bytes are 256 KiB, and 1,024 of
// those make 256 MiB. A size that is not a multiple of the block would be overshot, as only whole
// blocks are written.
constexpr std::size_t kBigBytes = std::size_t{256} << 20;
constexpr int kWavs = 1000;

fs::path benchFolder() { return korvex::platform::temporaryBase() / "zip-bench"; }
// The zips are written to benchFolder itself, one level above this folder, so the walk in
// sources() does not pick up a finished or half-written zip as input.
fs::path sourceFolder() { return benchFolder() / "folder"; }

// A swept tone with a little noise, as 32-bit floats.
void makeBigFile(const fs::path& file)
{
    std::ofstream out(file, std::ios::binary);
    // The seed is fixed so that repeated runs of one build compress the same bytes and their times
    // can be compared.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    std::vector<float> block(1 << 16);
    double phase = 0.0;
    std::size_t written = 0;
    for (std::size_t n = 0; written < kBigBytes; ++n) {
        for (float& s : block) {
            // The step grows by 1e-9 radians per block, from 0.001 in block 0 to about 0.001001 in
            // block 1,023. The phase carries over from block to block, so the tone has no jumps at
            // the seams.
            phase += 0.001 + 1e-9 * static_cast<double>(n);
            s = static_cast<float>(0.5 * std::sin(phase)) + noise(random);
        }
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 4));
        written += block.size() * 4;
    }
}

// The IR files of an export: every rate and length, decaying noise.
void makeWavs(const fs::path& folder)
{
    const char* const rates[] = {"44.1kHz", "48kHz", "96kHz"};
    const double hz[] = {44100, 48000, 96000};
    const char* const lengths[] = {"1024", "2048", "4096", "200ms", "500ms"};
    const double seconds[] = {0, 0, 0, 0.2, 0.5};
    // A zero here means that the length is given in seconds instead, so exactly one of the two
    // tables is nonzero at each index.
    const int samples[] = {1024, 2048, 4096, 0, 0};
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 0.3);
    for (int i = 0; i < kWavs; ++i) {
        // The rate changes with every file and the length with every third, so 15 files in a row
        // cover all pairs. File 7, for example, has r = 1 and l = 2: 48 kHz and 4,096 samples.
        const int r = i % 3;
        const int l = (i / 3) % 5;
        // At 44.1 kHz, 200 ms gives 8,820 frames; at 96 kHz, 500 ms gives 48,000.
        const int frames = samples[l] != 0 ? samples[l] : static_cast<int>(std::lround(seconds[l] * hz[r]));
        std::vector<double> ir(static_cast<std::size_t>(frames));
        // The exponent depends on k / frames, so every length decays by the same amount, from 1 to
        // about e^-8 (0.0003) at its last sample.
        for (int k = 0; k < frames; ++k)
            ir[static_cast<std::size_t>(k)] = noise(random) * std::exp(-8.0 * k / frames);
        const fs::path dir = folder / rates[r] / lengths[l];
        fs::create_directories(dir);
        tarn::takeexport::writeWav((dir / ("BS-OR412-mic" + std::to_string(i) + ".wav")).string(), {ir}, hz[r], 24,
                                   false);
    }
}

struct Source
{
    std::string name;
    fs::path path;
};

std::vector<Source> sources()
{
    std::vector<Source> out;
    for (const auto& entry : fs::recursive_directory_iterator(sourceFolder()))
        if (entry.is_regular_file())
            out.push_back({entry.path().lexically_relative(sourceFolder()).string(), entry.path()});
    // Directory order is unspecified. Sorting gives both writers the same files in the same order.
    std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.name < b.name; });
    return out;
}

// Resident memory from /proc/self/status, in bytes: "VmRSS" now, "VmHWM" the peak.
long long statusBytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    // The colon keeps a key from matching a longer field name that merely starts with it.
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return -1;
}

// Sets the peak back to the resident memory of now.
bool resetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    // The text is buffered until here; without the flush, a refused write would not show in the
    // stream's state when it is returned.
    out.flush();
    return static_cast<bool>(out);
}

double peakExtraMib = 0.0;
// Once a reset has failed this stays false, and main then prints a note with the figure.
bool peakMeasured = true;

void ours(benchmark::State& state)
{
    const fs::path target = benchFolder() / "ours.zip";
    for (auto _ : state) {
        // The entry list is built before the "before" reading, so its memory is not counted as
        // growth of the writer.
        std::vector<korvex::zip::Entry> entries;
        for (const auto& s : sources())
            entries.push_back(korvex::zip::Entry::file(s.name, s.path));
        korvex::zip::Options options;
        // The zip of an earlier run is still at the target, so a later run has to be allowed to
        // replace it.
        options.replace = true;
        // The order matters: reset the peak, read the starting point, write, then read the peak.
        // Reading the start before the reset, or the peak after other work, would mix in memory
        // that the writer did not use.
        peakMeasured = peakMeasured && resetPeak();
        const long long before = statusBytes("VmRSS");
        const auto written = korvex::zip::writeZip(target, entries, options);
        const long long peak = statusBytes("VmHWM");
        if (!written.ok())
            state.SkipWithError("the zip was not written");
        peakExtraMib = std::max(peakExtraMib, static_cast<double>(peak - before) / (1024.0 * 1024.0));
        state.counters["bytes"] = static_cast<double>(written.bytes);
    }
}

void juceBuilder(benchmark::State& state)
{
    const juce::File target(juce::String((benchFolder() / "juce.zip").string()));
    for (auto _ : state) {
        juce::ZipFile::Builder builder;
        for (const auto& s : sources())
            builder.addFile(juce::File(juce::String(s.path.string())), 6, juce::String(s.name));
        juce::TemporaryFile temporary(target);
        bool ok = false;
        {
            // The inner scope closes the stream before the temporary file is moved over the
            // target. The flush comes before the status check so that an error in the last
            // buffered bytes is seen.
            juce::FileOutputStream out(temporary.getFile(), 16384);
            ok = out.openedOk() && builder.writeToStream(out, nullptr);
            out.flush();
            ok = ok && !out.getStatus().failed();
        }
        if (!ok || !temporary.overwriteTargetFileWithTemporary())
            state.SkipWithError("JUCE's zip was not written");
        state.counters["bytes"] = static_cast<double>(target.getSize());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (korvex::platform::ensurePrivateFolder(korvex::platform::temporaryBase()))
        return 1;
    // Files left by an interrupted run would otherwise be zipped along with the new ones, as
    // sources() takes whatever it finds.
    fs::remove_all(benchFolder());
    fs::create_directories(sourceFolder());
    makeBigFile(sourceFolder() / "pack.ferrowpack");
    makeWavs(sourceFolder() / "IRs");
    std::printf("%zu files\n", sources().size());

    using Run = void (*)(benchmark::State&);
    // The names are also the keys under which the recorder's seconds are looked up for the ratio
    // below, so a rename has to be made in both places.
    const std::pair<const char*, Run> runs[] = {{"ours", ours}, {"juce", juceBuilder}};
    for (const auto& [name, run] : runs)
        benchsupport::registerFastest(name, run, 3)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchsupport::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    fs::remove_all(benchFolder());
    if (!peakMeasured)
        std::printf("the peak could not be reset: the figure is the process's peak\n");
    std::printf("FIGURE zip_write_time_vs_juce %.3f\n", recorder.seconds["ours"] / recorder.seconds["juce"]);
    std::printf("FIGURE zip_write_peak_extra_mib %.2f\n", peakExtraMib);
    return 0;
}
