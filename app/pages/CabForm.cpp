/*
 * Edits a rig of cabinet, speakers and amp in combo boxes. A rig exists in three shapes: stored
 * codes and ids, picks that are mostly row indexes into the current lists, and item ids in the
 * boxes; picksFor and toRig convert between the first two, setPicks and picks() between the last
 * two. Indexes mean something only with the lists they were made from, so the rig itself is
 * carried over when the lists change. The user's edits are reported through onChange, while
 * changes made by the code set the boxes silently; editing a model list is left to callbacks.
 */
#include "app/pages/CabForm.h"

#include "app/widgets/Palette.h"
#include "app/widgets/Widgets.h"
#include "kit/appkit/ui/TextPrompt.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

#include <algorithm>
#include <array>
#include <cmath>

using tarn::library::LookupRow;
using tarn::library::Rig;
using tarn::library::RigField;

namespace {

// Sizes are inches held as doubles, so they are matched within this distance instead of exactly.
constexpr double kInchTolerance = 1e-9;
const juce::Colour kOutline { 0xff3a3f47 };

juce::String utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

template <class Container>
bool inside(const Container& list, std::int32_t pick)
{
    // The sign is tested first: -1, the pick for nothing chosen, would turn into a huge index in
    // the cast.
    return pick >= 0 && static_cast<std::size_t>(pick) < list.size();
}

std::int32_t indexOfCode(const std::vector<LookupRow>& rows, const std::optional<std::string>& code)
{
    // No code and a code the list lacks both give -1, so a caller cannot tell them apart. The
    // first matching row wins.
    if (code)
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].code == *code)
                return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t indexOfSize(const std::vector<tarn::library::SpeakerSize>& rows, const std::optional<double>& inches)
{
    if (inches)
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (std::abs(rows[i].inches - *inches) < kInchTolerance)
                return static_cast<std::int32_t>(i);
    return -1;
}

template <class Entry, class IdType>
std::int32_t indexOfId(const std::vector<Entry>& rows, const std::optional<IdType>& id)
{
    if (id)
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == *id)
                return static_cast<std::int32_t>(i);
    return -1;
}

std::optional<std::string> codeAt(const std::vector<LookupRow>& rows, std::int32_t pick)
{
    if (!inside(rows, pick))
        return std::nullopt;
    return rows[static_cast<std::size_t>(pick)].code;
}

template <class Entry>
auto idAt(const std::vector<Entry>& rows, std::int32_t pick) -> std::optional<decltype(Entry::id)>
{
    if (!inside(rows, pick))
        return std::nullopt;
    return rows[static_cast<std::size_t>(pick)].id;
}

bool isCode(const std::vector<LookupRow>& rows, std::int32_t pick, const char* code)
{
    return inside(rows, pick) && rows[static_cast<std::size_t>(pick)].code == code;
}

// A stock code replaces the pick when the pick states nothing or is the code
// that gives way; a stock code the list lacks changes nothing.
void takeStockCode(const std::vector<LookupRow>& rows, const std::optional<std::string>& stock, const char* givesWay,
                   std::int32_t& pick)
{
    const auto found = indexOfCode(rows, stock);
    // With "guitar" as the code that gives way, a pick of guitar or none takes the stock code,
    // while any other listed pick is kept as the user's choice.
    if (found >= 0 && (!inside(rows, pick) || isCode(rows, pick, givesWay)))
        pick = found;
}

// The stock value fills the pick only when the pick states nothing.
void fillUnstated(std::int32_t found, std::size_t listSize, std::int32_t& pick)
{
    // Both indexes must belong to the same list, whose size is passed because the row types
    // differ. A pick beyond the list counts as unstated.
    if (found >= 0 && !(pick >= 0 && static_cast<std::size_t>(pick) < listSize))
        pick = found;
}

// The word goes into the {list} place of the add, edit and delete texts.
juce::String listWord(CabForm::Gear gear)
{
    switch (gear) {
    case CabForm::cabinet:
        return tarn::tr("cab model");
    case CabForm::amp:
        return tarn::tr("amp");
    case CabForm::speaker:
    default:
        return tarn::tr("speaker");
    }
}

