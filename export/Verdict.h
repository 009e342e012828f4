#pragma once

// Whether a take may leave the program (as IR files, in a bundle or in a
// pack), and why not: its channels and rig must be readable, the rig it was
// shot with must state every fact, and every microphone must have a model.

#include "library/Rig.h"
#include "library/Takes.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarn::exportplan {

// The facts of one take that its verdict is made from.
struct TakeFacts
{
    bool unreadable = false; // its channels or its rig could not be read
    bool notCapture = false; // an imported IR mix: its rig is not looked at
    std::optional<tarn::library::Rig> rig;
    std::vector<tarn::library::TakeChannel> channels;
};

struct Verdict
{
    bool unreadable = false;
    bool noRig = false; // a capture without a rig
    std::vector<tarn::library::RigField> missing;
    std::vector<std::int32_t> micsWithoutModel; // channel ordinals
    // Filled only for a take held back for its rig:
    std::vector<tarn::library::RigField> differing; // where the session's rig says otherwise
    bool confirmable = false; // the session's rig could stand for the take's
    // 0 none, 1 name the models first, 2 complete the cabinet form, 3 the form
    // says otherwise, 4 a rear mic needs an open back
    std::int32_t hint = 0;

    friend bool operator==(const Verdict&, const Verdict&) = default;
};

Verdict verdictOf(const TakeFacts& facts, const std::optional<tarn::library::Rig>& sessionRig);

// True when the verdict keeps the take from every export.
bool heldBack(const Verdict& verdict);

struct ReadySplit
{
    std::vector<std::size_t> ready;
    std::vector<std::size_t> held;
};

// The indices of the takes that may leave and of those held back, in order.
ReadySplit splitReady(const std::vector<Verdict>& verdicts);

} // namespace tarn::exportplan

namespace tarn {

// Why the take is held back, in short lower-case words.
juce::String whyHeldBack(const tarn::exportplan::Verdict& verdict);

// "{take}: {why}".
juce::String heldBackRow(const juce::String& takeTitle, const tarn::exportplan::Verdict& verdict);

} // namespace tarn
