#pragma once

#include <compare>
#include <cstdint>

namespace tarn::library {

// A row's id in one table, typed by a tag so that an id of one table is never
// passed where another's is wanted. The database assigns every id and never
// gives one out twice in its table.
template <class Tag>
struct Id
{
    std::int64_t value = 0;

    constexpr Id() = default;
    constexpr explicit Id(std::int64_t v) : value(v) {}

    friend constexpr bool operator==(const Id&, const Id&) = default;
    friend constexpr auto operator<=>(const Id&, const Id&) = default;
};

struct SessionTag {};
struct RigTag {};
struct TakeTag {};
struct ChannelTag {};
struct MixTag {};
struct DiSampleTag {};
struct MicModelTag {};
struct SpeakerModelTag {};
struct CabModelTag {};
struct AmpModelTag {};

} // namespace tarn::library