void styleHead(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    styleLabel(label, 11.0f, tarn::ui::palette::lightViolet, juce::Font::bold);
}

juce::String fieldWord(RigField field)
{
    switch (field) {
    case RigField::instrument:
        return tarn::tr("instrument");
    case RigField::enclosure:
        return tarn::tr("enclosure");
    case RigField::back:
        return tarn::tr("back");
    case RigField::speakerCount:
        return tarn::tr("speaker count");
    case RigField::speakerSize:
        return tarn::tr("speaker size");
    case RigField::tweeter:
        return tarn::tr("tweeter");
    case RigField::cabModel:
        return tarn::tr("cab model");
    case RigField::speakerModel:
        return tarn::tr("speaker");
    case RigField::ampModel:
        return tarn::tr("amp");
    case RigField::ampType:
        return tarn::tr("amp type");
    case RigField::room:
        return tarn::tr("room");
    }
    // The switch has no default, so a compiler can warn about a field that has no word; a value
    // outside the enum gives an empty text.
    return {};
}

} // namespace

Rig toRig(const CabForm::Lists& lists, const CabForm::Picks& picks)
{
    Rig rig;
    rig.instrument = codeAt(lists.instruments, picks.instrument);
    rig.enclosure = codeAt(lists.enclosures, picks.enclosure);
    rig.ampType = codeAt(lists.ampTypes, picks.ampType);
    rig.back = codeAt(lists.backs, picks.back);
    rig.room = codeAt(lists.rooms, picks.room);
    // Models are kept by id rather than name, so renaming one does not break the rigs that refer
    // to it.
    rig.cabModel = idAt(lists.cabModels, picks.cabModel);
    rig.speakerModel = idAt(lists.speakerModels, picks.speakerModel);
    rig.ampModel = idAt(lists.ampModels, picks.ampModel);
    // The count is stored as itself, not as a row index; 0 and anything else outside 1 to 9 leaves
    // it unstated.
    if (picks.speakerCount >= 1 && picks.speakerCount <= 9)
        rig.speakerCount = picks.speakerCount;
    if (inside(lists.speakerSizes, picks.speakerSize))
        rig.speakerSize = lists.speakerSizes[static_cast<std::size_t>(picks.speakerSize)].inches;
    // Three states: 1 is a tweeter, 0 is none, and any other pick leaves the field unset rather
    // than false.
    if (picks.tweeter == 0 || picks.tweeter == 1)
        rig.tweeter = picks.tweeter == 1;
    return rig;
}

// The reverse of toRig, but only for values the lists hold: a code or id without a row becomes -1,
// and converting the picks back then gives a rig without it.
CabForm::Picks CabForm::picksFor(const Lists& lists, const Rig& rig)
{
    Picks picks;
    picks.instrument = indexOfCode(lists.instruments, rig.instrument);
    picks.enclosure = indexOfCode(lists.enclosures, rig.enclosure);
    picks.back = indexOfCode(lists.backs, rig.back);
    picks.ampType = indexOfCode(lists.ampTypes, rig.ampType);
    picks.room = indexOfCode(lists.rooms, rig.room);
    picks.speakerSize = indexOfSize(lists.speakerSizes, rig.speakerSize);
    picks.cabModel = indexOfId(lists.cabModels, rig.cabModel);
    picks.speakerModel = indexOfId(lists.speakerModels, rig.speakerModel);
    picks.ampModel = indexOfId(lists.ampModels, rig.ampModel);
    picks.speakerCount = rig.speakerCount && *rig.speakerCount >= 1 && *rig.speakerCount <= 9 ? *rig.speakerCount : 0;
    picks.tweeter = rig.tweeter ? (*rig.tweeter ? 1 : 0) : -1;
    return picks;
}

