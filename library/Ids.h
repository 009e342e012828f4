#pragma once

#include <compare>
#include <cstdint>
#include <optional>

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

// The row id an optional id stands for, for a nullable column.
template <class Tag>
constexpr std::optional<std::int64_t> valueOf(const std::optional<Id<Tag>>& id)
{
    if (id)
        return id->value;
    return std::nullopt;
}

// The id a nullable column holds.
template <class Tag>
constexpr std::optional<Id<Tag>> idOf(const std::optional<std::int64_t>& value)
{
    if (value)
        return Id<Tag>(*value);
    return std::nullopt;
}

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
