// The take in view and its mixes: loading a take into the mixer, the mix in
// view, saving, the mix menu and its actions.

#include "app/CaptureComponent.h"

#include "audio/IrHelpers.h"
#include "export/ReportRows.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

#include <algorithm>

namespace {

// Brings a take and its mixes from the library into the mixer and stores changes made there.
// loadTake reads channels, audio and mixes, has the strips rebuilt and applies the mix to show;
// saveMix writes the state of the controls back, and the menu actions make, rename, delete or
// switch mixes. selectedTake is a row in the take list while mixerTake is the id of the take whose
// strips are loaded, and the two can differ when the list is read again. mixEdited marks edits not
// yet stored, so actions that would overwrite the controls save first and stop if that save is
// refused.
constexpr const char* defaultMixName = "Main";

juce::String utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
}

std::string pattern()
{
    return tarn::tr("{name} (mine)").toStdString();
}

} // namespace

// --- the take in view ---

bool CaptureComponent::hasTakeInView() const
{
    // Guards the lookups of takes by selectedTake: the index can be negative or lie past the end
    // of a list that has become shorter.
    return selectedTake >= 0 && selectedTake < static_cast<int>(takes.size());
}

// True when the selected row is also the take whose strips are loaded. An empty mixerTake equals
// no id, so it gives false.
bool CaptureComponent::mixerTakeInView() const
{
    return hasTakeInView() && mixerTake == takes[static_cast<std::size_t>(selectedTake)].id;
}

// Asks whether the loaded take still exists anywhere in the list, selected or not. saveMix relies
// on this looser test so that edits can be stored when the selection has already moved on.
bool CaptureComponent::mixerTakeListed() const
{
    const auto held = [this](const tarn::library::Take& take) { return take.id == mixerTake; };
    return mixerTake && std::any_of(takes.begin(), takes.end(), held);
}

bool CaptureComponent::isIrMix() const
{
    return hasTakeInView() && takes[static_cast<std::size_t>(selectedTake)].source == "file_import";
}

void CaptureComponent::selectTake(tarn::library::Id<tarn::library::TakeTag> take)
{
    for (std::size_t i = 0; i < takes.size(); ++i) {
        if (takes[i].id == take) {
            // Load first, then refresh the list: loadTake may keep the old take in view, and
            // refreshTakes marks whatever selectedTake says afterwards.
            loadTake(static_cast<int>(i));
            refreshTakes();
            return;
        }
    }
}

// Stores the edits of the take being left, reads the new one and fills the mixer from it. It also
// serves to reload the take already in view, in which case the step of leaving is skipped.
void CaptureComponent::loadTake(int index)
{
    auto* lib = library();
    if (lib == nullptr || index < 0 || index >= static_cast<int>(takes.size()))
        return;
    const auto take = takes[static_cast<std::size_t>(index)];
    // An empty mixerTake also counts as different, but then saveMix has no listed take to write to
    // and returns without a refusal, so a first load passes through.
    if (mixerTake != take.id) {
        // The edits of the take being left are stored first (also when the
        // list was read again for a new take); a refused save keeps that take
        // in view while it still is, as it keeps the mix in view.
        if (mixEdited && saveMix(true) && mixerTakeInView()) {
            // Puts the box back on the take that stays in view. Ids are the row plus one because a
            // ComboBox uses id 0 for no selection.
            reviewTab.takeBox.setSelectedId(selectedTake + 1, juce::dontSendNotification);
            return;
        }
        // Reached when the edits are stored, when there were none, or when the save was refused
        // but the old take is no longer the one in view; in that last case the edits are given up.
        mixEdited = false;
        // An open channel editor belongs to the take being left: its Save
        // would find no setup of that channel here.
        channelEditor.close();
    }
    selectedTake = index;
    // A failed read leaves the mixer empty and not filled with the previous take, whose strips
    // would no longer match the selected row.
    const auto failed = [this](const tarn::library::detail::Refusal& refusal) {
        libraryFailed(tarn::tr("The take could not be opened"), refusal);
        clearTake();
    };
    auto channels = lib->channels("The take's channels could not be read", take.id);
    if (!channels.ok())
        return failed(channels.refusal());
    auto audio = lib->loadTakeAudio("The take's audio could not be loaded", take.id, tarn::library::AudioRole::ir);
    if (!audio.ok())
        return failed(audio.refusal());
    auto mixes = lib->listMixes("The mixes could not be read", take.id);
    if (!mixes.ok())
        return failed(mixes.refusal());

    // The members are replaced only from here on, after all three reads have succeeded, so
    // channels of one take are never combined with audio of another.
    takeChannels = std::move(channels).value();
    // Set before setTakeMixes, which files the shown mix under this id.
    mixerTake = take.id;
    auto taken = std::move(audio).value();
    channelIrs.clear();
    for (auto& channel : taken.channels)
        channelIrs.push_back(std::move(channel.samples));
    if (!channelIrs.empty())
        mixRate = taken.sampleRate;
    tq::padToLongest(channelIrs);

    // The speaker size has to be known before labelChannels uses it for the captions, and the
    // labels before rebuildMixer puts them on the strips. Without a known size 12 inches is
    // assumed.
    const auto rig = takeRig(take);
    speakerInches = rig && rig->speakerSize ? *rig->speakerSize : 12.0;
    labelChannels();
    rebuildMixer();

    // The mix last shown for this take is asked for again; without a remembered one, setTakeMixes
    // chooses with the default name alone.
    const auto remembered = rememberedMixes.find(take.id.value);
    setTakeMixes(mixes.value(), remembered != rememberedMixes.end()
                                    ? std::optional(remembered->second)
                                    : std::nullopt);
    if (const auto* shown = takeMixes.shownMix())
        applyMixState(shown->state);
    else
        applyMixState(std::nullopt);

    reviewTab.statusLabel.setText({}, juce::dontSendNotification);
    refreshIrImport();
    refreshExportChoices();
}