CabForm::Picks withStock(const CabForm::Lists& lists, const CabForm::Picks& picks)
{
    // Without a cab model there is no stock to apply, and the picks come back unchanged. Amp, amp
    // type and room are never touched here.
    if (!inside(lists.cabModels, picks.cabModel))
        return picks;
    const auto model = lists.cabModels[static_cast<std::size_t>(picks.cabModel)].id;
    // Searched from the back, so the last setup counts when a model has several.
    const auto stock = std::find_if(lists.cabSetups.rbegin(), lists.cabSetups.rend(),
                                    [model](const auto& row) { return row.id == model; });
    if (stock == lists.cabSetups.rend())
        return picks;

    auto out = picks;
    // "guitar" and "cabinet" are also what showRig fills in by default, so such a pick may not be
    // the user's own and gives way to the model's stock value.
    takeStockCode(lists.instruments, stock->instrument, "guitar", out.instrument);
    takeStockCode(lists.enclosures, stock->enclosure, "cabinet", out.enclosure);
    fillUnstated(indexOfCode(lists.backs, stock->back), lists.backs.size(), out.back);
    fillUnstated(indexOfSize(lists.speakerSizes, stock->speakerSize), lists.speakerSizes.size(), out.speakerSize);
    fillUnstated(indexOfId(lists.speakerModels, stock->speakerModel), lists.speakerModels.size(), out.speakerModel);
    // The count has no list to look in, so its range is checked on both sides: a valid pick stays,
    // and an invalid stock count is ignored.
    if (!(out.speakerCount >= 1 && out.speakerCount <= 9) && stock->speakerCount && *stock->speakerCount >= 1
        && *stock->speakerCount <= 9)
        out.speakerCount = *stock->speakerCount;
    // "No tweeter" gives way as well, since showRig sets it by default; only a stated tweeter is
    // kept against the stock.
    if (out.tweeter != 1 && stock->tweeter)
        out.tweeter = *stock->tweeter ? 1 : 0;
    return out;
}

void putCodeWord(const std::vector<LookupRow>& rows, const std::optional<std::string>& code, std::string& out)
{
    const auto found = indexOfCode(rows, code);
    // A code without a row leaves out as it was, so the caller decides what stands for an unknown
    // word.
    if (found >= 0)
        out = tarn::library::labelOf(rows[static_cast<std::size_t>(found)]).toStdString();
}

CabForm::CabForm()
{
    setLookAndFeel(&look_);
    styleHead(title, tarn::tr("Cabinet, speaker & amp"));
    styleHead(cabinetHead, tarn::tr("CABINET"));
    styleHead(speakersHead, tarn::tr("SPEAKERS"));
    styleHead(ampHead, tarn::tr("AMP"));
    times.setText("x", juce::dontSendNotification);
    styleLabel(times, 13.0f, tarn::ui::palette::greyText);
    times.setJustificationType(juce::Justification::centred);

    // The texts are kept untranslated here because tr() is applied to each in the loop below.
    const std::pair<juce::ComboBox*, const char*> placeholders[] = {
        { &instrumentBox, "select instrument" },
        { &enclosureBox, "select enclosure" },
        { &countBox, "how many" },
        { &sizeBox, "inches" },
        { &backBox, "select back" },
        { &ampTypeBox, "amp type" },
        { &tweeterBox, "tweeter?" },
        { &cabBox, "cab model (e.g. Orange PPC212V)" },
        { &speakerBox, "speaker (optional, e.g. V30)" },
        { &ampBox, "amp (optional, e.g. Orange Super Crush 100)" },
    };
    for (const auto& [box, text] : placeholders) {
        box->setTextWhenNothingSelected(tarn::tr(text));
        box->setColour(juce::ComboBox::outlineColourId, kOutline);
    }
    for (auto* box : { &cabBox, &speakerBox, &ampBox })
        box->setTextWhenNoChoicesAvailable(tarn::tr("none yet: press ... to add one"));

    // A combo box uses id 0 for nothing selected, so ids start at 1. Here the id is the count
    // itself, which picks() and setPicks() rely on.
    for (int n = 1; n <= 9; ++n)
        countBox.addItem(juce::String(n), n);
    // Ids 1 and 2 are the picks 0 and 1 plus one; showRig counts on "no tweeter" being row 0.
    tweeterBox.addItem(tarn::tr("no tweeter"), 1);
    tweeterBox.addItem(tarn::tr("tweeter"), 2);
    fillBoxes();

    for (juce::Component* child :
         std::initializer_list<juce::Component*> { &title, &instrumentBox, &enclosureBox, &countBox, &sizeBox,
                                                   &backBox, &ampTypeBox, &tweeterBox, &cabBox, &speakerBox, &ampBox,
                                                   &cabList, &speakerList, &ampList, &times, &cabinetHead,
                                                   &speakersHead, &ampHead })
        addAndMakeVisible(child);

    const auto changed = [this] {
        // onChange is looked up at each call, so it may be set or replaced after construction.
        if (onChange)
            onChange();
    };
    for (auto* box : { &instrumentBox, &enclosureBox, &countBox, &sizeBox, &backBox, &ampTypeBox, &tweeterBox })
        box->onChange = changed;
    cabBox.onChange = [this, changed] {
        // picks() already holds the new cab model. The stock values are put in silently, so the
        // change is reported once, with the completed rig.
        setPicks(withStock(lists, picks()));
        changed();
    };
    for (auto* box : { &speakerBox, &ampBox }) {
        box->onChange = [box, changed] {
            // The entry for not stated turns into an empty selection, which brings the placeholder
            // back. It is set silently, or this handler would run again.
            if (box->getSelectedId() == notStatedId)
                box->setSelectedId(0, juce::dontSendNotification);
            changed();
        };
    }
    cabList.onClick = [this] { manageList(cabinet, cabBox, cabList); };
    speakerList.onClick = [this] { manageList(speaker, speakerBox, speakerList); };
    ampList.onClick = [this] { manageList(amp, ampBox, ampList); };
}

