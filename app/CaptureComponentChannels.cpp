// The channel editor: the microphone model and placement of one channel of
// the take in view, corrected after the capture.

#include "app/CaptureComponent.h"

#include "app/panels/ChannelEditor.h"
#include "app/widgets/Widgets.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/Scene.h"

namespace {

using tarn::channeledit::Texts;

// Takes the texts as typed, with no parsing. The dialog calls this twice, once on opening and once
// on Save, so that parseChannelEdits gets both the first texts and the present ones.
Texts textsOf(ChannelEditorPanel& panel)
{
    return { panel.fromCentreEditor.getText().toStdString(), panel.aimEditor.getText().toStdString(),
             panel.distanceEditor.getText().toStdString() };
}

} // namespace

// Works on a copy of the channel and returns while the dialog is still open. The rest happens in
// the Save handler, which parses the fields, closes the dialog and passes the result to
// applyChannelEdit.
void CaptureComponent::showChannelEditor(int channel)
{
    // The number is an index into both the channels and the strips, so it must fit both lists. The
    // test for a negative number comes before the cast to an unsigned index.
    if (!hasTakeInView() || channel < 0 || channel >= static_cast<int>(takeChannels.size())
        || channel >= static_cast<int>(reviewTab.strips.size()))
        return;
    const auto copy = takeChannels[static_cast<std::size_t>(channel)];
    const int slot = copy.slot ? tarn::placement::slotIndexOf(*copy.slot) : -1;
    // Slot indexes 0 to 3 open all three fields. A channel without a slot gets -1 and, like one at
    // index 4 or above, lets the user change the distance but not the first two fields.
    const bool grille = slot >= 0 && slot <= 3;

    auto panel = std::make_unique<ChannelEditorPanel>();
    panel->modelLabel.setText(tarn::tr("Model"), juce::dontSendNotification);
    panel->fromCentreLabel.setText(tarn::tr("From centre, mm"), juce::dontSendNotification);
    panel->aimLabel.setText(tarn::tr("Aim, degrees"), juce::dontSendNotification);
    panel->distanceLabel.setText(korvex::core::fill(tarn::tr("Distance, {unit}"), { { "unit", distanceUnitCode() } }),
                                 juce::dontSendNotification);
    panel->saveButton.setButtonText(tarn::tr("Save"));
    panel->cancelButton.setButtonText(tarn::tr("Cancel"));

    auto& box = panel->modelBox;
    // The box takes free text, so the user can enter a model the catalog lacks; applyChannelEdit
    // then adds it to the library.
    box.setEditableText(true);
    box.setTextWhenNothingSelected(tarn::tr("mic model"));
    fillModelCombo(box, juce::String::fromUTF8(micModelName(copy.setup.micModel).c_str()));

    const auto shown = tarn::channeledit::shownTexts(copy.setup, usesInches());
    // The longest entry per field, in the order of panel->editor(0..2). With the digits and the
    // dot as the allowed characters, a minus sign cannot be typed.
    const int longest[] = { 7, 4, 7 };
    for (int field = 0; field < 3; ++field) {
        auto& editor = panel->editor(field);
        editor.setInputRestrictions(longest[field], "0123456789.");
        editor.setText(juce::String::fromUTF8(shown[static_cast<std::size_t>(field)].c_str()), false);
        editor.setEnabled(field == 2 || grille);
    }
    // The keyboard goes to the first field this channel lets the user change.
    panel->editor(grille ? 0 : 2).setExplicitFocusOrder(1);
    // What Save needs of the moment the dialog opened.
    const auto kept = textsOf(*panel);
    // Save finds the channel by this id, because the position alone may mean another channel by
    // then.
    const auto id = copy.id;
    // The window takes over the panel further down, so the handlers hold a pointer that turns null
    // once the panel is deleted.
    juce::Component::SafePointer<ChannelEditorPanel> at(panel.get());
    panel->saveButton.onClick = [this, at, channel, id, grille, kept] {
        if (at == nullptr)
            return;
        const auto index = static_cast<std::size_t>(channel);
        // The list may have been replaced while the dialog was open: the position counts when it
        // is still in range and still holds the same id.
        const auto current = index < takeChannels.size() && takeChannels[index].id == id
                                 ? takeChannels[index].setup
                                 : tarn::library::ChannelSetup {};
        const auto parsed = tarn::channeledit::parseChannelEdits(current, kept, textsOf(*at), grille, usesInches());
        // The code less one is the field to mark, so code 3 marks field 2. The dialog then stays
        // open and nothing is stored.
        if (parsed.code != tarn::channeledit::taken) {
            at->markWrong(parsed.code - 1);
            return;
        }
        // The model text is copied out while the panel is still there; nothing after the close
        // reads from the panel.
        const auto model = at->modelBox.getText().trim();
        closeEnclosingDialog(*at, 0);
        applyChannelEdit(id, model, parsed.setup);
    };
    panel->cancelButton.onClick = [at] {
        if (at != nullptr)
            closeEnclosingDialog(*at, 0);
    };

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = korvex::core::fill(tarn::tr("Edit channel {n}"), { { "n", juce::String(channel + 1) } });
    options.dialogBackgroundColour = juce::Colour(0xff23252b);
    // From here the window owns the panel and the local pointer is empty, so the fields and
    // handlers have to be set up before this point.
    options.content.setOwned(panel.release());
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    auto* window = options.launchAsync();
    if (window != nullptr) {
        window->setTitleBarHeight(30);
        window->centreAroundComponent(this, 340, 240);
        window->toFront(true); // above the main window
        // The window would keep the keyboard itself: it goes to its content,
        // whose first control in focus order takes it, now and whenever the
        // window is in front again.
        window->setWantsKeyboardFocus(false);
        window->grabKeyboardFocus();
    }
    channelEditor.hold(window);
}

