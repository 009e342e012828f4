// The microphone places of the Capture page and the inputs they are plugged
// into.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/Scene.h"

namespace {

// Each place's input is kept in inputOf, counted from zero and negative for none, with a flag in
// noInputChosen for a place set to "No input". A pick in a card's box goes to chooseInput, which
// asks first when inputQuestion finds another place holding that input. setInput then changes the
// assignment, stores it, resets the meters it touched and refreshes the page. refreshInputs fills
// the box from the same two arrays, so it also puts back a pick that was not carried out.
constexpr int noInputId = 100001;

juce::String placeName(int place)
{
    return juce::String::fromUTF8(tarn::placement::slotName(place).c_str());
}

} // namespace

std::array<CaptureComponent::MicPlace, tarn::capture::placeCount> CaptureComponent::defaultPlaces()
{
    struct Start {
        bool on;
        double radius, angle, distance;
    };
    // One row per place, in place order: on, radius in mm, angle in degrees, distance in mm. The
    // first place is the only one on, at 42 mm, 50 degrees and 20 mm. A row too few would still
    // compile and leave that place off with zeros.
    constexpr Start starts[tarn::capture::placeCount] = {
        { true, 42, 50, 20 }, { false, 95, 240, 20 }, { false, 25, 140, 20 },
        { false, 115, 320, 20 }, { false, 0, 0, 1000 }, { false, 0, 0, 300 },
    };
    std::array<MicPlace, tarn::capture::placeCount> placesAtStart {};
    for (std::size_t i = 0; i < placesAtStart.size(); ++i) {
        placesAtStart[i].on = starts[i].on;
        placesAtStart[i].radiusMm = starts[i].radius;
        placesAtStart[i].angleDeg = starts[i].angle;
        placesAtStart[i].distanceMm = starts[i].distance;
    }
    return placesAtStart;
}

bool CaptureComponent::hasOpenBack() const
{
    // Read from the session form at each call, so a change of the rig there counts at once,
    // without a stored copy to keep in step.
    return tarn::capture::hasOpenBack(sessionTab.form.rig());
}

// Each place's input from the settings.
void CaptureComponent::loadInputs()
{
    const auto stored = tarn::capture::readInputs(update.settings);
    inputOf = stored.inputs;
    noInputChosen = stored.noInputChosen;
}

// Gives no question when the pick needs none: a place out of range, "No input", the input the
// place already has, or one nobody has to give up. It changes nothing, so chooseInput can call it
// again to see whether an answer still fits.
std::optional<juce::MessageBoxOptions> CaptureComponent::inputQuestion(int place, int input) const
{
    if (place < 0 || place >= tarn::capture::placeCount || input < 0)
        return std::nullopt;
    const std::int32_t current = inputOf[static_cast<std::size_t>(place)];
    if (input == current)
        return std::nullopt;
    const int holder = tarn::capture::inputHolder(places, hasOpenBack(), inputOf, input, place);
    if (holder < 0)
        return std::nullopt;
    const auto title = korvex::core::fill(tarn::tr("In {input} is on {holder}. Give it to {place}?"),
                                          { { "input", juce::String(input + 1) },
                                            { "holder", placeName(holder) },
                                            { "place", placeName(place) } });
    // The two places swap. If the place has In 1 and picks In 2, the holder is told it gets In 1;
    // a place without an input has nothing to give, so the holder ends up with none. This has to
    // agree with what assignInput does.
    const auto message = current < 0
        ? korvex::core::fill(tarn::tr("{holder} will have no input."), { { "holder", placeName(holder) } })
        : korvex::core::fill(tarn::tr("{holder} gets In {other}."),
                             { { "holder", placeName(holder) }, { "other", juce::String(current + 1) } });
    // The order of the buttons counts: chooseInput takes their texts by index and treats result 1
    // as "Give it".
    return juce::MessageBoxOptions()
        .withIconType(juce::MessageBoxIconType::QuestionIcon)
        .withTitle(title)
        .withMessage(message)
        .withButton(tarn::tr("Give it"))
        .withButton(tarn::tr("Cancel"))
        .withAssociatedComponent(const_cast<CaptureComponent*>(this));
}

void CaptureComponent::chooseInput(int place)
{
    if (place < 0 || place >= tarn::capture::placeCount)
        return;
    const int id = captureTab.cards[static_cast<std::size_t>(place)].inputBox.getSelectedId();
    // 0 means that nothing is selected, which is no choice to act on.
    if (id <= 0)
        return;
    // Item ids are one above the input: id 3 is input 2, shown as "In 3". The "No input" item
    // becomes -1.
    const int choice = id == noInputId ? -1 : id - 1;
    const auto question = inputQuestion(place, choice);
    if (!question) {
        setInput(place, choice);
        return;
    }
    // The box shows the place's input until the answer is given.
    refreshInputs(place);
    // The two texts identify the question, since they name the input, both places and what the
    // holder gets. If any of these changes before the answer, the comparison below fails and
    // nothing is set.
    const juce::String title = question->getTitle();
    const juce::String message = question->getMessage();
    showBox(inputAsk,
            makeBox(question->getIconType(), title, message,
                    { question->getButtonText(0), question->getButtonText(1) }),
            [this, place, choice, title, message](int result) {
                if (result != 1)
                    return;
                // Only the question still asked: the holder or the place's own
                // input may have changed meanwhile.
                const auto again = inputQuestion(place, choice);
                if (again && again->getTitle() == title && again->getMessage() == message)
                    setInput(place, choice);
            });
}

