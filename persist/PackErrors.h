#pragma once

// The turning of whatever the pack code caught into the one refusal type.

#include "model/PackRefusal.h"

#include <string>
#include <string_view>

namespace tarn::pack::detail {

// Called inside a catch-all handler: rethrows the exception in flight and
// classifies it. The message is `context`, ": " and the reason; the detail is
// made printable. `reading` says whether the file is someone else's pack being
// read (its faults are damage) or one of ours being written (they are ours).
// Never throws: when the translation itself fails, code 1 "out of memory".
Refused translateCurrent(std::string_view context, bool reading) noexcept;

// The first 600 bytes of `text`, each byte below 32 or above 126 as "\x" and
// two upper-case hexadecimal digits, then "..." when there was more.
std::string printable(std::string_view text);

} // namespace tarn::pack::detail
