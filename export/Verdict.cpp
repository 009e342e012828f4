/*
 * Judges whether a take may be exported and puts the reasons into words. `verdictOf` gathers what
 * is wrong with the take's rig and microphones, then picks one hint on how to mend the rig.
 * `heldBack` reads the faults alone, and `splitReady` applies it to a list of takes. `whyHeldBack`
 * turns the same verdict into translated text, so a new fault has to be added in all three places:
 * the gathering, the test and the words.
 */
#include "export/Verdict.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

namespace tarn::exportplan {

Verdict verdictOf(const TakeFacts& facts, const std::optional<tarn::library::Rig>& sessionRig)
{
    Verdict v;
    if (facts.unreadable) {
        v.unreadable = true;
        return v;
    }
    // An imported mix passes the rig test whatever its rig holds, but its channels are still
    // checked for models below.
    if (!facts.notCapture) {
        if (facts.rig)
            v.missing = tarn::library::unstatedFields(*facts.rig);
        else
            v.noRig = true;
    }
    bool rearMic = false;
    for (const auto& channel : facts.channels) {
        if (!channel.setup.micModel)
            v.micsWithoutModel.push_back(channel.ordinal);
        if (channel.slot && *channel.slot == "rear")
            rearMic = true;
    }
    // With the rig in order no hint is given, yet microphones without a model may already be
    // listed, and those alone still hold the take back.
    if (!v.noRig && v.missing.empty())
        return v;
    // The order decides which hint wins. Missing models come before anything about the session's
    // rig, and a conflict between the rigs comes before the open back a rear microphone needs.
    if (!v.micsWithoutModel.empty()) {
        v.hint = 1;
    } else if (sessionRig && tarn::library::isRigComplete(*sessionRig)) {
        // The library refuses to give a take a rig that drops or changes a fact
        // the take's own rig states: the same test.
        if (facts.rig)
            v.differing = tarn::library::differingFields(*facts.rig, *sessionRig);
        // A take without a rig has nothing to conflict with, so `differing` stays empty and only
        // the rear microphone can stand in the way of confirming.
        if (!v.differing.empty())
            v.hint = 3;
        else if (rearMic && sessionRig->back != "open")
            v.hint = 4;
        else
            v.confirmable = true;
    } else {
        // Reached when there is no session rig or it is incomplete.
        v.hint = 2;
    }
    return v;
}

// The hint and `confirmable` play no part: a take whose rig could be confirmed stays held back
// until its facts change.
bool heldBack(const Verdict& verdict)
{
    return verdict.unreadable || verdict.noRig || !verdict.missing.empty() || !verdict.micsWithoutModel.empty();
}

ReadySplit splitReady(const std::vector<Verdict>& verdicts)
{
    ReadySplit split;
    // The conditional picks the list itself, so each index lands in exactly one of them, in
    // ascending order.
    for (std::size_t i = 0; i < verdicts.size(); ++i)
        (heldBack(verdicts[i]) ? split.held : split.ready).push_back(i);
    return split;
}

} // namespace tarn::exportplan

namespace tarn {

namespace {

juce::String fieldWord(tarn::library::RigField field)
{
    switch (field) {
    case tarn::library::RigField::instrument: return tr("instrument");
    case tarn::library::RigField::enclosure: return tr("enclosure");
    case tarn::library::RigField::back: return tr("back");
    case tarn::library::RigField::speakerCount: return tr("speaker count");
    case tarn::library::RigField::speakerSize: return tr("speaker size");
    case tarn::library::RigField::tweeter: return tr("tweeter");
    case tarn::library::RigField::cabModel: return tr("cab model");
    case tarn::library::RigField::speakerModel: return tr("speaker");
    case tarn::library::RigField::ampModel: return tr("amp");
    case tarn::library::RigField::ampType: return tr("amp type");
    case tarn::library::RigField::room: return tr("room");
    }
    // Reached only for a value outside the listed fields. A new field needs a case above, or it
    // shows up as an empty word.
    return {};
}

juce::String fieldWords(const std::vector<tarn::library::RigField>& fields)
{
    juce::StringArray words;
    for (const auto field : fields)
        words.add(fieldWord(field));
    return words.joinIntoString(", ");
}

} // namespace

// Joins the faults with "; " and puts the hint last, as in "no rig was described when it was shot;
// complete the cabinet form to confirm its rig". An unreadable take gets that one reason alone,
// and a verdict with no fault and no hint gives an empty string.
juce::String whyHeldBack(const tarn::exportplan::Verdict& verdict)
{
    if (verdict.unreadable)
        return tr("could not be read");
    juce::StringArray parts;
    if (verdict.noRig)
        parts.add(tr("no rig was described when it was shot"));
    if (!verdict.missing.empty())
        parts.add(korvex::core::fill(tr("the rig it was shot with does not state {fields}"),
                                     {{"fields", fieldWords(verdict.missing)}}));
    if (!verdict.micsWithoutModel.empty()) {
        juce::StringArray ordinals;
        for (const auto ordinal : verdict.micsWithoutModel)
            ordinals.add(juce::String(ordinal));
        parts.add(korvex::core::fill(tr("mics without a model: {list}"),
                                     {{"list", ordinals.joinIntoString(", ")}}));
    }
    // These numbers must match the ones `verdictOf` sets; 0 adds nothing.
    switch (verdict.hint) {
    case 1: parts.add(tr("name every mic's model, then confirm its rig")); break;
    case 2: parts.add(tr("complete the cabinet form to confirm its rig")); break;
    case 3:
        parts.add(korvex::core::fill(
            tr("the cabinet form now says otherwise on {fields}: it cannot stand for this take's rig"),
            {{"fields", fieldWords(verdict.differing)}}));
        break;
    case 4: parts.add(tr("it has a rear mic: the cabinet form must say the back is open")); break;
    default: break;
    }
    return parts.joinIntoString("; ");
}

juce::String heldBackRow(const juce::String& takeTitle, const tarn::exportplan::Verdict& verdict)
{
    return korvex::core::fill(tr("{take}: {why}"), {{"take", takeTitle}, {"why", whyHeldBack(verdict)}});
}

} // namespace tarn
