// The microphone models of the place cards.

#include "app/CaptureComponent.h"

#include "app/logic/NaturalOrder.h"
#include "kit/core/AppTexts.h"

#include <algorithm>

namespace {

// Keeps the mic model list read from the library and shows it in the model box of each place card.
// Names reach a box through resetModelCombo, which ends it with an entry under this id that asks
// for a new model instead of naming one. A choice goes back through chooseModel into the place,
// and setupChanged follows. The ids of real models count up from 1, so they have to stay below
// this value.
constexpr int addModelId = 100000;

} // namespace

// When the read is refused the earlier list stays, so the boxes keep their names.
void CaptureComponent::loadMicModels()
{
    auto* lib = library();
    if (lib == nullptr)
        return;
    auto read = lib->models<tarn::library::MicModelTag>("The list could not be read");
    if (!read.ok()) {
        libraryFailed(tarn::tr("The mic models could not be read"), read.refusal());
        return;
    }
    micModels = std::move(read.value());
}

juce::StringArray CaptureComponent::micModelNames() const
{
    juce::StringArray names;
    for (const auto& entry : micModels)
        names.add(juce::String::fromUTF8(entry.name.c_str()));
    return names;
}

void CaptureComponent::fillModelCombo(juce::ComboBox& box, const juce::String& wanted) const
{
    // The box's own text is read before the clear wipes it. An empty wanted name therefore means
    // "keep what is shown".
    const juce::String name = wanted.isNotEmpty() ? wanted : box.getText();
    box.clear(juce::dontSendNotification);
    std::vector<juce::String> factory;
    std::vector<juce::String> added;
    for (const auto& entry : micModels)
        (entry.factory ? factory : added).push_back(juce::String::fromUTF8(entry.name.c_str()));
    std::sort(factory.begin(), factory.end(), tarn::naturalLess);
    std::sort(added.begin(), added.end(), tarn::naturalLess);
    // Ids start at 1 because JUCE takes 0 for "nothing selected". With three factory and two added
    // models, the factory ones get 1 to 3 and the added ones 4 and 5.
    int id = 1;
    int chosen = 0;
    const auto addAll = [&](const std::vector<juce::String>& names) {
        for (const auto& n : names) {
            // The first match wins, so a factory model goes before an added one of the same name.
            if (chosen == 0 && n == name)
                chosen = id;
            box.addItem(n, id++);
        }
    };
    box.addSectionHeading(tarn::tr("Factory"));
    addAll(factory);
    if (!added.empty()) {
        box.addSeparator();
        box.addSectionHeading(tarn::tr("Added"));
        addAll(added);
    }
    // A name that is not in the list is still shown, as plain text without a selected id.
    if (chosen != 0)
        box.setSelectedId(chosen, juce::dontSendNotification);
    else if (name.isNotEmpty())
        box.setText(name, juce::dontSendNotification);
}

void CaptureComponent::resetModelCombo(juce::ComboBox& box, const juce::String& model)
{
    fillModelCombo(box, model);
    // With an empty model the fill falls back on the box's old text, so the selection is cleared
    // here.
    if (model.isEmpty())
        box.setSelectedId(0, juce::dontSendNotification);
    box.addSeparator();
    box.addItem(tarn::tr("Add model..."), addModelId);
}

void CaptureComponent::refreshModelCombos()
{
    for (std::size_t i = 0; i < places.size(); ++i)
        resetModelCombo(captureTab.cards[i].modelBox, juce::String::fromUTF8(places[i].model.c_str()));
}

void CaptureComponent::chooseModel(int place)
{
    if (place < 0 || place >= tarn::capture::placeCount)
        return;
    const auto at = static_cast<std::size_t>(place);
    auto& box = captureTab.cards[at].modelBox;
    if (box.getSelectedId() == addModelId) {
        // The box does not stay on "Add model..." while the prompt asks.
        resetModelCombo(box, juce::String::fromUTF8(places[at].model.c_str()));
        addModelPrompt(place);
        return;
    }
    places[at].model = box.getText().trim().toStdString();
    setupChanged();
}

void CaptureComponent::addModelPrompt(int place)
{
    if (place < 0 || place >= tarn::capture::placeCount)
        return;
    showPrompt(dialogSlot, tarn::tr("Add a mic model"), {}, [this, place](const juce::String& text) {
        // The library is looked up again when the prompt is answered, because the pointer may have
        // changed while it was open.
        auto* lib = library();
        const juce::String name = text.trim();
        if (name.isEmpty() || lib == nullptr)
            return;
        if (const auto added = addMicModel(*lib, name); !added.ok()) {
            libraryFailed(tarn::tr("The model was not added"), added.refusal());
            return;
        }
        // The list is read again before the boxes are refilled, so that the new name is found
        // there as an entry.
        loadMicModels();
        places[static_cast<std::size_t>(place)].model = name.toStdString();
        refreshModelCombos();
        setupChanged();
    });
}
