// The rig form: its value rules (rows to rigs and back, stock setups, words),
// its boxes, defaults, outlines, catalog menu and layout.

#include "app/pages/CabForm.h"

#include "tests/audio/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using tarn::library::Id;
using tarn::library::Rig;
using Picks = CabForm::Picks;
using test::pumpUntil;

// These three make ids of different types from plain numbers, so a speaker id cannot slip into a
// cabinet's place in the tables below: the tag is part of the type and a mix-up does not compile.
Id<tarn::library::CabModelTag> cab(std::int64_t id) { return Id<tarn::library::CabModelTag> { id }; }
Id<tarn::library::SpeakerModelTag> speaker(std::int64_t id) { return Id<tarn::library::SpeakerModelTag> { id }; }
Id<tarn::library::AmpModelTag> amp(std::int64_t id) { return Id<tarn::library::AmpModelTag> { id }; }

// Two of every lookup, three sizes; cab 7 has two stock rows (the second
// counts), cab 8 a stock setup the lists cannot show, cab 9 none.
CabForm::Lists lists()
{
    // A pick is the position of a row, counted from 0, while a rig holds codes and ids. The ids
    // are chosen unlike their positions (cab 9 is row 2, amp 6 is row 1), so code that confuses
    // the two gives a wrong answer here.
    CabForm::Lists l;
    l.instruments = { { "guitar", "Guitar", 1 }, { "bass", "Bass", 2 } };
    l.enclosures = { { "cabinet", "Cabinet", 1 }, { "combo", "Combo", 2 } };
    l.backs = { { "closed", "Closed", 1 }, { "open", "Open", 2 } };
    l.ampTypes = { { "tube", "Tube", 1 }, { "solid_state", "Solid state", 2 } };
    l.rooms = { { "untreated", "Untreated", 1 }, { "garage", "Garage", 2 } };
    l.speakerSizes = { { 10.0, "10\"", 1 }, { 12.0, "12\"", 2 }, { 6.5, "6.5\"", 3 } };
    l.cabModels = { { cab(7), "Bass 410", false }, { cab(8), "Odd 212", false }, { cab(9), "Plain 112", false } };
    l.speakerModels = { { speaker(3), "V30", true } };
    l.ampModels = { { amp(5), "Super Crush", false }, { amp(6), "Dark Terror", false } };
    // The two rows of cab 7 differ in every field but the back, which shows which one was used:
    // the first would give guitar, combo, two 12" speakers with a V30 and no tweeter, the second
    // gives bass, cabinet, four 10" speakers and a tweeter. For cab 8 every stated value misses:
    // no code, size or speaker id is listed and 11 speakers is above the highest count, 9.
    l.cabSetups = {
        { cab(7), "guitar", "combo", 2, 12.0, speaker(3), "closed", false },
        { cab(7), "bass", "cabinet", 4, 10.0, std::nullopt, "closed", true },
        { cab(8), "banjo", "crate", 11, 11.5, speaker(99), "ajar", std::nullopt },
    };
    return l;
}

// Builds a Picks from pairs of member pointer and value. Fields that are not named keep the
// default, which means unstated (-1 for a row), so a comparison with the result also checks that
// nothing else was set. Most fields hold a row, but speakerCount holds the count itself and
// tweeter holds 0 for none and 1 for present.
Picks picks(std::initializer_list<std::pair<int Picks::*, int>> set)
{
    // A field named twice would take the later value, since the pairs are applied in order.
    Picks p;
    for (const auto& [field, value] : set)
        (p.*field) = value;
    return p;
}

} // namespace