// The channels and IRs are emptied first, so labelChannels and rebuildMixer come out with no
// labels and no strips. With mixerTake reset, saveMix has nothing to write to until another take
// is loaded. selectedTake is left as it is.
void CaptureComponent::clearTake()
{
    channelEditor.close();
    takeChannels.clear();
    channelIrs.clear();
    labelChannels();
    rebuildMixer();
    reviewTab.spectrum.setIr({}, mixRate);
    takeMixes = {};
    mixEdited = false;
    mixerTake.reset();
    refreshMixButton();
    refreshIrImport();
}

void CaptureComponent::refreshTakes()
{
    auto& box = reviewTab.takeBox;
    // The list is refilled without notification, so emptying it and selecting the row again does
    // not pass for a choice by the user.
    box.clear(juce::dontSendNotification);
    for (std::size_t i = 0; i < takes.size(); ++i)
        box.addItem(tarn::takeTitle(takes[i]) + "   "
                        + juce::Time(takes[i].capturedAt).formatted("%Y-%m-%d %H:%M"),
                    static_cast<int>(i) + 1);
    if (hasTakeInView())
        box.setSelectedId(selectedTake + 1, juce::dontSendNotification);
    refreshIrImport();
    refreshSession(false);
}

void CaptureComponent::renameTake()
{
    if (!hasTakeInView() || library() == nullptr)
        return;
    // A copy goes into the callback, so the answer applies to the take the prompt was opened for
    // even if the selection or the list changes meanwhile.
    const auto take = takes[static_cast<std::size_t>(selectedTake)];
    showPrompt(dialogSlot, tarn::tr("Take name"), utf8(take.name.value_or("")),
               [this, take](const juce::String& text) { renameTakeTo(take, text); });
}

void CaptureComponent::refreshIrImport()
{
    const auto tip = isIrMix()         ? "Add IR files to this IR mix (eight at most)."
                     : !hasTakeInView() ? "+ IRs makes a new IR mix from the files."
                                        : "A captured take keeps what it recorded: + IRs makes a new IR mix from the files.";
    reviewTab.addIrsButton.setTooltip(tarn::tr(tip));
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &reviewTab.renameButton, &reviewTab.cloneButton, &reviewTab.deleteTakeButton })
        c->setEnabled(hasTakeInView());
    refreshPageGates();
}

// Moves away from a page that can no longer be reached. Capture falls back to the session page;
// Mix and Export go to capture if that is open and otherwise to the session page.
void CaptureComponent::leaveUnreachablePage()
{
    const auto reach = reachablePages();
    const int page = pageInView();
    if (page == capturePage && !reach.capture)
        showPage(sessionPage);
    else if ((page == mixPage || page == exportPage) && !reach.mixAndExport)
        showPage(reach.capture ? capturePage : sessionPage);
}

// --- the mixes of the take ---

