#pragma once

// The strip settings with which a take's channels are mixed.

#include "kit/blend/BlendParams.h"
#include "library/Mix.h"
#include "library/Takes.h"

#include <vector>

// One strip per channel, in channel order: the mix's strip of that channel
// (the last one when the mix holds several), else the neutral strip; every
// strip neutral without a mix.
std::vector<korvex::blend::Strip> stripSettingsOf(const std::vector<tarn::library::TakeChannel>& channels,
                                                  const tarn::library::Mix* mix);