CabForm::~CabForm()
{
    // The component must let go of look_ before that member is destroyed, as the base class is
    // destroyed after it.
    setLookAndFeel(nullptr);
}

void CabForm::fillBoxes()
{
    // Row i gets item id i + 1 in every list box; picks() and setPicks() undo and repeat that
    // offset.
    const auto fillLookup = [](juce::ComboBox& box, const std::vector<LookupRow>& rows, const juce::String& pattern) {
        // Clearing drops the selection, which setLists restores afterwards. A notification here
        // would report a half-empty rig as the user's edit.
        box.clear(juce::dontSendNotification);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto word = tarn::library::labelOf(rows[i]);
            // The pattern is translated as a whole, so a language can put the word elsewhere: the
            // label "open" gives "open back".
            box.addItem(pattern.isEmpty() ? word : korvex::core::fill(pattern, { { "state", word } }),
                        static_cast<int>(i) + 1);
        }
    };
    fillLookup(instrumentBox, lists.instruments, {});
    fillLookup(enclosureBox, lists.enclosures, {});
    fillLookup(ampTypeBox, lists.ampTypes, {});
    fillLookup(backBox, lists.backs, tarn::tr("{state} back"));

    sizeBox.clear(juce::dontSendNotification);
    for (std::size_t i = 0; i < lists.speakerSizes.size(); ++i)
        sizeBox.addItem(utf8(lists.speakerSizes[i].label), static_cast<int>(i) + 1);

    const auto fillModels = [](juce::ComboBox& box, const auto& rows, bool optional) {
        box.clear(juce::dontSendNotification);
        for (std::size_t i = 0; i < rows.size(); ++i)
            box.addItem(utf8(rows[i].name), static_cast<int>(i) + 1);
        if (optional) {
            box.addSeparator();
            // notStatedId must stay clear of the row ids, which run from 1 to the number of rows.
            box.addItem(tarn::tr("- not stated -"), notStatedId);
            if (rows.empty()) {
                box.addItem(tarn::tr("none yet: press ... to add one"), noneYetId);
                // Disabled, so that it cannot be chosen: picks() treats only notStatedId specially
                // and would read this id as a row.
                box.setItemEnabled(noneYetId, false);
            }
        }
    };
    fillModels(cabBox, lists.cabModels, false);
    fillModels(speakerBox, lists.speakerModels, true);
    fillModels(ampBox, lists.ampModels, true);
    // A box without a single item says how to fill it.
    cabBox.setTextWhenNothingSelected(cabBox.getNumItems() == 0 ? tarn::tr("none yet: press ... to add one")
                                                                : tarn::tr("cab model (e.g. Orange PPC212V)"));
}