void CaptureComponent::setTakeMixes(const std::vector<tarn::library::Mix>& mixes,
                                    std::optional<tarn::library::Id<tarn::library::MixTag>> wanted)
{
    takeMixes.mixes = tarn::mixes::fromLibrary(mixes);
    // The entries are taken from the mixes assigned just above, so the index refers to the new
    // list.
    takeMixes.shown = indexToShow(takeMixes.entries(), wanted, defaultMixName);
    rememberShownMix();
    refreshMixButton();
}

// Keeps the choice per take so that loadTake can return to it. With no take loaded or no mix
// shown, an earlier note stays untouched.
void CaptureComponent::rememberShownMix()
{
    const auto* shown = takeMixes.shownMix();
    if (!mixerTake || shown == nullptr)
        return;
    rememberedMixes[mixerTake->value] = shown->id;
}

// An index outside the list, as when the take has no mix yet, reads "Main" instead of failing.
juce::String CaptureComponent::mixTitle(int index) const
{
    if (index < 0 || index >= static_cast<int>(takeMixes.mixes.size()))
        return tarn::tr("Main");
    const auto& mix = takeMixes.mixes[static_cast<std::size_t>(index)];
    if (mix.fromPack)
        return korvex::core::fill(tarn::tr("{name} (the author's, locked)"), { { "name", utf8(mix.name) } });
    return utf8(mix.name);
}

juce::String CaptureComponent::shownMixName() const
{
    if (const auto* shown = takeMixes.shownMix())
        return utf8(shown->name);
    if (fromPack)
        return utf8(tarn::composeUniqueName({}, defaultMixName, pattern()));
    return tarn::tr("Main");
}

// leaveOut is the entry to ignore in the check: renameMix passes the mix's own index so that it
// does not clash with itself, and makeMix passes -1 because a new mix has none.
juce::String CaptureComponent::mixNameProblem(const juce::String& name, int leaveOut) const
{
    return tarn::mixes::mixNameProblem(takeMixes.entries(), name.toStdString(), leaveOut);
}

void CaptureComponent::refreshMixButton()
{
    reviewTab.mixButton.setButtonText(mixTitle(takeMixes.shown) + juce::String::fromUTF8("  \xe2\x96\xbe"));
    reviewTab.mixButton.setEnabled(hasTakeInView() && !takeChannels.empty());
    // The Export page's preview names the mix file after the mix in view.
    refreshNamesPreview();
}

// Returns a refusal when the library declined the save, and nothing both when it was stored and
// when there was nothing to do. So "if (saveMix(true))" in the callers means that the save failed.
std::optional<tarn::library::detail::Refusal> CaptureComponent::saveMix(bool allowFork)
{
    auto* lib = library();
    const auto stripCount = reviewTab.strips.size();
    // The strips must match the channels one to one, otherwise copyStrips would cut the list short
    // and settings would go missing from the stored mix.
    if (applyingMix || lib == nullptr || !mixerTakeListed() || stripCount == 0 || stripCount != takeChannels.size())
        return std::nullopt;
    const auto current = copyMixState();
    const auto* shown = takeMixes.shownMix();
    // An author's mix that still equals what was applied is not forked: a fader pulled from 0 to
    // -3 dB and back to 0 should leave no copy behind.
    if (shown != nullptr && shown->fromPack && !mixChanged(appliedState, current))
        allowFork = false;
    const auto target =
        chooseSaveTarget(takeMixes.entries(), takeMixes.shown, allowFork, defaultMixName, pattern(), fromPack);
    if (!target) {
        // Nothing is written, but what is heard still has to follow the controls.
        reloadIfPlaying();
        return std::nullopt;
    }
    const char* notSaved = "The mix was not saved";
    // The mix belongs to the take loaded in the mixer, not to the selected row, which may already
    // be another one.
    const auto takeId = *mixerTake;
    auto stored = lib->saveMix(notSaved, takeId, target->name, current.master, current.strips);
    // After a refusal the edits still count as unsaved, so the next save or change of take tries
    // again.
    mixEdited = !stored.ok();
    std::optional<tarn::library::detail::Refusal> refusal;
    if (!stored.ok()) {
        libraryFailed(tarn::tr(notSaved), stored.refusal());
        refusal = std::move(stored).refusal();
    } else {
        // Worked out before takeMixes.saved changes the list that shown points into. A different
        // id means the save made or reached another mix than the one in view.
        const bool isNew = shown == nullptr || stored.value() != shown->id;
        takeMixes.saved(stored.value(), target->name, current);
        if (isNew) {
            rememberShownMix();
            refreshMixButton();
            refreshExportGate();
        }
        if (target->fromAuthor)
            showStatus(korvex::core::fill(tarn::tr("The author's mix stays as it is: your change is saved as \"{name}\"."),
                                          { { "name", utf8(target->name) } }));
    }
    // Runs after a refusal too, so the sound matches the controls whether or not the mix could be
    // stored.
    reloadIfPlaying();
    return refusal;
}

