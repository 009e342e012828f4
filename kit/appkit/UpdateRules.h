#pragma once

// What the update check sends and how it reads the answer: the maker's reply
// and its strict flat JSON, version texts and their one comparison, release
// notes, download links. Pure functions of their inputs.

#include "kit/appkit/Product.h"
#include "kit/appkit/UpdateChecker.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex::appkit {

// One member of a flat JSON object.
struct JsonMember {
    enum Kind : std::int32_t { String = 0, Integer = 1, Number = 2, Boolean = 3, Null = 4 };

    std::string key;
    std::int32_t kind = String;
    std::string text;         // a string's value
    std::int64_t integer = 0; // an integer's value
    bool boolean = false;
};

// Exactly one JSON object of at most 32 members with distinct keys, whose
// values are strings, numbers, booleans or null; whitespace only after it.
// Strings must be well-formed UTF-8; escapes of U+0000 and lone surrogates,
// and integers beyond 2^53 - 1, are refused. Empty when refused.
std::optional<std::vector<JsonMember>> readFlatJson(std::string_view bytes);

// The maker endpoint's reply: the integer "schema" 1, a "latest" release
// version, the boolean "outdated", an optional "url" and "notes".
UpdateChecker::Release readRelease(std::string_view body);

struct VersionTriple {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    auto operator<=>(const VersionTriple&) const = default;
};

// An optional "v" or "V", then exactly three parts of 1 to 6 digits.
bool isStrictVersion(std::string_view text);

// Leading digits and dots read as far as they go ("1.2.3-rc1" is 1.2.3, "1"
// is 1.0.0); a part of more than 6 digits gives 0.0.0.
VersionTriple parseVersion(std::string_view text);

// parseVersion as "major.minor.patch".
std::string normalVersion(std::string_view text);

// The candidate is a strict version other than 0.0.0, and the current one is
// older or not a plain version at all.
bool newerThan(std::string_view current, std::string_view candidate);

// Trimmed, and a leading "v" dropped from a strict version.
juce::String stripV(const juce::String& text);

// Among (tag, eligible) entries in the service's order, the index of the
// newest eligible one whose tag is the prefix and a strict version other than
// 0.0.0; the earlier of two equal versions. -1 when none counts.
int newestTag(std::span<const std::pair<std::string_view, bool>> entries, std::string_view prefix);

// Release notes fit to show: at most 1000 code points, control, zero-width
// and bidirectional characters removed, tab and CR as blanks, trimmed; cut at
// the first byte that is not UTF-8.
std::string cleanNotes(std::string_view bytes);

// Lower-case letters, digits and single inner "-" of a name ("My Cab" is
// "mycab").
juce::String slug(const juce::String& text);

// The link with "from" (the name's slug, when any), "platform" and "format"
// (lower-case letters and digits, when any) added as query parameters.
juce::URL linkWithContext(const juce::String& name, const juce::String& link, const juce::String& format);
juce::URL linkWithContext(const Product& product, const juce::String& link, const juce::String& format);

// The host of a site text "https://" + host (lower-case letters, digits, "-"
// and ".", at most 253, not starting with "-" or ".", not ending with ".").
std::optional<std::string_view> siteRuleHost(std::string_view site);

// 1 to 64 of a-z, 0-9 and "-", not starting with "-".
bool productIdOk(std::string_view product);

// An https link of at most 2048 plain ASCII link characters whose host is
// exactly `host` (ASCII case ignored), followed by nothing, "/", "?" or "#":
// no port, no user part, no other host.
bool linkOnHost(std::string_view link, std::string_view host);

// Whether a body that the stream read to its end is whole: no length was
// announced, or it was sent encoded (the length then counts encoded bytes), or
// as many bytes as announced arrived.
bool bodyComplete(std::int64_t bytesRead, std::int64_t announcedLength, const juce::String& contentEncoding);

// When the last check's time is due again: the stamp's leading digits as
// milliseconds since 1970 (no digits: 0), at least `intervalMs` before `nowMs`.
// A stamp more than one interval ahead of now (a clock that was wrong once)
// counts as 0; one less far ahead postpones the check.
bool checkDue(const juce::String& lastCheckStamp, std::int64_t nowMs, std::int64_t intervalMs);

} // namespace korvex::appkit
