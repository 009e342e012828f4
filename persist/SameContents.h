#pragma once

// Whether a pack read back holds exactly what was written.

#include "model/PackModel.h"

namespace tarn::pack {

// Every field of the card and of each take, rig, channel, mix, master and
// strip, in order: texts byte for byte, integers exactly, optional values
// both absent or both present and the same, IR samples as the same bytes,
// reals as the same bit pattern or both zero of either sign; the counts of
// takes, channels, mixes and strips alike.
bool sameContents(const Contents& read, const Contents& written);

} // namespace tarn::pack