// Guitar and "no tweeter" give way to the stock setup; they are also values the form fills in by
// itself as defaults. Bass, combo, open back and a chosen count or size are kept even where the
// stock setup says otherwise.
TEST(RigRules, AStockSetupFillsWhatIsUnchosenAndOverridesOnlyTheCodesThatGiveWay)
{
    const auto l = lists();
    // bass 1, cabinet 0, closed 0, 4 speakers, 10" 0, tweeter 1; no speaker model.
    const Picks stock = picks({ { &Picks::cabModel, 0 }, { &Picks::instrument, 1 }, { &Picks::enclosure, 0 },
                                { &Picks::back, 0 }, { &Picks::speakerCount, 4 }, { &Picks::speakerSize, 0 },
                                { &Picks::tweeter, 1 } });
    struct Row {
        const char* name;
        Picks before;
        Picks after;
    };
    // In the row for cab 8 even guitar stays, although it gives way to bass elsewhere: "banjo" has
    // no row to replace it with. The last row uses pick 3, one past the three cab models, which
    // must be looked up without reading beyond the list.
    const Row rows[] = {
        { "nothing chosen: every stock fact, the speaker model stays unchosen", picks({ { &Picks::cabModel, 0 } }),
          stock },
        { "guitar gives way to bass", picks({ { &Picks::cabModel, 0 }, { &Picks::instrument, 0 } }), stock },
        { "bass, combo, open and no tweeter stay; only the tweeter is stock",
          picks({ { &Picks::cabModel, 0 }, { &Picks::instrument, 1 }, { &Picks::enclosure, 1 }, { &Picks::back, 1 },
                  { &Picks::tweeter, 0 } }),
          picks({ { &Picks::cabModel, 0 }, { &Picks::instrument, 1 }, { &Picks::enclosure, 1 }, { &Picks::back, 1 },
                  { &Picks::speakerCount, 4 }, { &Picks::speakerSize, 0 }, { &Picks::tweeter, 1 } }) },
        { "a chosen count, size and room stay",
          picks({ { &Picks::cabModel, 0 }, { &Picks::speakerCount, 2 }, { &Picks::speakerSize, 1 },
                  { &Picks::room, 1 } }),
          picks({ { &Picks::cabModel, 0 }, { &Picks::instrument, 1 }, { &Picks::enclosure, 0 }, { &Picks::back, 0 },
                  { &Picks::speakerCount, 2 }, { &Picks::speakerSize, 1 }, { &Picks::tweeter, 1 },
                  { &Picks::room, 1 } }) },
        { "stock values the lists lack change nothing", picks({ { &Picks::cabModel, 1 }, { &Picks::instrument, 0 } }),
          picks({ { &Picks::cabModel, 1 }, { &Picks::instrument, 0 } }) },
        { "a cabinet without a stock setup", picks({ { &Picks::cabModel, 2 } }), picks({ { &Picks::cabModel, 2 } }) },
        { "a cabinet outside the list", picks({ { &Picks::cabModel, 3 } }), picks({ { &Picks::cabModel, 3 } }) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The whole Picks is compared, so a stock speaker model or room filled in by mistake fails
        // the row just as a wrong instrument does.
        EXPECT_EQ(withStock(l, row.before), row.after);
    }
}

// picksFor turns codes, ids and sizes into rows and toRig turns rows back. Both drop what they
// cannot match instead of choosing a near or first entry, so an unknown value comes out as
// unstated.
TEST(RigRules, PicksAndRigsGoBothWaysAndWhatNoRowHoldsIsUnstated)
{
    const auto l = lists();
    Rig full;
    full.instrument = "bass";
    full.enclosure = "combo";
    full.cabModel = cab(9);
    full.speakerModel = speaker(3);
    full.ampModel = amp(6);
    full.ampType = "tube";
    full.back = "open";
    full.room = "garage";
    full.speakerCount = 9;
    // The size lies a hair off the listed 12.0, which is still a different double, so an exact
    // comparison would find no row. It has to match row 1 all the same.
    full.speakerSize = 12.0 + 1e-12;
    // A tweeter stated as false must become pick 0, which is not the same as the -1 of a rig that
    // says nothing about it.
    full.tweeter = false;
    const auto p = CabForm::picksFor(l, full);
    EXPECT_EQ(p, picks({ { &Picks::instrument, 1 }, { &Picks::enclosure, 1 }, { &Picks::back, 1 },
                         { &Picks::ampType, 0 }, { &Picks::room, 1 }, { &Picks::speakerSize, 1 },
                         { &Picks::cabModel, 2 }, { &Picks::speakerModel, 0 }, { &Picks::ampModel, 1 },
                         { &Picks::speakerCount, 9 }, { &Picks::tweeter, 0 } }));
    // The way back reads the size from the list, so the rig returns with exactly 12.0 and not with
    // the 12.0 + 1e-12 it started from. Everything else must come back unchanged.
    auto back = full;
    back.speakerSize = 12.0;
    EXPECT_EQ(toRig(l, p), back) << "the room \"garage\" too";

    Rig odd;
    odd.instrument = "Bass"; // codes compare byte for byte
    // 11.5 lies between the listed 10 and 12 and is not rounded to either. The count 10 is one
    // above the highest, and cab 99 has no row, so the picks equal those of an empty rig.
    odd.speakerSize = 11.5;
    odd.speakerCount = 10;
    odd.cabModel = cab(99);
    EXPECT_EQ(CabForm::picksFor(l, odd), Picks {});
    EXPECT_EQ(CabForm::picksFor(l, Rig {}), Picks {});

    // The values sit just outside their ranges: counts run from 1 to 9, the tweeter is 0 or 1, and
    // the three sizes are rows 0 to 2, so size row 3 is the first that does not exist. Numbers
    // below -1 count as unstated too.
    const std::pair<const char*, Picks> unusable[] = {
        { "count 0", picks({ { &Picks::speakerCount, 0 } }) },
        { "count 10", picks({ { &Picks::speakerCount, 10 } }) },
        { "tweeter 2", picks({ { &Picks::tweeter, 2 } }) },
        { "rows past the lists", picks({ { &Picks::instrument, 2 }, { &Picks::room, 2 }, { &Picks::speakerSize, 3 },
                                         { &Picks::ampModel, 2 } }) },
        { "below -1", picks({ { &Picks::back, -2 }, { &Picks::cabModel, -5 } }) },
    };
    for (const auto& [name, unstated] : unusable) {
        SCOPED_TRACE(name);
        EXPECT_EQ(toRig(l, unstated), Rig {});
    }
}

// The words are the lists' labels in lower case for coded facts, the name as it is for a model,
// and an empty text for what is unstated or unusable.
TEST(RigRules, WordsOfARigThroughTheLists)
{
    CabForm form;
    form.setLists(lists());
    Rig rig;
    rig.instrument = "bass";
    rig.ampType = "solid_state";
    rig.room = "garage";
    rig.back = "open";
    // The word for a size is the bare number: 6.5 keeps its decimal, 12.0 becomes "12", and
    // neither carries the inch mark that the list's label has.
    rig.speakerSize = 6.5;
    rig.speakerCount = 10;
    rig.cabModel = cab(7);
    auto words = form.wordsFor(rig);
    EXPECT_EQ(words.instrument, "bass");
    EXPECT_EQ(words.ampType, "solid state");
    EXPECT_EQ(words.room, "garage");
    EXPECT_EQ(words.back, "open");
    EXPECT_EQ(words.speakerSize, "6.5");
    EXPECT_EQ(words.speakerCount, "") << "10 is no count";
    EXPECT_EQ(words.tweeter, "") << "unstated";
    EXPECT_EQ(words.cabinet, "Bass 410");
    EXPECT_EQ(words.speaker, "");
    rig.speakerSize = 12.0;
    rig.speakerCount = 2;
    // Stating that there is no tweeter yields words of its own, while leaving it out gave an empty
    // text above. The optional has three states and all of them matter here.
    rig.tweeter = false;
    words = form.wordsFor(rig);
    EXPECT_EQ(words.speakerSize, "12");
    EXPECT_EQ(words.speakerCount, "2");
    EXPECT_EQ(words.tweeter, "no tweeter");

    // putCodeWord leaves its target alone when the code is unknown ("attic") or absent. The caller
    // therefore decides what stands there beforehand, and words() below has to clear the old text
    // itself.
    std::string kept = "as it was";
    putCodeWord(lists().rooms, std::string("attic"), kept);
    putCodeWord(lists().rooms, std::nullopt, kept);
    EXPECT_EQ(kept, "as it was");

    form.setPicks(CabForm::picksFor(form.lists, rig));
    tarn::SessionMeta meta;
    meta.author = "Ada";
    meta.unit = "in";
    // The rig states no amp model, so this text must end up empty and not survive from an earlier
    // rig. The author and the unit are no part of the rig and stay.
    meta.amp = "stale";
    form.words(meta);
    EXPECT_EQ(meta.cabinet, "Bass 410");
    EXPECT_EQ(meta.amp, "") << "the rig's words replace what was there";
    EXPECT_EQ(meta.author, "Ada");
    EXPECT_EQ(meta.unit, "in");
}

// Checked first with empty lists, then with full ones in the same form, so the second setLists
// must replace the items and placeholders of the first and not add to them.
TEST(CabForm, TheBoxesShowTheListsAndTheirPlaceholders)
{
    CabForm form;
    form.setLists({});
    EXPECT_EQ(form.instrumentBox.getNumItems(), 0);
    EXPECT_EQ(form.instrumentBox.getTextWhenNothingSelected(), "select instrument");
    EXPECT_EQ(form.cabBox.getNumItems(), 0);
    EXPECT_EQ(form.cabBox.getTextWhenNothingSelected(), "none yet: press ... to add one");
    // The speaker and the amp model may stay unstated, so their boxes offer an entry for that even
    // when the list is empty, along with a disabled line saying there is nothing yet. The cab box
    // has neither and relies on its placeholder.
    for (auto* box : { &form.speakerBox, &form.ampBox }) {
        // Stops here on a wrong count, because the lines below read the items at positions 0 and
        // 1.
        ASSERT_EQ(box->getNumItems(), 2);
        EXPECT_EQ(box->getItemId(0), CabForm::notStatedId);
        EXPECT_EQ(box->getItemText(0), "- not stated -");
        EXPECT_EQ(box->getItemId(1), CabForm::noneYetId);
        EXPECT_FALSE(box->isItemEnabled(CabForm::noneYetId));
        EXPECT_EQ(box->getSelectedId(), 0);
    }
    // Counts and the tweeter do not come from the lists, so their boxes are filled even when every
    // list is empty.
    EXPECT_EQ(form.countBox.getNumItems(), 9);
    EXPECT_EQ(form.tweeterBox.getItemText(1), "tweeter");

    form.setLists(lists());
    // The box says "open back" where the words of a rig say just "open"; the two texts are made
    // separately from the same label.
    EXPECT_EQ(form.backBox.getItemText(1), "open back");
    EXPECT_EQ(form.ampTypeBox.getItemText(1), "solid state");
    EXPECT_EQ(form.sizeBox.getItemText(2), "6.5\"");
    EXPECT_EQ(form.cabBox.getTextWhenNothingSelected(), "cab model (e.g. Orange PPC212V)");
    // The models come first and the entry for "not stated" last, so row 0 is at position 0 here,
    // while with an empty list that position held "- not stated -".
    ASSERT_EQ(form.speakerBox.getNumItems(), 2) << "the row and \"- not stated -\"";
    EXPECT_EQ(form.speakerBox.getItemId(1), CabForm::notStatedId);
}

TEST(CabForm, TheUsersChoicesNotifyOnceAndNotStatedShowsThePlaceholder)
{
    CabForm form;
    form.setLists(lists());
    // Lets messages already posted by setLists run before the counter is attached, so that only
    // the choices made below are counted.
    pumpUntil(nullptr, 20);
    int changes = 0;
    form.onChange = [&changes] { ++changes; };

    form.speakerBox.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(form.picks().speakerModel, 0);
    // The form reacts to this entry by setting the box back to id 0, JUCE's "nothing selected".
    // That inner change must not notify again: two choices give exactly two calls.
    form.speakerBox.setSelectedId(CabForm::notStatedId, juce::sendNotificationSync);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(form.speakerBox.getSelectedId(), 0) << "the placeholder shows";
    EXPECT_EQ(form.picks().speakerModel, -1);

    // Choosing cab 7 applies its stock setup before the one change.
    form.instrumentBox.setSelectedId(1, juce::sendNotificationSync);
    changes = 0;
    // Item ids are the row plus one, so id 1 is row 0, cab 7. Its setup replaces the guitar chosen
    // before with bass and fills further boxes, yet the listener hears of it once, when everything
    // is in place.
    form.cabBox.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(form.instrumentBox.getText(), "bass");
    EXPECT_EQ(form.countBox.getSelectedId(), 4);
    EXPECT_EQ(form.tweeterBox.getText(), "tweeter");

    changes = 0;
    form.setPicks(Picks {});
    // pick takes a catalog id, not a row or an item id: amp 6 is row 1 and shows as item 2.
    form.pick(CabForm::amp, 6);
    EXPECT_EQ(form.ampBox.getText(), "Dark Terror");
    // An id without a row empties the box. Keeping the earlier choice would leave Dark Terror
    // standing for a model that was not asked for.
    form.pick(CabForm::amp, 42);
    EXPECT_EQ(form.ampBox.getSelectedId(), 0);
    // A notification sent asynchronously would arrive during this wait, so the zero below covers
    // late calls as well as direct ones.
    pumpUntil(nullptr, 20);
    EXPECT_EQ(changes, 0) << "values the program sets notify nobody";
}

TEST(CabForm, NewListsKeepTheChoicesByCodeAndId)
{
    CabForm form;
    form.setLists(lists());
    form.setPicks(picks({ { &Picks::ampModel, 0 }, { &Picks::instrument, 1 }, { &Picks::cabModel, 2 },
                          { &Picks::room, 1 } }));
    // The chosen amp 5 moves from row 0 to row 1 and bass from row 1 to row 0. A form that kept
    // row numbers would now show "Another" as its amp and find no row 1 among the instruments.
    auto renamed = lists();
    renamed.ampModels = { { amp(2), "Another", false }, { amp(5), "Super Crush II", false } };
    renamed.instruments = { { "bass", "Bass", 1 } };
    // This is cab 9, the one the form has chosen.
    renamed.cabModels.erase(renamed.cabModels.begin() + 2);
    form.setLists(std::move(renamed));
    EXPECT_EQ(form.ampBox.getSelectedId(), 2) << "found by id";
    EXPECT_EQ(form.ampBox.getText(), "Super Crush II");
    EXPECT_EQ(form.instrumentBox.getText(), "bass") << "found by code";
    EXPECT_EQ(form.cabBox.getSelectedId(), 0) << "a removed model leaves its box empty";
    EXPECT_EQ(form.rig().room, std::optional<std::string>("garage"));
}

// The defaults are guitar, cabinet, solid state and no tweeter. They are facts the shown rig did
// not have, so filling them in counts as a change that has to be saved, but the call comes later
// through the message queue.
TEST(CabForm, ShowingARigFillsTheDefaultsOfAnEnabledFormAndPostsOneChange)
{
    // States precisely the four facts that have defaults, each with another value, so there is
    // nothing to fill in and nothing to post.
    Rig stated;
    stated.instrument = "bass";
    stated.enclosure = "combo";
    stated.ampType = "tube";
    stated.tweeter = true;
    struct Row {
        const char* name;
        Rig rig;
        bool enabled;
        int changes;
    };
    const Row rows[] = {
        { "nothing stated, enabled", Rig {}, true, 1 },
        { "the defaults' facts stated", stated, true, 0 },
        { "nothing stated, disabled", Rig {}, false, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CabForm form;
        form.setEnabled(row.enabled);
        form.setLists(lists());
        pumpUntil(nullptr, 20);
        int changes = 0;
        Rig saved;
        // The rig is read inside the callback, as a listener that saves would do, which proves the
        // defaults are already in the form when it is told.
        form.onChange = [&] {
            ++changes;
            saved = form.rig();
        };
        form.showRig(row.rig);
        EXPECT_EQ(changes, 0) << "posted, not called";
        pumpUntil(nullptr, 30);
        EXPECT_EQ(changes, row.changes);
        if (row.changes == 1) {
            EXPECT_EQ(saved.tweeter, std::optional(false));
            EXPECT_EQ(saved.ampType, std::optional<std::string>("solid_state"));
            EXPECT_EQ(saved.instrument, std::optional<std::string>("guitar"));
            EXPECT_EQ(saved.enclosure, std::optional<std::string>("cabinet"));
        }
        if (!row.enabled) {
            EXPECT_EQ(form.rig(), Rig {});
        }
    }

    // Declared outside the block that owns the form, because the callback refers to it: a late
    // call would then still count into a living variable.
    int changes = 0;
    {
        auto form = std::make_unique<CabForm>();
        form->setLists(lists());
        pumpUntil(nullptr, 20);
        form->onChange = [&changes] { ++changes; };
        form->showRig({});
    }
    // The posted message is delivered after the form has been destroyed, so it has to notice that
    // and do nothing.
    pumpUntil(nullptr, 30);
    EXPECT_EQ(changes, 0) << "the form was gone";

    // A save posted for the defaults is dropped when the form has turned
    // read-only (a pack's session opened) or shows another rig by then.
    for (const bool readOnly : { true, false }) {
        SCOPED_TRACE(readOnly ? "read-only by then" : "another rig by then");
        CabForm form;
        form.setLists(lists());
        pumpUntil(nullptr, 20);
        changes = 0;
        form.onChange = [&changes] { ++changes; };
        form.showRig({});
        // No message has run since showRig({}), so the post is still waiting at this point. The
        // second rig states all four defaulted facts and posts nothing of its own, which is why
        // any call counted below could only be the outdated one.
        if (readOnly)
            form.setEnabled(false);
        else
            form.showRig(stated);
        pumpUntil(nullptr, 30);
        EXPECT_EQ(changes, 0);
    }

    CabForm bare;
    auto noGuitar = lists();
    noGuitar.instruments = { { "bass", "Bass", 1 } };
    bare.setLists(std::move(noGuitar));
    // The box stays empty and does not fall back to bass, the one instrument there is. Defaults
    // whose codes do exist, such as the cabinet, are applied regardless.
    EXPECT_EQ(bare.instrumentBox.getSelectedId(), 0) << "a default the list lacks is not applied";
    EXPECT_EQ(bare.enclosureBox.getText(), "cabinet");
    pumpUntil(nullptr, 20);
}

TEST(CabForm, MissingFactsAreListedInOrderAndOutlinedRed)
{
    CabForm form;
    // A disabled form fills in no defaults. Without this the instrument, enclosure, tweeter and
    // amp type would be set by setLists and missing from the list below.
    form.setEnabled(false);
    form.setLists(lists());
    const juce::Colour plain(0xff3a3f47);
    const juce::Colour red = juce::Colour(0xffff0000).withAlpha(0.9f);

    form.validate();
    EXPECT_EQ(form.missingFields().joinIntoString(","),
              "instrument,enclosure,back,speaker count,speaker size,tweeter,cab model,amp type");
    for (auto* box : { &form.instrumentBox, &form.enclosureBox, &form.backBox, &form.countBox, &form.sizeBox,
                       &form.tweeterBox, &form.cabBox, &form.ampTypeBox })
        EXPECT_EQ(box->findColour(juce::ComboBox::outlineColourId), red) << box->getTextWhenNothingSelected();
    EXPECT_EQ(form.speakerBox.findColour(juce::ComboBox::outlineColourId), plain);
    EXPECT_EQ(form.ampBox.findColour(juce::ComboBox::outlineColourId), plain);

    // Sets just the eight facts named above and leaves speaker model, amp model and room unstated.
    // Row 0 for the tweeter means "no tweeter", which counts as an answer.
    form.setPicks(picks({ { &Picks::instrument, 0 }, { &Picks::enclosure, 0 }, { &Picks::back, 0 },
                          { &Picks::speakerCount, 1 }, { &Picks::speakerSize, 0 }, { &Picks::tweeter, 0 },
                          { &Picks::cabModel, 2 }, { &Picks::ampType, 0 } }));
    // The outlines follow validate, so it is called again after the picks changed to turn the red
    // ones back.
    form.validate();
    EXPECT_TRUE(form.missingFields().isEmpty()) << "no speaker, amp or room needed";
    EXPECT_TRUE(tarn::library::isRigComplete(form.rig()));
    for (auto* box : { &form.instrumentBox, &form.cabBox, &form.ampTypeBox, &form.speakerBox })
        EXPECT_EQ(box->findColour(juce::ComboBox::outlineColourId), plain);
}

TEST(CabForm, TheCatalogMenuAsksAndPassesTheAnswersOn)
{
    CabForm form;
    form.setLists(lists());
    pumpUntil(nullptr, 20);
    // Takes the place of the screen: the windows are kept alive here so their texts can be read
    // and edited, and the answer at the same position plays the part of the pressed button.
    std::vector<std::unique_ptr<juce::AlertWindow>> shown;
    std::vector<tarn::ui::OwnedAlert::Answer> answers;
    form.showBox = [&](std::unique_ptr<juce::AlertWindow> box, tarn::ui::OwnedAlert::Answer answer) {
        shown.push_back(std::move(box));
        answers.push_back(std::move(answer));
    };
    std::vector<juce::String> calls;
    form.onAddModel = [&](CabForm::Gear gear, juce::String name) { calls.push_back(juce::String(gear) + " add " + name); };
    form.onRenameModel = [&](CabForm::Gear gear, std::int64_t id, juce::String name) {
        calls.push_back(juce::String(gear) + " rename " + juce::String(id) + " " + name);
    };
    form.onRemoveModel = [&](CabForm::Gear gear, std::int64_t id) {
        calls.push_back(juce::String(gear) + " remove " + juce::String(id));
    };
    // Joins the entries into one line and marks disabled ones with "(off)", so an entry that is
    // greyed out instead of left out would fail the comparison.
    const auto enabledItems = [](const CabForm::ListMenu& menu) {
        juce::StringArray items;
        const auto popup = CabForm::menuOf(menu);
        for (juce::PopupMenu::MenuItemIterator it(popup); it.next();)
            if (!it.getItem().isSeparator)
                items.add(it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));
        return items.joinIntoString("|");
    };

    EXPECT_EQ(enabledItems(form.listMenuFor(CabForm::speaker)), "Add...")
        << "the placeholder: nothing to edit or delete";
    // Without a notification the form does not reset the box to its placeholder, so "- not stated
    // -" really is the selected item when the menu is asked for.
    form.speakerBox.setSelectedId(CabForm::notStatedId, juce::dontSendNotification);
    EXPECT_FALSE(form.listMenuFor(CabForm::speaker).id.has_value()) << "\"- not stated -\" is no entry";
    EXPECT_EQ(enabledItems(form.listMenuFor(CabForm::speaker)), "Add...");
    form.ampBox.setSelectedId(2, juce::dontSendNotification);
    // The menu remembers the entry it was opened for, amp 6, and is used again below for every
    // answer.
    const auto menu = form.listMenuFor(CabForm::amp);
    EXPECT_EQ(enabledItems(menu), "Add...|Edit \"Dark Terror\"...|Delete \"Dark Terror\"");

    // The prompts: blanks give nothing, a padded name goes without its blanks.
    const auto type = [&](const juce::String& text, int result) {
        // In a lambda this leaves only the lambda, so a missing window is reported without reading
        // from an empty vector.
        ASSERT_FALSE(shown.empty());
        if (auto* editor = shown.back()->getTextEditor("v"))
            editor->setText(text);
        answers.back()(result);
    };
    form.listMenuAnswered(menu, CabForm::addItem);
    EXPECT_EQ(shown.back()->getName(), "Add to the amp list");
    EXPECT_EQ(shown.back()->getTextEditorContents("v"), "");
    // Accepted, but nothing is left after trimming, so no call follows. The next prompt has a
    // usable name and is cancelled with 0, which gives no call either; the third is accepted.
    type("   ", 1);
    form.listMenuAnswered(menu, CabForm::addItem);
    type(" Big Amp ", 0);
    form.listMenuAnswered(menu, CabForm::addItem);
    type(" Big Amp ", 1);
    form.listMenuAnswered(menu, CabForm::editItem);
    EXPECT_EQ(shown.back()->getName(), "Edit amp");
    EXPECT_EQ(shown.back()->getTextEditorContents("v"), "Dark Terror");
    type("Light Terror\t", 1);

    // Changes to the box after the menu opened do not change what it acts on.
    form.ampBox.setSelectedId(1, juce::dontSendNotification);
    // The box now shows Super Crush, yet the question and the removal still concern Dark Terror.
    form.listMenuAnswered(menu, CabForm::deleteItem);
    EXPECT_EQ(shown.back()->getName(), "Delete");
    EXPECT_TRUE(shown.back()->getDescription().contains("Delete \"Dark Terror\" from the amp list?"));
    answers.back()(0);
    form.listMenuAnswered(menu, CabForm::deleteItem);
    answers.back()(1);
    form.listMenuAnswered(form.listMenuFor(CabForm::cabinet), CabForm::addItem);
    EXPECT_EQ(shown.back()->getName(), "Add to the cab model list");

    // Gear converts to a number in these texts, and the amp is 2. Seven windows lead to just three
    // calls, because the blank name, the two cancelled prompts and the unanswered cab prompt must
    // leave no trace.
    const std::vector<juce::String> expected { "2 add Big Amp", "2 rename 6 Light Terror", "2 remove 6" };
    EXPECT_EQ(calls, expected);
    // 0 is what a JUCE popup menu returns when it is closed without a choice.
    form.listMenuAnswered(menu, 0);
    EXPECT_EQ(shown.size(), 7u) << "a dismissed menu asks nothing";
}

TEST(CabForm, LaysItsThreeRowsOutWithinAThousandPixels)
{
    CabForm form;
    struct Row {
        int width;
        juce::Rectangle<int> cabBox, backBox, speakerBox, countBox, sizeBox, tweeterBox, ampTypeBox, ampBox, ampList;
    };
    // The form uses at most 1000 pixels. In the first row everything but the cab box takes 474, so
    // it gets 1000 - 474 = 526, or 700 - 474 = 226 in the narrower form. From the left: 310 + 526
    // ends at 836, the 26 wide list button at 862, and after a gap of 8 the back box starts at
    // 870.
    const Row rows[] = {
        { 1200, { 310, 22, 526, 26 }, { 870, 22, 130, 26 }, { 84, 60, 540, 26 }, { 658, 60, 96, 26 },
          { 772, 60, 90, 26 }, { 870, 60, 130, 26 }, { 84, 98, 130, 26 }, { 222, 98, 752, 26 },
          { 974, 98, 26, 26 } },
        { 700, { 310, 22, 226, 26 }, { 570, 22, 130, 26 }, { 84, 60, 240, 26 }, { 358, 60, 96, 26 },
          { 472, 60, 90, 26 }, { 570, 60, 130, 26 }, { 84, 98, 130, 26 }, { 222, 98, 452, 26 },
          { 674, 98, 26, 26 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        // The third row starts at 98 and is 26 high, so 124 is just enough for the form.
        form.setSize(row.width, 124);
        EXPECT_EQ(form.title.getBounds(), juce::Rectangle<int>(0, 0, std::min(row.width, 1000), 16));
        EXPECT_EQ(form.instrumentBox.getBounds(), juce::Rectangle<int>(84, 22, 100, 26));
        EXPECT_EQ(form.enclosureBox.getBounds(), juce::Rectangle<int>(192, 22, 110, 26));
        EXPECT_EQ(form.cabBox.getBounds(), row.cabBox);
        EXPECT_EQ(form.cabList.getBounds(), row.cabBox.withX(row.cabBox.getRight()).withWidth(26));
        EXPECT_EQ(form.backBox.getBounds(), row.backBox);
        EXPECT_EQ(form.speakerBox.getBounds(), row.speakerBox);
        EXPECT_EQ(form.countBox.getBounds(), row.countBox);
        EXPECT_EQ(form.times.getBounds(), row.countBox.withX(row.countBox.getRight()).withWidth(18));
        EXPECT_EQ(form.sizeBox.getBounds(), row.sizeBox);
        EXPECT_EQ(form.tweeterBox.getBounds(), row.tweeterBox);
        EXPECT_EQ(form.ampTypeBox.getBounds(), row.ampTypeBox);
        EXPECT_EQ(form.ampBox.getBounds(), row.ampBox);
        EXPECT_EQ(form.ampList.getBounds(), row.ampList);
    }
    // Here 300 - 474 is negative, so the width has to stop at 0.
    form.setSize(300, 124);
    EXPECT_EQ(form.cabBox.getWidth(), 0) << "a narrow form gives the model what is left";
    EXPECT_GE(form.backBox.getX(), 0);
}
