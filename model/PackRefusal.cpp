/*
 * Both functions fill the same failure value; one throws it, the other hands it back to a caller
 * that passes failures on as results.
 */
#include "model/PackRefusal.h"

namespace tarn::pack {

namespace detail {

void refuse(int code, std::string message, std::string detail)
{
    throw Refused{code, std::move(message), std::move(detail), 0};
}

} // namespace detail

detail::Refused makeRefused(std::string_view prefix, int code, std::string_view reason,
                            std::string detail, int formatStep)
{
    std::string message;
    // Prefix "pack" and reason "too big" need 4 + 2 + 7 = 13 bytes.
    message.reserve(prefix.size() + 2 + reason.size());
    message.append(prefix).append(": ").append(reason);
    return detail::Refused{code, std::move(message), std::move(detail), formatStep};
}

} // namespace tarn::pack