void CabForm::setLists(Lists newLists)
{
    // The rig has to be taken while the old lists and boxes still match; after the swap the same
    // indexes could name other rows. Entries gone from the new lists end up unstated.
    const auto kept = rig();
    lists = std::move(newLists);
    fillBoxes();
    showRig(kept);
}

CabForm::Picks CabForm::picks() const
{
    // Nothing selected is id 0 and so gives -1, the pick for not stated.
    const auto index = [](const juce::ComboBox& box) { return box.getSelectedId() - 1; };
    const auto model = [](const juce::ComboBox& box) {
        const int id = box.getSelectedId();
        // Between a selection and its handler the box can still hold this id, which must not be
        // taken for a row.
        return id == notStatedId ? -1 : id - 1;
    };
    Picks p;
    p.instrument = index(instrumentBox);
    p.enclosure = index(enclosureBox);
    p.back = index(backBox);
    p.ampType = index(ampTypeBox);
    // The room has no box; its pick is only carried from setPicks to here, so that a rig shown and
    // read back keeps its room.
    p.room = roomPick;
    p.speakerSize = index(sizeBox);
    p.cabModel = index(cabBox);
    p.speakerModel = model(speakerBox);
    p.ampModel = model(ampBox);
    p.speakerCount = countBox.getSelectedId();
    p.tweeter = tweeterBox.getSelectedId() - 1;
    return p;
}

tarn::library::Rig CabForm::rig() const
{
    return toRig(lists, picks());
}

void CabForm::setPicks(const Picks& p)
{
    // Silent throughout: showing a rig must not look like an edit. A pick of -1 becomes id 0 and
    // empties the box.
    const auto choose = [](juce::ComboBox& box, int id) { box.setSelectedId(id, juce::dontSendNotification); };
    choose(instrumentBox, p.instrument + 1);
    choose(enclosureBox, p.enclosure + 1);
    choose(backBox, p.back + 1);
    choose(ampTypeBox, p.ampType + 1);
    choose(sizeBox, p.speakerSize + 1);
    choose(cabBox, p.cabModel + 1);
    choose(speakerBox, p.speakerModel + 1);
    choose(ampBox, p.ampModel + 1);
    // No offset here, as the count is its own id and 0 clears the box.
    choose(countBox, p.speakerCount);
    choose(tweeterBox, p.tweeter + 1);
    roomPick = p.room;
}

juce::ComboBox& CabForm::boxOf(Gear gear)
{
    return gear == cabinet ? cabBox : gear == amp ? ampBox : speakerBox;
}

const juce::ComboBox& CabForm::boxOf(Gear gear) const
{
    return gear == cabinet ? cabBox : gear == amp ? ampBox : speakerBox;
}

void CabForm::pick(Gear gear, std::int64_t id)
{
    std::int32_t found = -1;
    switch (gear) {
    case cabinet:
        found = indexOfId(lists.cabModels, std::optional(tarn::library::Id<tarn::library::CabModelTag> { id }));
        break;
    case amp:
        found = indexOfId(lists.ampModels, std::optional(tarn::library::Id<tarn::library::AmpModelTag> { id }));
        break;
    case speaker:
        found = indexOfId(lists.speakerModels,
                          std::optional(tarn::library::Id<tarn::library::SpeakerModelTag> { id }));
        break;
    }
    // An id the list lacks leaves found at -1 and empties the box. No change is reported and no
    // stock applied, even for a cabinet.
    boxOf(gear).setSelectedId(found + 1, juce::dontSendNotification);
}

