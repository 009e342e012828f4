/*
 * Converts a stored take into the plain Scene and Labels that the figure is drawn from, and writes
 * the report's hover areas over that figure. Channels are matched to places by slotIndexOf, and a
 * channel whose key is unknown is left out of scene, labels and hover areas. takeFigure and
 * sceneHtml each rebuild the scene and lay it out from an empty FigureLayout; the areas fit the
 * picture only while both use the same take and the same layout call. The fact texts follow the
 * order of columnTitles, so the two lists must change together.
 */
#include "scene/TakeScene.h"

#include "scene/Html.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Text.h"
#include "scene/Arrange.h"
#include "scene/Figure.h"
#include "scene/Geometry.h"
#include "scene/MicLooks.h"
#include "scene/UnitText.h"

#include <cmath>

namespace tarn::placement {

namespace {

using report::detail::colourOf;
using report::detail::htmlEscaped;

// Returns the English text that facts passes to tr; every zone other than 0 to 2 is named as the
// outermost one.
const char* zoneName(int zone)
{
    switch (zone) {
    case 0: return "Cap";
    case 1: return "Cap Edge";
    case 2: return "Cone";
    default: return "Cone Edge";
    }
}

} // namespace

void setMicModel(MicEntry& mic, std::string_view model)
{
    mic.kind = micKindOf(model);
    mic.look = micLookFor(model);
    // A model without a look keeps fromLook. With a look the address is settled here as side or
    // end, where everything but side becomes end.
    if (mic.look == nullptr)
        mic.address = Address::fromLook;
    else
        mic.address = mic.look->address == Address::side ? Address::side : Address::end;
}

Scene sceneOfTake(const tarn::pack::TakeEntry& take, const SceneColours& colours)
{
    Scene scene;
    scene.speakerInches = take.rig.speakerSizeIn;
    // Only the exact word "open" gives an open back; an empty or unknown word counts as closed.
    scene.closedBack = take.rig.cabBack == "open" ? 0 : 1;
    scene.accent = colours[6];
    scene.accentLight = colours[7];
    scene.secondAccent = colours[8];
    for (const tarn::pack::ChannelEntry& channel : take.channels) {
        const int slot = slotIndexOf(channel.slot);
        if (slot < 0)
            continue;
        MicEntry& mic = scene.mics[static_cast<std::size_t>(slot)];
        // Starting from a fresh entry means that, when two channels name the same slot, the later
        // one replaces the earlier entirely.
        mic = MicEntry{};
        mic.on = true;
        mic.colour = colours[static_cast<std::size_t>(slot)];
        setMicModel(mic, channel.micModel);
        // A position that was not stated becomes 0 here because the drawing needs a number; facts
        // leaves the same value empty instead.
        mic.radiusMm = channel.radiusMm.value_or(0.0);
        mic.angleDeg = channel.angleDeg.value_or(0.0);
        mic.aimDeg = channel.aimDeg.value_or(0.0);
        mic.distanceMm = channel.distanceMm;
    }
    return scene;
}

Labels labelsOfTake(const tarn::pack::TakeEntry& take, const Titles& titles)
{
    Labels labels;
    labels.frontTitle = titles.frontTitle;
    labels.sideTitle = titles.sideTitle;
    for (const tarn::pack::ChannelEntry& channel : take.channels) {
        const int slot = slotIndexOf(channel.slot);
        if (slot < 0)
            continue;
        // The same index as in sceneOfTake ties each label to its microphone, and here too a later
        // channel of the same slot wins.
        MicLabel& label = labels.mics[static_cast<std::size_t>(slot)];
        label.name = std::string(slotLetters[static_cast<std::size_t>(slot)]);
        label.distance = distanceWithUnit(channel.distanceMm, titles.inches);
        label.angle = angleText(channel.aimDeg.value_or(0.0));
    }
    return labels;
}

std::string takeFigure(const tarn::pack::TakeEntry& take, const SceneColours& colours, const Titles& titles)
{
    const Scene scene = sceneOfTake(take, colours);
    return figureSvg(scene, labelsOfTake(take, titles), Focus{}, layout(scene, FigureLayout{}));
}

Titles figureTitles(const tarn::pack::Card& card)
{
    return { tarn::tr("The speaker from the front").toStdString(), tarn::tr("The speaker from the side").toStdString(),
             card.unit == "in" };
}

std::vector<std::string> columnTitles()
{
    std::vector<std::string> titles;
    for (const char* title : { "place", "mic", "zone", "radius", "angle", "aim", "distance" })
        titles.push_back(tarn::tr(title).toStdString());
    return titles;
}

std::vector<std::string> facts(const PlaceRecord& place, double speakerInches, bool inches)
{
    std::vector<std::string> out(7);
    // An unknown slot gives -1, which is no grille slot either, so such a place gets only its raw
    // key, its model and its distance.
    const int slot = slotIndexOf(place.slot);
    if (slot >= 0) {
        const char* word = isGrilleSlot(slot) ? "Grille" : (slot == kRoomSlot ? "Room" : "Rear");
        out[0] = std::string(slotLetters[static_cast<std::size_t>(slot)]) + " \u00b7 " + tarn::tr(word).toStdString();
    } else {
        out[0] = std::string(place.slot);
    }
    out[1] = std::string(place.model);
    if (isGrilleSlot(slot)) {
        // The zone is derived from the radius and the speaker size, so it is missing whenever the
        // radius is.
        if (place.radiusMm) {
            out[2] = tarn::tr(zoneName(zoneOf(*place.radiusMm, speakerInches))).toStdString();
            out[3] = numberText(*place.radiusMm) + " mm";
        }
        if (place.angleDeg)
            out[4] = angleText(*place.angleDeg);
        if (place.aimDeg)
            out[5] = angleText(*place.aimDeg);
    }
    out[6] = distanceWithUnit(place.distanceMm, inches);
    return out;
}

std::vector<std::string> facts(const tarn::pack::ChannelEntry& channel, double speakerInches, bool inches)
{
    // PlaceRecord only views the channel's texts, so it must not outlive the channel; the returned
    // strings are copies.
    return facts(PlaceRecord{channel.slot, channel.micModel, channel.radiusMm, channel.angleDeg, channel.aimDeg,
                             channel.distanceMm},
                 speakerInches, inches);
}

std::string sceneHtml(const tarn::pack::TakeEntry& take, const std::string& figure, const SceneColours& colours,
                      bool inches)
{
    const Scene scene = sceneOfTake(take, colours);
    const FigureLayout box = layout(scene, FigureLayout{});
    const std::vector<std::string> titles = columnTitles();
    const double size = scene.speakerInches;
    std::string out = "<div class=\"scene\">" + figure;
    // The outer loop fixes the order of the areas whatever order the channels are stored in: room,
    // rear, then A to D.
    for (const int slot : hitOrder) {
        const MicEntry& mic = scene.mics[static_cast<std::size_t>(slot)];
        for (const tarn::pack::ChannelEntry& channel : take.channels) {
            if (slotIndexOf(channel.slot) != slot)
                continue;
            const std::vector<std::string> f = facts(channel, size, inches);
            std::string card = "<b>" + htmlEscaped(f[0]) + "</b><span class=\"m\">" + htmlEscaped(f[1]) + "</span>";
            // Place and model already form the card's heading, so the rows start at index 2. Empty
            // facts get no row, which leaves room and rear microphones with the distance alone.
            for (std::size_t j = 2; j < f.size() && j < titles.size(); ++j)
                if (!f[j].empty())
                    card += "<span><i>" + htmlEscaped(titles[j]) + "</i>" + htmlEscaped(f[j]) + "</span>";
            const std::string label = htmlEscaped(f[0] + ": " + f[1]);
            const std::string colour = colourOf(mic.colour);
            // Grille microphones get two areas with the same card, a spot in the front view and a
            // body in the side view; room and rear get the body only.
            if (isGrilleSlot(slot)) {
                const Point front = frontFigurePoint(frontPoint(mic.radiusMm, mic.angleDeg, size), box.frontX);
                // Figure coordinates become offsets from the view box's corner. With a box x of
                // -20, a point at 80 lies at 100, and its spot runs from 86 to 114.
                const Point c{front.x - box.x, front.y - box.y};
                const report::detail::HitArea spot{c.x - 14, c.y - 14, 28, 28, 0, c.x, c.y, "spot"};
                out += report::detail::hitSpan(spot, box.x, box.y, box.width, box.height, colour, label, card);
            }
            const MicPose pose = micPose(mic, slot, size, slotPoint(scene, slot, box.roomPoint));
            // Tip and back get the same shift, so the length and direction of the body are kept.
            const Point t{pose.tip.x + 158 - box.x, pose.tip.y - box.y};
            const Point b{pose.back.x + 158 - box.x, pose.back.y - box.y};
            // Thin bodies still get an area 18 units high: a half width of 5 gives 9, one of 12
            // gives 14.
            double r = std::max(9.0, pose.halfWidth + 2);
            // std::max already gives 9 for NaN, so this catches infinity.
            if (!std::isfinite(r))
                r = 9;
            // The strip is as long as the distance from tip to back and is centred on the tip's
            // height before the turn. A tip at (0,0) and a back at (30,40) give a length of 50 and
            // a midpoint of (15,20).
            const report::detail::HitArea body{t.x,
                                               t.y - r,
                                               std::hypot(b.x - t.x, b.y - t.y),
                                               2 * r,
                                               std::atan2(b.y - t.y, b.x - t.x) / kDegree,
                                               (t.x + b.x) / 2,
                                               (t.y + b.y) / 2,
                                               "body"};
            out += report::detail::hitSpan(body, box.x, box.y, box.width, box.height, colour, label, card);
        }
    }
    out += "</div>";
    return out;
}

std::string percentText(double part, double whole)
{
    // The comparison also fails for NaN, so an unusable whole gives 0 instead of a division.
    const double value = whole > 0.0 ? part * 100.0 / whole : 0.0;
    return korvex::core::numberText3(value) + "%";
}

std::string figureFileName(int takeNumber)
{
    std::string number = std::to_string(takeNumber);
    // 7 becomes "07", while 12 and 123 stay as they are.
    if (number.size() < 2)
        number.insert(0, 2 - number.size(), '0');
    return "take-" + number + ".svg";
}

std::vector<std::pair<std::string, std::string>> packFigures(const tarn::pack::Contents& contents,
                                                             const SceneColours& colours)
{
    // The titles depend on the card alone, so they are translated once for all takes.
    const Titles titles = figureTitles(contents.card);
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(contents.takes.size());
    for (const tarn::pack::TakeEntry& take : contents.takes)
        out.emplace_back("placement/" + figureFileName(take.number), takeFigure(take, colours, titles));
    return out;
}

} // namespace tarn::placement
