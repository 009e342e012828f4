#include "scene/TakeScene.h"

#include "kit/core/Text.h"

namespace tarn::placement {

std::string percentText(double part, double whole)
{
    const double value = whole > 0.0 ? part * 100.0 / whole : 0.0;
    return korvex::core::numberText3(value) + "%";
}

} // namespace tarn::placement
