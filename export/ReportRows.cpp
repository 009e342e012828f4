/*
 * Turns takes, their channels and rigs into the words and numbers a report prints. A take's row is
 * built from what the caller passes in, with the placement words of each channel taken from
 * zoneWords and then sorted into the row's fields. Rigs of a pack take a separate way, their codes
 * going through the look's callback. Nothing is kept between calls.
 */
#include "export/ReportRows.h"

#include "scene/ZoneWords.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "kit/core/Text.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <utility>

namespace tarn {

juce::String takeTitle(const tarn::library::Take& take)
{
    // The name wins over the import mark: an imported take 3 named "Room" is "Take 3 - Room", and
    // without a name "Take 3 - IR mix".
    juce::String title = korvex::core::fill(tr("Take {n}"), {{"n", juce::String(take.number)}});
    if (take.name)
        title << " - " << report::detail::textOf(*take.name);
    else if (take.source == "file_import")
        title << " - " << tr("IR mix");
    return title;
}

} // namespace tarn

namespace tarn::report {

namespace {

// Pads with zeros to at least `width` digits without regard to the locale: 7 at width 2 gives
// "07". A longer number is kept whole, and a minus sign is not counted in the width.
void appendDigits(std::string& out, long long value, int width)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value).ptr;
    if (value < 0)
        out += '-';
    out.append(static_cast<std::size_t>(std::max<long long>(0, width - (end - digits))), '0');
    out.append(digits, end);
}

} // namespace

TakeRow takeRow(juce::String title, const tarn::library::Take& take,
                const std::vector<tarn::library::TakeChannel>& channels,
                const tarn::exportplan::ModelNameOf& micName, double speakerSizeInches, bool inches,
                std::optional<tarn::SessionMeta> rig)
{
    TakeRow row;
    row.title = std::move(title);
    row.captured = detail::capturedText(take.capturedAt);
    row.interface = take.interface.value_or(std::string());
    row.name = take.name.value_or(std::string());
    row.channels.reserve(channels.size());
    for (const tarn::library::TakeChannel& channel : channels) {
        // The callback may be empty, and calling an empty std::function throws; the model's name
        // is then left empty.
        const std::string model = micName ? micName(channel.setup.micModel) : std::string();
        const ZoneWords words = zoneWords(channel, model, speakerSizeInches, inches);
        // The place decides how position, radius and aim are filled below.
        const bool grille = words.place == "grille";
        ChannelRow c;
        c.mic = words.model;
        c.location = words.place;
        c.position = grille ? words.zone : words.place;
        c.axis = words.axis;
        c.distance = words.distance + " " + words.unit;
        c.input = words.input;
        c.slot = words.slot;
        // The placement words keep 0 for a radius and an aim off the grille;
        // a row says -1 there, so that a room microphone reads "room", not "room r0".
        c.radius = grille ? words.radiusMm : -1.0;
        c.angle = words.angleDeg;
        c.aim = grille ? words.aimDeg : -1.0;
        // Without measurements the row keeps its defaults of 0. A negative delay is raised to 0,
        // so -3 samples reads as 0.
        if (const auto& m = channel.measurements) {
            c.peakDbfs = m->gatePeakDbfs;
            c.snrDb = m->snrDb.value_or(0.0);
            c.delay = std::max<std::int64_t>(0, m->delaySamples);
        }
        row.channels.push_back(std::move(c));
    }
    if (take.source == "capture")
        row.rig = std::move(rig);
    return row;
}

namespace detail {

std::string capturedText(std::int64_t unixMs)
{
    // Seconds rounded down, so that a time before 1970 keeps its own second.
    std::int64_t seconds = unixMs / 1000;
    // Division cuts toward zero, so -1500 ms gives -1 with a remainder of -500 and is moved to -2;
    // -2000 ms leaves no remainder and stays at -2.
    if (unixMs % 1000 < 0)
        --seconds;
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // Fails when the year does not fit into the struct; the empty text then says that there is no
    // date.
    if (localtime_r(&time, &local) == nullptr)
        return {};
    std::string out;
    // tm_year counts from 1900 and tm_mon from 0, so a year of 124, month 2 and day 5 give
    // "20240305".
    appendDigits(out, static_cast<long long>(local.tm_year) + 1900, 4);
    appendDigits(out, local.tm_mon + 1, 2);
    appendDigits(out, local.tm_mday, 2);
    out += '-';
    appendDigits(out, local.tm_hour, 2);
    appendDigits(out, local.tm_min, 2);
    appendDigits(out, local.tm_sec, 2);
    return out;
}

std::string prettyNumber(const std::string& word, double value)
{
    // An empty number or word leaves no stray blank behind.
    const std::string number = korvex::core::numberText2(value);
    if (word.empty())
        return number;
    if (number.empty())
        return word;
    return word + " " + number;
}

} // namespace detail

} // namespace tarn::report

namespace tarn::packreport::detail {

tarn::SessionMeta rigWords(const tarn::pack::RigEntry& rig, const tarn::packreport::Look& look)
{
    // Without a callback the code itself stands as the word.
    const auto words = [&](const std::string& code) { return look.text ? look.text(code) : code; };
    tarn::SessionMeta m;
    m.instrument = words(rig.instrument);
    m.enclosure = words(rig.enclosure);
    m.back = words(rig.cabBack);
    m.ampType = words(rig.ampType);
    if (rig.roomKind)
        m.room = words(*rig.roomKind);
    // Model names are stored as plain text, so they bypass the callback; a missing speaker or amp
    // becomes an empty text, which means not stated.
    m.cabinet = rig.cabModel;
    m.speaker = rig.speakerModel.value_or(std::string());
    m.amp = rig.ampModel.value_or(std::string());
    m.speakerCount = std::to_string(rig.speakerCount);
    m.speakerSize = korvex::core::numberText1(rig.speakerSizeIn);
    m.tweeter = (rig.hasTweeter ? tr("tweeter") : tr("no tweeter")).toStdString();
    return m;
}

} // namespace tarn::packreport::detail
