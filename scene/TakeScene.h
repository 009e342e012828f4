#pragma once

// The placement scene of a stored take and its pieces in reports and packs.

#include <string>

namespace tarn::placement {

// part x 100 / whole with up to three decimals, then "%"; 0 when the whole is
// not positive.
std::string percentText(double part, double whole);

} // namespace tarn::placement