// The model is settled first, because a channel stores a model id and not a name. A refused model
// returns before the channel is touched. After a stored change the channels are read back, and the
// strips and the export gate follow.
void CaptureComponent::applyChannelEdit(tarn::library::Id<tarn::library::ChannelTag> channel,
                                        const juce::String& modelText, tarn::library::ChannelSetup setup)
{
    auto* lib = library();
    if (lib == nullptr)
        return;
    // Case does not matter here: "abc" finds "ABC", so a different spelling of that kind adds no
    // second model.
    const auto inCatalog = [this, &modelText] {
        for (const auto& name : micModelNames())
            if (name.equalsIgnoreCase(modelText))
                return true;
        return false;
    };
    // A model just added goes by the id the library gave it: the catalog
    // read after it may have failed and kept the old list.
    std::optional<tarn::library::Id<tarn::library::MicModelTag>> added;
    if (modelText.isNotEmpty() && !inCatalog()) {
        auto stored = addMicModel(*lib, modelText);
        if (!stored.ok()) {
            libraryFailed(tarn::tr("The model was not added"), stored.refusal());
            return;
        }
        added = stored.value();
        loadMicModels();
        refreshModelCombos();
    }
    // Empty when the text is empty or the catalog already has the name. An empty text therefore
    // clears the channel's model, and a known name gets its id from the loop below.
    setup.micModel = added;
    if (modelText.isNotEmpty() && !added)
        for (const auto& model : micModels)
            if (juce::String::fromUTF8(model.name.c_str()).equalsIgnoreCase(modelText)) {
                setup.micModel = model.id;
                break;
            }

    // One literal serves twice: the library gets it untranslated, and the user sees it through tr.
    const char* notChanged = "The channel was not changed";
    if (auto updated = lib->updateChannel(notChanged, channel, std::nullopt, setup); !updated.ok()) {
        libraryFailed(tarn::tr(notChanged), updated.refusal());
        return;
    }
    // The list read back replaces the old one if it has the same length, so positions held
    // elsewhere stay in range. After a failed read the old list stays.
    if (hasTakeInView()) {
        const char* notRead = "The take's channels could not be read";
        auto read = lib->channels(notRead, takes[static_cast<std::size_t>(selectedTake)].id);
        if (!read.ok())
            libraryFailed(tarn::tr(notRead), read.refusal());
        else if (read.value().size() == takeChannels.size())
            takeChannels = std::move(read).value();
    }
    // Reached even when the reading back failed, since the change itself is already stored.
    relabelStrips();
    refreshExportGate();
}