void CabForm::showRig(const Rig& shown)
{
    // Counts every rig shown, so that a posted report can tell whether its own rig is still the
    // one in view.
    ++rigsShown_;
    setPicks(picksFor(lists, shown));
    // A disabled form shows the rig as it was stored, without the defaults below.
    if (!isEnabled())
        return;
    bool filled = false;
    const auto byDefault = [&filled](juce::ComboBox& box, std::int32_t row) {
        // Only an empty box is filled, and a default whose code is missing from the lists (row -1)
        // is passed over.
        if (box.getSelectedId() == 0 && row >= 0) {
            box.setSelectedId(row + 1, juce::dontSendNotification);
            filled = true;
        }
    };
    byDefault(tweeterBox, 0);
    byDefault(ampTypeBox, indexOfCode(lists.ampTypes, std::string("solid_state")));
    byDefault(instrumentBox, indexOfCode(lists.instruments, std::string("guitar")));
    byDefault(enclosureBox, indexOfCode(lists.enclosures, std::string("cabinet")));
    if (!filled)
        return;
    // The completed rig is saved once the message loop comes round, unless
    // the form is gone, read-only (a pack's session) or shows another rig by
    // then.
    juce::Component::SafePointer<CabForm> form(this);
    // The number is copied into the call now, while the callback is looked up when the call runs.
    // If another rig is shown in between, 5 no longer equals 6 and nothing is reported.
    juce::MessageManager::callAsync([form, shownNow = rigsShown_] {
        if (form != nullptr && form->rigsShown_ == shownNow && form->isEnabled() && form->onChange)
            form->onChange();
    });
}

void CabForm::validate()
{
    const auto unstated = tarn::library::unstatedFields(rig());
    // Pairs each field with the box to mark. The room is absent because it has no box.
    const std::array<std::pair<RigField, juce::ComboBox*>, 10> boxes { {
        { RigField::instrument, &instrumentBox },
        { RigField::enclosure, &enclosureBox },
        { RigField::back, &backBox },
        { RigField::speakerCount, &countBox },
        { RigField::speakerSize, &sizeBox },
        { RigField::tweeter, &tweeterBox },
        { RigField::cabModel, &cabBox },
        { RigField::speakerModel, &speakerBox },
        { RigField::ampModel, &ampBox },
        { RigField::ampType, &ampTypeBox },
    } };
    for (const auto& [field, box] : boxes) {
        const bool missing = std::find(unstated.begin(), unstated.end(), field) != unstated.end();
        // Every box is set on each call, so one filled in since the last call loses its red
        // outline. An edit alone does not clear it.
        box->setColour(juce::ComboBox::outlineColourId,
                       missing ? juce::Colour(0xffff0000).withAlpha(0.9f) : kOutline);
        box->repaint();
    }
}

juce::StringArray CabForm::missingFields() const
{
    juce::StringArray words;
    for (const auto field : tarn::library::unstatedFields(rig()))
        words.add(fieldWord(field));
    return words;
}

tarn::SessionMeta CabForm::wordsFor(const Rig& shown) const
{
    // Works from the rig passed in and the current lists, not from the boxes, so it can describe a
    // rig that is not on show. What the lists lack stays empty.
    const auto p = picksFor(lists, shown);
    tarn::SessionMeta meta;
    if (inside(lists.cabModels, p.cabModel))
        meta.cabinet = lists.cabModels[static_cast<std::size_t>(p.cabModel)].name;
    if (inside(lists.speakerModels, p.speakerModel))
        meta.speaker = lists.speakerModels[static_cast<std::size_t>(p.speakerModel)].name;
    if (inside(lists.ampModels, p.ampModel))
        meta.amp = lists.ampModels[static_cast<std::size_t>(p.ampModel)].name;
    if (p.speakerCount > 0)
        meta.speakerCount = std::to_string(p.speakerCount);
    if (inside(lists.speakerSizes, p.speakerSize)) {
        const double inches = lists.speakerSizes[static_cast<std::size_t>(p.speakerSize)].inches;
        // A fractional size is written with one decimal, 6.5 as "6.5", and a whole one is asked
        // for with none.
        meta.speakerSize = juce::String(inches, inches > std::floor(inches) ? 1 : 0).toStdString();
    }
    if (p.tweeter == 1 || p.tweeter == 0)
        meta.tweeter = tarn::tr(p.tweeter == 1 ? "tweeter" : "no tweeter").toStdString();
    putCodeWord(lists.instruments, shown.instrument, meta.instrument);
    putCodeWord(lists.enclosures, shown.enclosure, meta.enclosure);
    putCodeWord(lists.backs, shown.back, meta.back);
    putCodeWord(lists.ampTypes, shown.ampType, meta.ampType);
    putCodeWord(lists.rooms, shown.room, meta.room);
    return meta;
}

