#pragma once

// How a library operation fails: one Refusal that says what failed, in words
// for the user (through its code) and in detail for the fault record. Inside
// an operation's body failures travel as exceptions; the owner-thread wrapper
// turns whatever leaves the body into a Refusal (asRefusal), writes it to the
// fault record (logRefusal) and returns it in the Result.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace korvex::sql {
class Statement;
}

namespace tarn::library {

// Where fault records go; empty means standard error.
using FaultSink = std::function<void(const std::string& record)>;

namespace detail {

struct Refusal
{
    enum Code : std::int32_t
    {
        busy = 0,
        gone = 1,
        invalid = 2,
        rule = 3,
        nameTaken = 4,
        inUse = 5,
        damaged = 6,
        io = 7,
        version = 8,
        openElsewhere = 9,
        permission = 10,
        wrongThread = 11,
        internal = 12,
    };

    std::int32_t code = internal;
    std::string message;      // the failure phrase, ": " and the reason
    std::string detail;       // technical context; empty when there is none
    std::int32_t sqliteCode = 0; // SQLite's extended code behind it, 0 when none
    std::int32_t fileReason = 0; // with code 8: why the file does not match
    std::int32_t migration = 0;  // the migration concerned, 0 when none
    std::int32_t place = 0;      // where the trouble lies, for the opening texts
};

} // namespace detail

// What an operation with nothing to hand back returns.
struct Done
{
    friend bool operator==(Done, Done) { return true; }
};

// Exactly one of a value (alternative 0) or a refusal (alternative 1). Taking
// the alternative that is not held throws std::bad_variant_access.
template <class T>
class Result
{
public:
    Result(T value) : held(std::in_place_index<0>, std::move(value)) {}
    Result(detail::Refusal refusal) : held(std::in_place_index<1>, std::move(refusal)) {}

    bool ok() const noexcept { return held.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }
    std::size_t index() const noexcept { return held.index(); }

    T& value() & { return std::get<0>(held); }
    const T& value() const& { return std::get<0>(held); }
    T&& value() && { return std::get<0>(std::move(held)); }

    detail::Refusal& refusal() & { return std::get<1>(held); }
    const detail::Refusal& refusal() const& { return std::get<1>(held); }
    detail::Refusal&& refusal() && { return std::get<1>(std::move(held)); }

private:
    std::variant<T, detail::Refusal> held;
};

// The reason text the pages show for a refusal's code, translated.
juce::String codeText(std::int32_t code);

// what + ": " + the code's reason text + ".", such as
// "The mix was not saved: the name is taken."
juce::String failureText(const juce::String& what, const detail::Refusal& refusal);

namespace detail {

// A refusal with the phrase, ": " and the reason as its message.
Refusal refusalOf(std::int32_t code, std::string_view what, std::string_view reason, std::string detail = {},
                  std::int32_t place = 0);

// Throws a Refusal with that code, message, detail and place; the other
// integers are 0.
[[noreturn]] void refuse(std::int32_t code, std::string message, std::string detail = {}, std::int32_t place = 0);

// The Refusal for the exception being handled; call only inside a catch handler.
Refusal asRefusal(std::string_view what);

// The reason for a refused constraint, by SQLite's extended code; for a
// trigger's refusal the sentence after its table's name.
std::string constraintText(int extendedCode, std::string_view text);

// A store error's text without the statement that failed: what follows the
// last "): ".
std::string stripContext(std::string_view text);

// Writes the fault record: the message, and " [" + detail + "]" when there is one.
void logRefusal(const FaultSink& sink, const Refusal& refusal);

// Runs the statement; a unique or primary-key violation becomes a thrown
// Refusal with the given code and message.
void execUnique(std::int32_t code, std::string message, korvex::sql::Statement& statement);

// The text without blanks and tabs at either end; refuses (code 2,
// what + " is empty") when nothing is left.
std::string cleanText(std::string_view text, std::string_view what);

// Refuses (code 2, what + " is not a finite number") an infinity or NaN.
void requireFinite(double value, std::string_view what);

// Binds the value after requireFinite, or NULL when there is none.
void bindFinite(korvex::sql::Statement& statement, std::string_view parameter, std::optional<double> value,
                std::string_view what);

// The column's integer, refused (code 6) when it lies outside 32 bits.
std::int32_t int32Column(korvex::sql::Statement& statement, std::string_view column);

} // namespace detail

} // namespace tarn::library
