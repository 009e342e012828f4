/*
 * Judges whether a recorded take is ready for export or held back, from facts about the take and
 * the rig now described for the session. One table drives verdictOf and checks the reason text,
 * the held flag, the hint and whether the session's rig may be confirmed for the take. The
 * verdicts are also collected in order, because splitReady answers with indexes into that list.
 * Rows 6 and 9 are used again after the loop, so a row put before them shifts those checks.
 */
#include "export/Verdict.h"

#include "tests/export/Fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarn::exportplan;
using fixtures::completeRig;
using tarn::library::Id;
using tarn::library::Rig;
using tarn::library::RigField;
using tarn::library::TakeChannel;

namespace {

// The ordinal doubles as the model id, so named mics get different models. Without a model the
// optional id stays unset, which is what "mics without a model" reports.
TakeChannel mic(std::int32_t ordinal, const char* slot, bool model)
{
    TakeChannel c;
    c.ordinal = ordinal;
    c.slot = slot;
    if (model)
        c.setup.micModel = Id<tarn::library::MicModelTag>(ordinal);
    return c;
}

} // namespace

TEST(Verdict, verdictsAndTheirReasons)
{
    // Each rig below is a complete one with a small change, so a verdict can be traced to the
    // field that was changed or cleared.
    Rig openBack = completeRig();
    openBack.back = "open";
    Rig otherCab = completeRig();
    // The id has to differ from the one completeRig() sets, or the row about a form that says
    // otherwise would find no conflict.
    otherCab.cabModel = Id<tarn::library::CabModelTag>(9);
    Rig incomplete = completeRig();
    incomplete.ampType.reset();
    Rig noEnclosureOrTweeter = completeRig();
    noEnclosureOrTweeter.enclosure.reset();
    noEnclosureOrTweeter.tweeter.reset();
    Rig noTweeter = completeRig();
    noTweeter.tweeter.reset();
    // Copied from the open-backed rig, so it agrees with that session in everything but the
    // tweeter it lacks.
    Rig openNoTweeter = openBack;
    openNoTweeter.tweeter.reset();

    const std::vector<TakeChannel> twoUnnamed{mic(1, "grille_a", false), mic(2, "room", false)};
    const std::vector<TakeChannel> named{mic(1, "grille_a", true), mic(2, "room", true)};
    // A rear mic needs an open back, so these channels clash with the closed back of completeRig()
    // and fit openBack.
    const std::vector<TakeChannel> withRear{mic(1, "grille_a", true), mic(2, "rear", true)};
    const std::vector<TakeChannel> secondUnnamed{mic(1, "grille_a", true), mic(2, "room", false)};

    struct Case
    {
        const char* what;
        // Filled by position: unreadable, imported mix, the rig the take was shot with, then its
        // channels.
        TakeFacts facts;
        std::optional<Rig> session;
        const char* why;
        bool held;
        // In the rows below 1 asks for mic models, 2 for a complete cabinet form, 3 reports a form
        // that contradicts the take, 4 an open back for a rear mic, and 0 gives no advice.
        std::int32_t hint;
        // True only where the session's rig is complete, contradicts nothing and can fill what the
        // take lacks. A take whose only fault is an unnamed mic is held but has no rig to confirm.
        bool confirmable;
    };
    const Case cases[] = {
        {"no rig, no models", {false, false, std::nullopt, twoUnnamed}, completeRig(),
         "no rig was described when it was shot; mics without a model: 1, 2; name every mic's model, then "
         "confirm its rig",
         true, 1, false},
        {"facts the session's rig can confirm", {false, false, noEnclosureOrTweeter, named}, completeRig(),
         "the rig it was shot with does not state enclosure, tweeter", true, 0, true},
        {"a rear mic and a closed back", {false, false, noEnclosureOrTweeter, withRear}, completeRig(),
         "the rig it was shot with does not state enclosure, tweeter; it has a rear mic: the cabinet form must "
         "say the back is open",
         true, 4, false},
        {"a rear mic and an open back", {false, false, openNoTweeter, withRear}, openBack,
         "the rig it was shot with does not state tweeter", true, 0, true},
        {"no session rig", {false, false, std::nullopt, named}, std::nullopt,
         "no rig was described when it was shot; complete the cabinet form to confirm its rig", true, 2, false},
        {"an incomplete session rig", {false, false, noTweeter, named}, incomplete,
         "the rig it was shot with does not state tweeter; complete the cabinet form to confirm its rig", true, 2,
         false},
        {"the form says otherwise", {false, false, noTweeter, named}, otherCab,
         "the rig it was shot with does not state tweeter; the cabinet form now says otherwise on cab model: it "
         "cannot stand for this take's rig",
         true, 3, false},
        {"no rig, but the session's could stand for it", {false, false, std::nullopt, named}, completeRig(),
         "no rig was described when it was shot", true, 0, true},
        {"a complete rig, a mic without a model", {false, false, completeRig(), secondUnnamed}, std::nullopt,
         "mics without a model: 2", true, 0, false},
        {"unreadable", {true, false, std::nullopt, twoUnnamed}, std::nullopt, "could not be read", true, 0, false},
        {"an imported IR mix", {false, true, std::nullopt, named}, std::nullopt, "", false, 0, false},
        {"ready", {false, false, completeRig(), named}, otherCab, "", false, 0, false},
    };
    std::vector<Verdict> verdicts;
    // Expected indexes. Each is taken from verdicts.size() before its verdict is appended, so it
    // is the place the verdict is about to get. Rows 0 to 9 are held, 10 and 11 ready.
    std::vector<std::size_t> ready, held;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Verdict v = verdictOf(c.facts, c.session);
        EXPECT_EQ(tarn::whyHeldBack(v).toStdString(), c.why);
        EXPECT_EQ(heldBack(v), c.held);
        EXPECT_EQ(v.hint, c.hint);
        EXPECT_EQ(v.confirmable, c.confirmable);
        (c.held ? held : ready).push_back(verdicts.size());
        verdicts.push_back(v);
    }

    // This row also has no rig and two unnamed mics, and a complete session rig is passed in. None
    // of that may show, because a take that cannot be read says nothing reliable about its rig.
    const Verdict unreadable = verdictOf(cases[9].facts, completeRig());
    EXPECT_EQ(unreadable, (Verdict{true, false, {}, {}, {}, false, 0})) << "nothing but unreadable";
    // The take lacks the tweeter, and its cab model differs from the session's. The two lists are
    // kept apart: one names what is not stated, the other what contradicts.
    const Verdict otherwise = verdictOf(cases[6].facts, otherCab);
    EXPECT_EQ(otherwise.missing, std::vector<RigField>{RigField::tweeter});
    EXPECT_EQ(otherwise.differing, std::vector<RigField>{RigField::cabModel});
    // The last row is a ready take judged against a session with another cab model, so a
    // difference does exist and is still left out.
    EXPECT_TRUE(verdicts.back().differing.empty()) << "filled only for a take held back for its rig";

    const ReadySplit split = splitReady(verdicts);
    EXPECT_EQ(split.ready, ready);
    EXPECT_EQ(split.held, held);
    EXPECT_EQ(tarn::heldBackRow("Take 3", unreadable).toStdString(), "Take 3: could not be read");
}