// An empty text means there was nothing to save or the save went through; otherwise it is the
// message for the user.
juce::String CaptureComponent::saveUnsavedMix()
{
    if (!mixEdited)
        return {};
    const auto refusal = saveMix(true);
    return refusal ? tarn::library::failureText(tarn::tr("The mix was not saved"), *refusal) : juce::String();
}

// --- the mix menu ---

juce::PopupMenu CaptureComponent::mixMenu() const
{
    // Ids 1 to 4 are the actions and mixes start at 100, so the third mix is 102. Id 0 can't be
    // used for an item, since the menu reports it when it is closed without a choice.
    juce::PopupMenu menu;
    const auto items = takeMixes.entries();
    for (std::size_t i = 0; i < items.size(); ++i)
        menu.addItem(100 + static_cast<int>(i), mixTitle(static_cast<int>(i)), true,
                     static_cast<int>(i) == takeMixes.shown);
    if (!items.empty())
        menu.addSeparator();
    const auto* shown = takeMixes.shownMix();
    // Renaming and deleting are offered for the user's own mixes; those from a pack and an empty
    // list leave both items greyed out.
    const bool own = shown != nullptr && !shown->fromPack;
    menu.addItem(1, tarn::tr("New mix..."));
    menu.addItem(4, tarn::tr("Clone mix..."));
    menu.addItem(2, tarn::tr("Rename the mix..."), own);
    menu.addItem(3, tarn::tr("Delete the mix..."), own);
    return menu;
}

void CaptureComponent::showMixMenu(juce::Component& at)
{
    if (!hasTakeInView() || library() == nullptr)
        return;
    // The menu answers later, when the hub may already have been destroyed; the SafePointer is
    // then null and the answer is dropped.
    juce::Component::SafePointer<CaptureComponent> hub(this);
    mixMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&at), [hub](int item) {
        if (hub != nullptr)
            hub->mixMenuAnswered(item);
    });
}

void CaptureComponent::mixMenuAnswered(int item)
{
    switch (item) {
    case 0:
        return;
    case 1:
        makeMix(tarn::tr("New mix name"), tarn::tr("My mix"), true);
        return;
    case 4:
        makeMix(tarn::tr("Clone the mix"), shownMixName() + " 2", false);
        return;
    case 2:
        renameMix();
        return;
    case 3:
        deleteMix();
        return;
    default:
        break;
    }
    const int index = item - 100;
    // Choosing the mix already shown does nothing, so it does not reset the controls to the stored
    // state.
    if (!hasTakeInView() || index < 0 || index >= static_cast<int>(takeMixes.mixes.size())
        || index == takeMixes.shown)
        return;
    if (mixEdited && saveMix(true))
        return; // the edits are kept in view until they are stored
    takeMixes.shown = index;
    rememberShownMix();
    refreshMixButton();
    applyMixState(takeMixes.mixes[static_cast<std::size_t>(index)].state);
}