void CabForm::words(tarn::SessionMeta& meta) const
{
    auto made = wordsFor(rig());
    // The form has no fields for author and unit, so they are moved over before meta is replaced;
    // otherwise they would be lost.
    made.author = std::move(meta.author);
    made.unit = std::move(meta.unit);
    meta = std::move(made);
}

CabForm::ListMenu CabForm::listMenuFor(Gear gear) const
{
    const auto& box = boxOf(gear);
    // Name and id are copied together, so the answer to the menu concerns the entry chosen when it
    // opened, even if the selection changes meanwhile.
    ListMenu menu { gear, box.getText(), std::nullopt };
    const int row = box.getSelectedId() - 1;
    switch (gear) {
    case cabinet:
        // An empty box gives row -1 and the entry for not stated lies outside the list, so both
        // leave the id unset and the menu offers only adding.
        if (inside(lists.cabModels, row))
            menu.id = lists.cabModels[static_cast<std::size_t>(row)].id.value;
        break;
    case amp:
        if (inside(lists.ampModels, row))
            menu.id = lists.ampModels[static_cast<std::size_t>(row)].id.value;
        break;
    case speaker:
        if (inside(lists.speakerModels, row))
            menu.id = lists.speakerModels[static_cast<std::size_t>(row)].id.value;
        break;
    }
    return menu;
}

juce::PopupMenu CabForm::menuOf(const ListMenu& menu)
{
    juce::PopupMenu popup;
    popup.addItem(addItem, tarn::tr("Add..."));
    // With no entry chosen there is nothing to edit or delete: the items are
    // left out rather than offered for an empty name.
    if (!menu.id)
        return popup;
    popup.addItem(editItem, korvex::core::fill(tarn::tr("Edit \"{name}\"..."), { { "name", menu.name } }));
    popup.addSeparator();
    popup.addItem(deleteItem, korvex::core::fill(tarn::tr("Delete \"{name}\""), { { "name", menu.name } }));
    return popup;
}

void CabForm::manageList(Gear gear, juce::ComboBox& box, juce::Component& button)
{
    // The box is passed just for this check that the caller paired it with the right gear.
    jassert(&box == &boxOf(gear));
    juce::ignoreUnused(box);
    const auto menu = listMenuFor(gear);
    // The menu returns at once and is answered later, when the form may be gone; the safe pointer
    // is then null.
    juce::Component::SafePointer<CabForm> form(this);
    menuOf(menu).showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&button), [form, menu](int item) {
        if (form != nullptr)
            form->listMenuAnswered(menu, item);
    });
}

void CabForm::ask(std::unique_ptr<juce::AlertWindow> box, tarn::ui::OwnedAlert::Answer answer)
{
    // A showBox that is set takes over the window and its answer; otherwise the form's own
    // question_ shows it.
    if (showBox)
        showBox(std::move(box), std::move(answer));
    else
        question_.show(std::move(box), std::move(answer));
}

