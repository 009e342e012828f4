/*
 * Builds the scenes, labels and take that other tests draw or read, with fixed values so that
 * output can be compared between runs. Each scene starts in baseScene, which gives the six slots
 * and the accents their colours. Entries made by mic from a model name then replace whole slots,
 * and the slot's colour is carried over by hand, because mic sets none. Scan, level and problem
 * settings come last, since filling a slot wipes them. packTake stands apart and fills pack types
 * instead of a scene.
 */
#include "Fixtures.h"

#include "scene/MicLooks.h"
#include "scene/UnitText.h"

#include <cmath>

namespace tp = tarn::placement;

namespace scenetest {

tp::SceneColours sceneColours()
{
    return {"#FF8A3D", "#4FC3F7", "#F06292", "#81C784", "#B9A6FF", "#FFD54F", "#9778FF", "#B9A6FF", "#FF8A3D"};
}

tp::MicEntry mic(const char* model, double radius, double angle, double aim, double distance)
{
    tp::MicEntry m;
    m.on = true;
    m.kind = tp::micKindOf(model);
    m.look = tp::micLookFor(model);
    // An unknown model leaves the choice at fromLook. With a look, the address is always stated
    // outright: side stays side, and every other value becomes end.
    m.address = m.look == nullptr ? tp::Address::fromLook
                                   : (m.look->address == tp::Address::side ? tp::Address::side : tp::Address::end);
    m.radiusMm = radius;
    m.angleDeg = angle;
    m.aimDeg = aim;
    m.distanceMm = distance;
    return m;
}

tp::Scene baseScene()
{
    const tp::SceneColours c = sceneColours();
    tp::Scene scene;
    // The order of sceneColours matters here: entries 0 to 5 belong to the slots, 6 to 8 to the
    // accents.
    for (std::size_t i = 0; i < 6; ++i)
        scene.mics[i].colour = c[i];
    scene.accent = c[6];
    scene.accentLight = c[7];
    scene.secondAccent = c[8];
    return scene;
}

tp::Labels labelsFor(const tp::Scene& scene, bool inches)
{
    tp::Labels labels;
    labels.frontTitle = "The speaker from the front";
    labels.sideTitle = "The speaker from the side";
    for (std::size_t i = 0; i < 6; ++i) {
        labels.mics[i].name = std::string(tp::slotLetters[i]);
        labels.mics[i].distance = distanceWithUnit(scene.mics[i].distanceMm, inches);
        // The angle label shows the aim, not the position around the cone: slot 1 of fullScene
        // sits at 240 but is labelled from 15.
        labels.mics[i].angle = angleText(scene.mics[i].aimDeg);
    }
    return labels;
}

tp::Scene defaultScene()
{
    tp::Scene scene = baseScene();
    // This has to be a copy, because the next assignment overwrites the whole entry, colour
    // included.
    const std::string colour = scene.mics[0].colour;
    scene.mics[0] = mic("Shure SM57", 42, 50, 0, 20);
    scene.mics[0].colour = colour;
    return scene;
}

namespace {
// Replaces a slot but keeps the colour it had. The slot must be 0 to 5; a negative number would
// turn into a huge index in the cast.
void put(tp::Scene& scene, int slot, const tp::MicEntry& entry)
{
    const std::string colour = scene.mics[static_cast<std::size_t>(slot)].colour;
    scene.mics[static_cast<std::size_t>(slot)] = entry;
    scene.mics[static_cast<std::size_t>(slot)].colour = colour;
}
} // namespace

tp::Scene fullScene()
{
    tp::Scene scene = baseScene();
    put(scene, 0, mic("Shure SM57", 42, 50, 0, 20));
    put(scene, 1, mic("Sennheiser MD421", 95, 240, 15, 20));
    put(scene, 2, mic("Royer R-121", 25, 140, 0, 300));
    put(scene, 3, mic("Neumann U87 Ai", 115, 320, 30, 45));
    put(scene, 4, mic("Neumann U87 Ai", 0, 0, 0, 1000));
    put(scene, 5, mic("Coles 4038", 0, 0, 0, 300));
    // Set after put, which would reset them. By the rules of tp::scanRadii, a start of 25 gives
    // seven stops, 30 to 60.
    scene.mics[2].scanOn = true;
    scene.mics[2].scanStepMm = 5;
    scene.mics[2].scanEndMm = 60;
    scene.mics[0].level = tp::Level::inRange;
    scene.mics[1].level = tp::Level::low;
    scene.mics[3].level = tp::Level::hot;
    return scene;
}

tp::Scene problemScene()
{
    tp::Scene scene = baseScene();
    scene.closedBack = 1;
    scene.pulse = 1;
    put(scene, 0, mic("Shure SM57", 60, 0, 20, 10));
    put(scene, 1, mic("", 100, 180, 10, 30));
    put(scene, 4, mic("Royer R-121", 0, 0, 0, 900));
    put(scene, 5, mic("Shure SM57", 0, 0, 0, 200));
    // Slot 5 is on but stays unflagged, so the scene holds both kinds.
    scene.mics[0].problem = true;
    scene.mics[1].problem = true;
    scene.mics[4].problem = true;
    return scene;
}

tarn::pack::TakeEntry packTake()
{
    tarn::pack::TakeEntry take;
    take.number = 3;
    take.rig.speakerSizeIn = 10;
    take.rig.cabBack = "open";
    const auto channel = [&](const char* slot, const char* model, std::optional<double> radius,
                             std::optional<double> angle, std::optional<double> aim, double distance) {
        tarn::pack::ChannelEntry c;
        // Read before the push, so the channels count from 1 in the order of the calls below.
        c.ordinal = static_cast<std::int32_t>(take.channels.size()) + 1;
        c.slot = slot;
        c.micModel = model;
        c.radiusMm = radius;
        c.angleDeg = angle;
        c.aimDeg = aim;
        c.distanceMm = distance;
        // Distances stay in millimetres whatever the unit says: 25.4 is 1 in and 1524 is 60 in.
        c.unit = "in";
        take.channels.push_back(c);
    };
    channel("grille_a", "Shure SM57", 30, 45, 0, 25.4);
    channel("grille_c", "Sennheiser e906", 80, 200, 20, 12.7);
    // No position is given at all, which differs from a radius of 0 at the centre.
    channel("room", "Royer R-121", std::nullopt, std::nullopt, std::nullopt, 1524);
    channel("rear", "Beyerdynamic M160", std::nullopt, std::nullopt, std::nullopt, 254);
    return take;
}

} // namespace scenetest
