#pragma once

// Which files an export of one take writes and what each is called, relative
// to the chosen folder: "<rate>/<length>/<name>.wav" for an IR and
// "raw/<name>-raw.wav" for a raw recording.

#include "export/Names.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::exportplan {

// The Export page's eleven ticks.
struct Selection
{
    bool samples1024 = false;
    bool samples2048 = false;
    bool samples4096 = false;
    bool ms200 = false;
    bool ms500 = false;
    bool khz44 = false;
    bool khz48 = false;
    bool khz96 = false;
    bool perMic = false;
    bool blend = false;
    bool raw = false;
};

// One planned file.
struct Item
{
    std::string path;
    std::int32_t channel = -1; // the channel's index, -1 for the take's mix
    bool raw = false;
    std::string source;        // a raw recording's source name, empty for an IR
    double rate = 0.0;         // Hz; 0 for a raw recording
    std::int32_t frames = 0;   // 0 for a raw recording
};

// The files of one take with `channelCount` channels: for each ticked rate,
// each stem (the channels', then the mix's), each ticked length; then the raw
// recordings. The mix is planned for blend on two or more channels.
std::vector<Item> items(const Selection& selection, const NameParts& parts, std::size_t channelCount);

// items, with the mix's files named after the mix ("...-MIX-Main.wav").
std::vector<Item> takeItems(const Selection& selection, const NameParts& parts, std::size_t channelCount,
                            std::string_view mixName);

// The path with `text` put before a final ".wav" (lower case), else appended.
std::string wavName(std::string_view path, std::string_view text);

// A one-microphone take's items with a mix file beside each file of that
// microphone, put after the last item of the same rate.
std::vector<Item> mixCopies(const std::vector<Item>& items, const NameParts& parts);

// A mix's name as a file-name token; "mix" when nothing is left.
std::string mixWord(std::string_view mixName);

namespace detail {

// The room that planned paths keep for a word put before ".wav" later.
inline constexpr std::size_t kNameRoom = 24;

} // namespace detail

} // namespace tarn::exportplan
