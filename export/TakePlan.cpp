/*
 * Turns the export ticks and a take's naming parts into an ordered list of files, without touching
 * the disk. Two tables hold the lengths and rates, each row pointing at the tick that turns it on,
 * and `items` crosses them with the channel and mix stems. `takeItems` runs `items` and then puts
 * the mix's own name into the mix paths, while `mixCopies` adds mix entries to a finished list. A
 * channel of -1 marks a mix throughout.
 */
#include "export/TakePlan.h"

#include "kit/core/Text.h"

#include <array>
#include <cmath>

namespace tarn::exportplan {

namespace {

// One length folder. A row fills either samples or seconds and leaves the other 0.
struct Length
{
    const char* folder;
    double samples; // a length in samples
    double seconds; // or in seconds
    bool Selection::*tick;
};

struct Rate
{
    const char* folder;
    double hz;
    bool Selection::*tick;
};

// The row order is the order of the planned files within a stem.
constexpr std::array<Length, 5> kLengths{{
    {"1024", 1024, 0, &Selection::samples1024},
    {"2048", 2048, 0, &Selection::samples2048},
    {"4096", 4096, 0, &Selection::samples4096},
    {"200ms", 0, 0.2, &Selection::ms200},
    {"500ms", 0, 0.5, &Selection::ms500},
}};

constexpr std::array<Rate, 3> kRates{{
    {"44.1kHz", 44100, &Selection::khz44},
    {"48kHz", 48000, &Selection::khz48},
    {"96kHz", 96000, &Selection::khz96},
}};

// Seconds of exactly 0 mark a row given in samples, which is the same at every rate. A row in
// seconds scales: 200 ms is 8820 frames at 44.1 kHz and 9600 at 48 kHz. Rounding keeps a product
// just under a whole number from losing a frame.
std::int32_t framesOf(const Length& length, double rate)
{
    if (length.seconds == 0.0)
        return static_cast<std::int32_t>(length.samples);
    return static_cast<std::int32_t>(std::round(length.seconds * rate));
}

constexpr std::string_view kWav = ".wav";

} // namespace

std::vector<Item> items(const Selection& selection, const NameParts& parts, std::size_t channelCount)
{
    const bool mixPlanned = selection.blend && channelCount >= 2;
    NameParts unique = parts;
    // The mix's token goes into the uniqueness step only when a mix is planned. Channel, mix and
    // raw names below all come from this one adjusted copy.
    unique.names.tokens = uniqueNames(parts.names.tokens, parts.names.parts,
                                      mixPlanned ? std::vector<std::string>{mixToken(parts)}
                                                 : std::vector<std::string>{});

    struct Stem
    {
        std::string name;
        std::int32_t channel;
    };
    std::vector<Stem> stems;
    if (selection.perMic) {
        for (std::size_t i = 0; i < channelCount; ++i)
            stems.push_back({channelStem(unique, i), static_cast<std::int32_t>(i)});
    }
    if (mixPlanned)
        stems.push_back({mixStem(unique), -1});

    std::vector<Item> planned;
    // An upper bound that counts unticked rows too: two channels with a mix and raw give 3 * 3 * 5
    // + 2 = 47.
    planned.reserve(kRates.size() * stems.size() * kLengths.size() + (selection.raw ? channelCount : 0));
    for (const Rate& rate : kRates) {
        if (!(selection.*rate.tick))
            continue;
        for (const Stem& s : stems) {
            for (const Length& length : kLengths) {
                if (!(selection.*length.tick))
                    continue;
                Item item;
                const std::string_view rateFolder = rate.folder;
                const std::string_view lengthFolder = length.folder;
                // With room for the words a plan may put before ".wav".
                item.path.reserve(rateFolder.size() + lengthFolder.size() + s.name.size() + 6 + detail::kNameRoom);
                item.path.append(rateFolder).append("/").append(lengthFolder).append("/").append(s.name).append(kWav);
                item.channel = s.channel;
                item.rate = rate.hz;
                item.frames = framesOf(length, rate.hz);
                planned.push_back(std::move(item));
            }
        }
    }
    // Raw recordings ignore the rate and length ticks, so they are planned even when none is set.
    // Their rate and frames stay 0.
    if (selection.raw) {
        for (std::size_t i = 0; i < channelCount; ++i) {
            Item item;
            item.path = std::string("raw/").append(channelStem(unique, i)).append("-raw.wav");
            item.channel = static_cast<std::int32_t>(i);
            item.raw = true;
            // Source numbers start at 1, so channel 0 of several is "raw_mic1.wav".
            item.source = channelCount == 1 ? "raw.wav" : std::string("raw_mic").append(std::to_string(i + 1)).append(".wav");
            planned.push_back(std::move(item));
        }
    }
    return planned;
}

std::string mixWord(std::string_view mixName)
{
    std::string word = freeToken(mixName);
    return word.empty() ? "mix" : word;
}

std::vector<Item> takeItems(const Selection& selection, const NameParts& parts, std::size_t channelCount,
                            std::string_view mixName)
{
    std::vector<Item> planned = items(selection, parts, channelCount);
    const std::string suffix = std::string("-").append(mixWord(mixName));
    for (Item& item : planned) {
        // Raw items carry a channel index of 0 or more, so they keep their names.
        if (item.channel == -1)
            item.path = wavName(item.path, suffix);
    }
    return planned;
}

std::string wavName(std::string_view path, std::string_view text)
{
    std::string out;
    out.reserve(path.size() + text.size() + detail::kNameRoom);
    // The match is case-sensitive: "a.wav" with "-x" becomes "a-x.wav", but "a.WAV" becomes
    // "a.WAV-x".
    if (path.ends_with(kWav))
        out.append(path.substr(0, path.size() - kWav.size())).append(text).append(kWav);
    else
        out.append(path).append(text);
    return out;
}

// Expects items grouped by rate, as `items` returns them, because a group ends where the next
// item's rate differs. Ticks for 1024 and 2048 at one rate give microphone 1024, microphone 2048,
// mix 1024, mix 2048.
std::vector<Item> mixCopies(const std::vector<Item>& items, const NameParts& parts)
{
    const std::string first = channelStem(parts, 0) + ".wav";
    const std::string mixFile = mixStem(parts) + ".wav";
    std::vector<Item> out;
    out.reserve(items.size() * 2);
    std::vector<Item> copies;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        out.push_back(item);
        if (item.path.ends_with(first)) {
            Item copy = item;
            copy.path = item.path.substr(0, item.path.size() - first.size()) + mixFile;
            copy.channel = -1;
            copies.push_back(std::move(copy));
        }
        // The end-of-list test must come first, since it guards the read of the next item. Raw
        // items have rate 0, so the copies of the last IR rate land before them.
        const bool lastOfRate = i + 1 == items.size() || items[i + 1].rate != item.rate;
        if (lastOfRate) {
            for (Item& copy : copies)
                out.push_back(std::move(copy));
            copies.clear();
        }
    }
    return out;
}

} // namespace tarn::exportplan
