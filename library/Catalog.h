#pragma once

#include "library/Ids.h"
#include "library/Refusal.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarn::library {

class Library;

// The four gear catalogs: each kind's table, the word that names one of its
// entries in messages, and whether its entries can be renamed and removed
// (microphone models can only be added and listed).
template <class Tag>
struct CatalogKind;

template <>
struct CatalogKind<MicModelTag>
{
    static constexpr std::string_view table = "mic_model";
    static constexpr std::string_view subject = "the microphone";
    static constexpr bool editable = false;
};

template <>
struct CatalogKind<SpeakerModelTag>
{
    static constexpr std::string_view table = "speaker_model";
    static constexpr std::string_view subject = "the speaker";
    static constexpr bool editable = true;
};

template <>
struct CatalogKind<CabModelTag>
{
    static constexpr std::string_view table = "cab_model";
    static constexpr std::string_view subject = "the cabinet";
    static constexpr bool editable = true;
};

template <>
struct CatalogKind<AmpModelTag>
{
    static constexpr std::string_view table = "amp_model";
    static constexpr std::string_view subject = "the amp";
    static constexpr bool editable = true;
};

template <class Tag>
concept EditableCatalog = CatalogKind<Tag>::editable;

// One entry of a catalog. Names are unique within the catalog without regard
// to the case of A to Z; factory entries were seeded with the library.
template <class Tag>
struct CatalogEntry
{
    Id<Tag> id;
    std::string name;
    bool factory = false;
};

// A cabinet model's stock setup; an empty field states no stock value.
struct CabSetup
{
    Id<CabModelTag> id;
    std::optional<std::string> instrument;
    std::optional<std::string> enclosure;
    std::optional<std::int32_t> speakerCount;
    std::optional<double> speakerSize;
    std::optional<Id<SpeakerModelTag>> speakerModel;
    std::optional<std::string> back;
    std::optional<bool> tweeter;
};

// One row of speaker_size.
struct SpeakerSize
{
    double inches = 0.0;
    std::string label;
    std::int32_t sort = 0;
};

// Id-to-name maps of the cabinet and microphone catalogs. A refusal is put
// into `failure` (replacing one already there) and gives an empty map.
std::map<Id<CabModelTag>, std::string> cabModelNames(Library& library, std::optional<detail::Refusal>& failure);
std::map<Id<MicModelTag>, std::string> micModelNames(Library& library, std::optional<detail::Refusal>& failure);

} // namespace tarn::library
