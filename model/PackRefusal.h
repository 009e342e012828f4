#pragma once

// The one failure type of the pack code, and the result that carries either a
// value or such a failure.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tarn::pack::detail {

// What kind of failure a refusal is. The opener shows a fixed reason per code;
// message and detail say what was found.
enum RefusalCode : std::int32_t {
    kBrokenRule = 0,      // a pack rule is broken
    kReadFailed = 1,      // reading the file or writing the private copy failed
    kTooLarge = 2,        // the file is larger than the byte limit
    kNotPack = 3,         // not a pack file
    kLibraryFile = 4,     // a library file, not a pack
    kNewerApp = 5,        // made by a newer version of the application
    kUnknownStep = 6,     // a format step this version does not know
    kLayoutChanged = 7,   // settings or layout changed
    kDamaged = 8,         // damaged, incomplete or holding what a pack cannot hold
    kSealMismatch = 9,    // the content does not match the seal
    kCancelled = 10,
    kInternal = 11,       // and any code not listed above
};

// Thrown and caught by value inside the pack code; returned by the reader.
struct Refused
{
    std::int32_t code = kInternal;
    std::string message;      // headline, lower case, no final stop
    std::string detail;       // what was found; may be empty
    std::int32_t formatStep = 0; // the format step a format refusal is about, else 0

    friend bool operator==(const Refused&, const Refused&) = default;
};

// Throws Refused{code, message, detail, 0}.
[[noreturn]] void refuse(int code, std::string message, std::string detail);

} // namespace tarn::pack::detail

namespace tarn::pack {

// Refused{code, prefix + ": " + reason, detail, formatStep}, built without throwing
// a refusal (only running out of memory can throw).
detail::Refused makeRefused(std::string_view prefix, int code, std::string_view reason,
                            std::string detail, int formatStep);

// Either a value or the refusal that stopped it.
template <class T>
class Result
{
public:
    Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}
    Result(detail::Refused refused) : held_(std::in_place_index<1>, std::move(refused)) {}

    bool ok() const noexcept { return held_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // The value; std::bad_variant_access when this is a refusal.
    T& value() & { return std::get<0>(held_); }
    const T& value() const& { return std::get<0>(held_); }
    T&& value() && { return std::get<0>(std::move(held_)); }

    // The refusal; std::bad_variant_access when this holds a value.
    const detail::Refused& refused() const { return std::get<1>(held_); }

private:
    std::variant<T, detail::Refused> held_;
};

} // namespace tarn::pack
