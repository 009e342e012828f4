#pragma once

#include "model/PackModel.h"

#include <cstdint>
#include <string>

namespace tarn::pack {

// The text of the first rule of a pack that the contents break, or an empty
// text when they keep every one. IR sample bytes over all takes may total at
// most maxBytes. Broken rules are never thrown.
std::string firstBrokenRule(const Contents& contents, std::uint64_t maxBytes);

} // namespace tarn::pack