// Flat starts the new mix from neutral values; otherwise it is a clone and takes over what the
// controls show.
void CaptureComponent::makeMix(const juce::String& title, const juce::String& initial, bool flat)
{
    if (!hasTakeInView() || library() == nullptr)
        return;
    const auto takeId = takes[static_cast<std::size_t>(selectedTake)].id;
    showPrompt(dialogSlot, title, initial, [this, takeId, flat](const juce::String& text) {
        auto* lib = library();
        // The name was typed for one particular take. If another is in view by now, the new mix
        // would be stored from the wrong strips, so the answer is dropped.
        if (lib == nullptr || !hasTakeInView() || takes[static_cast<std::size_t>(selectedTake)].id != takeId)
            return;
        const auto notMade = tarn::tr("The mix was not made");
        const auto nameRefused = [this, &text, &notMade] {
            const auto problem = mixNameProblem(text, -1);
            if (problem.isNotEmpty())
                showStatus(notMade + ": " + problem + ".");
            return problem.isNotEmpty();
        };
        if (nameRefused())
            return;
        const auto name = std::string(tarn::mixes::trimName(text.toStdString()));
        if (flat) {
            if (mixEdited) {
                // A refused save keeps the edits in view until they are
                // stored; it reports its own refusal.
                if (saveMix(true))
                    return;
                // That save may have made a mix of the user's own from the
                // author's, under a name the new one must not replace.
                if (nameRefused())
                    return;
            }
            // Comes after the save because it overwrites the controls, where the unsaved edits are
            // held.
            applyMixState(std::nullopt);
        }
        // Read from the controls, so a clone also contains edits that were not stored yet.
        const auto state = copyMixState();
        auto stored = lib->saveMix("The mix was not saved", takeId, name, state.master, state.strips);
        if (!stored.ok()) {
            libraryFailed(notMade, stored.refusal());
            return;
        }
        takeMixes.saved(stored.value(), name, state);
        mixEdited = false;
        rememberShownMix();
        refreshMixButton();
    });
}

void CaptureComponent::renameMix()
{
    const auto* shown = takeMixes.shownMix();
    if (!hasTakeInView() || library() == nullptr || shown == nullptr || shown->fromPack)
        return;
    const auto mixId = shown->id;
    const auto oldName = shown->name;
    showPrompt(dialogSlot, tarn::tr("Rename the mix"), utf8(oldName), [this, mixId, oldName](const juce::String& text) {
        auto* lib = library();
        if (lib == nullptr || !hasTakeInView())
            return;
        // The mix is looked up again by id, since its place in the list may have changed while the
        // prompt was open. If it is gone, or the trimmed name is the old one, nothing happens.
        int index = -1;
        for (std::size_t i = 0; i < takeMixes.mixes.size(); ++i)
            if (takeMixes.mixes[i].id == mixId)
                index = static_cast<int>(i);
        const auto name = std::string(tarn::mixes::trimName(text.toStdString()));
        if (index < 0 || name == oldName)
            return;
        const auto notRenamed = tarn::tr("The mix was not renamed");
        if (const auto problem = mixNameProblem(text, index); problem.isNotEmpty()) {
            showStatus(notRenamed + ": " + problem + ".");
            return;
        }
        if (const auto renamed = lib->renameMix("The mix was not renamed", mixId, name); !renamed.ok()) {
            libraryFailed(notRenamed, renamed.refusal());
            return;
        }
        // The name is changed in the list held here instead of reading the mixes again, so the
        // controls and the mix in view stay as they are.
        for (auto& mix : takeMixes.mixes)
            if (mix.id == mixId)
                mix.name = name;
        refreshMixButton();
        refreshExportGate();
    });
}

void CaptureComponent::deleteMix()
{
    const auto* shown = takeMixes.shownMix();
    if (!hasTakeInView() || library() == nullptr || shown == nullptr || shown->fromPack)
        return;
    // The id is kept for the callback and not the pointer, which leads into a list that can change
    // before the answer arrives.
    const auto mixId = shown->id;
    const auto message =
        korvex::core::fill(tarn::tr("Delete the mix \"{name}\"? The take and its other mixes stay."),
                           { { "name", utf8(shown->name) } });
    showBox(mixQuestion,
            makeBox(juce::MessageBoxIconType::QuestionIcon, tarn::tr("Delete the mix"), message,
                    { tarn::tr("Delete"), tarn::tr("Cancel") }),
            [this, mixId](int answer) {
                auto* lib = library();
                if (answer != 1 || lib == nullptr || !hasTakeInView())
                    return;
                const auto notDeleted = tarn::tr("The mix was not deleted");
                if (const auto removed = lib->removeMix("The mix was not deleted", mixId); !removed.ok()) {
                    libraryFailed(notDeleted, removed.refusal());
                    return;
                }
                // Forget the deleted mix first; rememberShownMix below then notes the one that
                // takes its place, and if none is left the take has no remembered mix.
                rememberedMixes.erase(takes[static_cast<std::size_t>(selectedTake)].id.value);
                // The edits belonged to the deleted mix. Left marked, they could trigger a save
                // when the user next changes the mix or take.
                mixEdited = false;
                const auto next = takeMixes.remove(mixId, defaultMixName);
                rememberShownMix();
                refreshMixButton();
                applyMixState(next);
            });
}