void CabForm::listMenuAnswered(const ListMenu& menu, int item)
{
    const auto word = listWord(menu.gear);
    juce::Component::SafePointer<CabForm> form(this);
    switch (item) {
    case addItem:
    case editItem: {
        // The answer below dereferences menu.id without another test, so an edit without an entry
        // has to end here.
        if (item == editItem && !menu.id)
            return;
        const auto title = item == addItem ? korvex::core::fill(tarn::tr("Add to the {list} list"), { { "list", word } })
                                           : korvex::core::fill(tarn::tr("Edit {list}"), { { "list", word } });
        auto box = korvex::appkit::detail::promptBox(title, item == addItem ? juce::String() : menu.name);
        // Has to be made before ask() moves the box away, since it needs the raw pointer.
        auto answer = tarn::ui::promptAnswer(box.get(), [form, menu, item](const juce::String& text) {
            if (form == nullptr)
                return;
            // The form does not alter its lists itself: the text goes to the callback, and the
            // boxes change only when new lists are set.
            if (item == addItem && form->onAddModel)
                form->onAddModel(menu.gear, text);
            else if (item == editItem && form->onRenameModel)
                form->onRenameModel(menu.gear, *menu.id, text);
        });
        ask(std::move(box), std::move(answer));
        break;
    }
    case deleteItem: {
        if (!menu.id)
            return;
        const auto message = korvex::core::fill(tarn::tr("Delete \"{name}\" from the {list} list?"),
                                                { { "name", menu.name }, { "list", word } });
        std::unique_ptr<juce::AlertWindow> box(getLookAndFeel().createAlertWindow(
            tarn::tr("Delete"), message, tarn::tr("Delete"), tarn::tr("Cancel"), {},
            juce::MessageBoxIconType::QuestionIcon, 2, this));
        ask(std::move(box), [form, menu](int result) {
            // 1 is the first button, Delete; any other result leaves the entry alone.
            if (result == 1 && form != nullptr && form->onRemoveModel)
                form->onRemoveModel(menu.gear, *menu.id);
        });
        break;
    }
    // Also reached when the menu is dismissed without a choice, which gives 0.
    default:
        break;
    }
}

void CabForm::resized()
{
    // Beyond 1000 the form stops growing and stays at the left. The rows below use 124 of its
    // height in all.
    auto area = getLocalBounds().withWidth(std::clamp(getWidth(), 0, 1000));
    title.setBounds(area.removeFromTop(16));
    area.removeFromTop(6);

    auto cabinetRow = area.removeFromTop(26);
    cabinetHead.setBounds(cabinetRow.removeFromLeft(84));
    instrumentBox.setBounds(cabinetRow.removeFromLeft(100));
    cabinetRow.removeFromLeft(8);
    enclosureBox.setBounds(cabinetRow.removeFromLeft(110));
    cabinetRow.removeFromLeft(8);
    // Fixed widths are taken from both ends first, so the cab box gets the rest: at 1000 that is
    // 1000 - 310 - 164 = 526.
    backBox.setBounds(cabinetRow.removeFromRight(130));
    cabinetRow.removeFromRight(8);
    cabList.setBounds(cabinetRow.removeFromRight(26));
    cabBox.setBounds(cabinetRow);

    area.removeFromTop(12);
    auto speakersRow = area.removeFromTop(26);
    speakersHead.setBounds(speakersRow.removeFromLeft(84));
    // Taken from the right edge inwards, so the row reads speaker, its list button, count, "x",
    // size, tweeter.
    tweeterBox.setBounds(speakersRow.removeFromRight(130));
    speakersRow.removeFromRight(8);
    sizeBox.setBounds(speakersRow.removeFromRight(90));
    times.setBounds(speakersRow.removeFromRight(18));
    countBox.setBounds(speakersRow.removeFromRight(96));
    speakersRow.removeFromRight(8);
    speakerList.setBounds(speakersRow.removeFromRight(26));
    speakerBox.setBounds(speakersRow);

    area.removeFromTop(12);
    auto ampRow = area.removeFromTop(26);
    ampHead.setBounds(ampRow.removeFromLeft(84));
    // Takes the tweeter box's width, so the speakers row has to be laid out before this one.
    ampTypeBox.setBounds(ampRow.removeFromLeft(tweeterBox.getWidth()));
    ampRow.removeFromLeft(8);
    ampList.setBounds(ampRow.removeFromRight(26));
    ampBox.setBounds(ampRow);
}
