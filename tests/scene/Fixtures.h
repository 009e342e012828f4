#pragma once

// Scenes, labels and a pack take that the figure tests draw.

#include "model/PackModel.h"
#include "scene/Scene.h"
#include "scene/TakeScene.h"

namespace scenetest {

tarn::placement::SceneColours sceneColours();

// A microphone entry as the Capture page makes one from a model name.
tarn::placement::MicEntry mic(const char* model, double radius, double angle, double aim, double distance);

tarn::placement::Scene baseScene();
tarn::placement::Labels labelsFor(const tarn::placement::Scene& scene, bool inches = false);

// Only grille A on, where a new session puts it.
tarn::placement::Scene defaultScene();
// All six on with an open back, a scan, levels; the caller selects D and points at the room.
tarn::placement::Scene fullScene();
// A closed back, problem slots and the pulse up.
tarn::placement::Scene problemScene();
// A take as a pack holds it.
tarn::pack::TakeEntry packTake();

} // namespace scenetest