void CaptureComponent::setInput(int place, int input)
{
    if (place < 0 || place >= tarn::capture::placeCount)
        return;
    // Kept because assignInput edits both arrays in place and may change other places too. The
    // comparisons below find out which.
    const auto inputsBefore = inputOf;
    const auto flagsBefore = noInputChosen;
    tarn::capture::assignInput(inputOf, noInputChosen, place, input, inputCount);
    // Nothing to store, but the box may show a pick that was not taken, so it is set back from
    // inputOf.
    if (inputOf == inputsBefore && noInputChosen == flagsBefore) {
        refreshInputs(place);
        return;
    }
    tarn::capture::writeInputs(update.settings, inputOf, noInputChosen);
    update.settings.saveIfNeeded();
    // A meter whose input changed starts afresh, so the held peak of the old input is not shown
    // for the new one.
    for (int p = 0; p < tarn::capture::placeCount; ++p)
        if (inputOf[static_cast<std::size_t>(p)] != inputsBefore[static_cast<std::size_t>(p)])
            resetMeter(p);

    juce::String moved;
    const bool openBack = hasOpenBack();
    // Stops at the first place that lost its input, so one line at most is shown.
    for (int p = 0; p < tarn::capture::placeCount && moved.isEmpty(); ++p) {
        const auto at = static_cast<std::size_t>(p);
        // Places that are off, and the rear place without an open back, change silently, since
        // they are not in use.
        if (p == place || (p == tarn::capture::rearPlace && !openBack) || !places[at].on)
            continue;
        if (inputsBefore[at] < 0 || inputsBefore[at] == inputOf[at])
            continue;
        const juce::String from = placeName(p);
        const juce::String to = placeName(place);
        const juce::String number(inputsBefore[at] + 1);
        // If this place had In 3 and now has In 1, the text says that In 3 moved and that the
        // place now has In 1. Both numbers are one above the stored values.
        moved = inputOf[at] < 0
            ? korvex::core::fill(tarn::tr("In {input} moved from {from} to {to}"),
                                 { { "input", number }, { "from", from }, { "to", to } })
            : korvex::core::fill(tarn::tr("In {input} moved from {from} to {to}; {from} now has In {other}"),
                                 { { "input", number }, { "from", from }, { "to", to },
                                   { "other", juce::String(inputOf[at] + 1) } });
    }
    // Empties the status text, so the line about the move is shown after it.
    setupChanged();
    if (moved.isNotEmpty())
        showResult(moved, 1);
}

void CaptureComponent::refreshInputs(int place)
{
    if (place < 0 || place >= tarn::capture::placeCount)
        return;
    const auto at = static_cast<std::size_t>(place);
    auto& box = captureTab.cards[at].inputBox;
    const bool openBack = hasOpenBack();
    juce::StringArray items;
    for (int h = 0; h < inputCount; ++h) {
        juce::String text = korvex::core::fill(tarn::tr("In {n}"), { { "n", juce::String(h + 1) } });
        // Inputs in use elsewhere stay in the list with their holder's letter or name. Picking one
        // leads to the question in chooseInput.
        const int holder = tarn::capture::inputHolder(places, openBack, inputOf, h, place);
        if (holder >= 0) {
            text << juce::String::fromUTF8(" \xc2\xb7 ")
                 << (holder < tarn::placement::kRoomSlot
                         ? juce::String(tarn::placement::slotLetters[static_cast<std::size_t>(holder)].data(), 1)
                         : tarn::tr(holder == tarn::placement::kRoomSlot ? "Room" : "Rear"));
        }
        items.add(text);
    }
    const juce::String joined = items.joinIntoString("\n");
    // The items are rebuilt only when a text changed. The count is checked too: with no inputs the
    // joined text is empty, like the one remembered at first, yet the box still needs its "No
    // input" item.
    if (joined != inputItemsText[at] || box.getNumItems() == 0) {
        inputItemsText[at] = joined;
        box.clear(juce::dontSendNotification);
        // This id lies far above the ids of the inputs, which are h + 1, and is not 0, which a
        // ComboBox keeps for "nothing selected".
        box.addItem(tarn::tr("No input"), noInputId);
        for (int h = 0; h < items.size(); ++h)
            box.addItem(items[h], h + 1);
    }
    const std::int32_t input = inputOf[at];
    if (input >= 0 && input < inputCount)
        box.setSelectedId(input + 1, juce::dontSendNotification);
    else if (noInputChosen[at])
        box.setSelectedId(noInputId, juce::dontSendNotification);
    else
        box.setSelectedId(0, juce::dontSendNotification);
    // An input the device lacks stays in inputOf and is named in the empty box: input 5 on a
    // device with two inputs reads "In 6: not on this device". Without any inputs the text is just
    // "No input".
    box.setTextWhenNothingSelected(input >= inputCount && inputCount != 0
                                       ? korvex::core::fill(tarn::tr("In {n}: not on this device"),
                                                            { { "n", juce::String(input + 1) } })
                                       : tarn::tr("No input"));
}

void CaptureComponent::setupChanged()
{
    setupCaptured = false;
    statusText = {};
    clipWarningShown = {};
    refreshCaptureTab();
}
