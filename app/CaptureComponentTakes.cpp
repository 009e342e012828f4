// Takes, rigs and the catalog models through the hub: the rig form's lists,
// its model commands, the rigs of the session and of a take, and the Mix
// page's take commands; the answers of the session prompts.

#include "app/CaptureComponent.h"

#include "app/logic/CloneName.h"
#include "export/ReportRows.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

#include <algorithm>

namespace {

using namespace tarn::library;

// Runs f with the tag of the rig form's catalog kind: 0 speaker, 1 cabinet,
// 2 amp; false for any other kind.
template <class F>
bool withGear(int kind, F&& f)
{
    // The tag's type, not its value, selects the catalog inside f, so one generic lambda serves
    // the three kinds. True means that f ran, not that the library call in it succeeded.
    switch (kind) {
    case CabForm::speaker: f(SpeakerModelTag {}); return true;
    case CabForm::cabinet: f(CabModelTag {}); return true;
    case CabForm::amp: f(AmpModelTag {}); return true;
    default: return false;
    }
}

// "The speaker was not added", from the catalog's word for one entry.
template <class Tag>
std::string notAdded()
{
    // The cast to unsigned char is required: toupper is undefined for a negative char.
    std::string subject(CatalogKind<Tag>::subject);
    subject[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(subject[0])));
    return subject + " was not added";
}

// A rename or a removal in the kind's catalog, then the lists read again and
// what they decide refreshed, whatever it gave; a refusal is told last.
template <class Change>
void changeCatalog(CaptureComponent& hub, int kind, const char* what, Change change)
{
    auto* lib = hub.library();
    if (lib == nullptr)
        return;
    // Holds back the status messages of the reads below, so that the refusal of the change and
    // those of the reload do not overwrite each other.
    CaptureComponent::StatusHold hold(hub);
    std::optional<detail::Refusal> refused;
    if (!withGear(kind, [&](auto tag) {
            // The refusal is only put aside here. The lists are still read again, so the form
            // shows what the catalog really holds even after a failed change.
            if (auto result = change(*lib, tag, what); !result.ok())
                refused = std::move(result).refusal();
        }))
        return;
    hub.loadCatalog();
    hub.sessionTab.form.validate();
    hub.refreshExportGate();
    hub.refreshReadiness();
    if (refused)
        hub.libraryFailed(tarn::tr(what), *refused);
}

} // namespace

Result<Id<MicModelTag>> addMicModel(Library& library, const juce::String& name)
{
    return library.addModel<MicModelTag>(notAdded<MicModelTag>(), name.toStdString());
}

Result<std::optional<SessionRig>> readSessionRig(Library& library, Id<SessionTag> session)
{
    return library.currentRig("The session's rig could not be read", session);
}

void CaptureComponent::loadCatalog()
{
    auto* lib = library();
    if (lib == nullptr)
        return;
    // Only the first refusal is kept, so the user gets one message even if all ten reads fail. The
    // reads are independent: one that fails does not stop the next.
    std::optional<detail::Refusal> first;
    // Each list stays empty when its read is refused.
    const auto read = [&first](auto result, auto& list) {
        if (result.ok())
            list = std::move(result).value();
        else if (!first)
            first = result.refusal();
    };
    const char* listNotRead = "The list could not be read";
    CabForm::Lists lists;
    read(lib->lookup(listNotRead, CodeTable::instrument), lists.instruments);
    read(lib->lookup(listNotRead, CodeTable::enclosure), lists.enclosures);
    read(lib->lookup(listNotRead, CodeTable::cabBack), lists.backs);
    read(lib->lookup(listNotRead, CodeTable::ampType), lists.ampTypes);
    read(lib->lookup(listNotRead, CodeTable::roomKind), lists.rooms);
    read(lib->speakerSizes("The speaker sizes could not be read"), lists.speakerSizes);
    read(lib->models<CabModelTag>(listNotRead), lists.cabModels);
    read(lib->models<SpeakerModelTag>(listNotRead), lists.speakerModels);
    read(lib->models<AmpModelTag>(listNotRead), lists.ampModels);
    read(lib->cabSetups("The cabinets' stock setups could not be read"), lists.cabSetups);
    // The form receives all lists in one go, after the last read, and never sees a half-filled
    // set.
    sessionTab.form.setLists(std::move(lists));
    loadMicModels();
    if (first)
        libraryFailed(tarn::tr("The cabinet's lists could not be read"), *first);
}

// Adds the model, reads the lists again and then picks the new entry in the form. That order
// matters, because before the reload the form's lists do not contain the new id.
void CaptureComponent::addCatalogModel(int kind, const juce::String& name)
{
    auto* lib = library();
    if (lib == nullptr)
        return;
    StatusHold hold(*this);
    // A plain number, because Id<Tag> is a different type for each kind and the value has to
    // outlive the generic lambda.
    std::optional<std::int64_t> added;
    std::optional<detail::Refusal> refused;
    const bool known = withGear(kind, [&](auto tag) {
        using Tag = decltype(tag);
        auto result = lib->addModel<Tag>(notAdded<Tag>(), name.toStdString());
        if (result.ok())
            added = result.value().value;
        else
            refused = std::move(result).refusal();
    });
    if (!known)
        return;
    loadCatalog();
    if (added) {
        // Picked before saveRig, so the rig that is saved already names the new model.
        sessionTab.form.pick(static_cast<CabForm::Gear>(kind), *added);
        saveRig();
        sessionTab.form.validate();
        refreshExportGate();
        refreshReadiness();
    } else if (refused) {
        libraryFailed(tarn::tr("The model was not added"), *refused);
    }
}

void CaptureComponent::renameCatalogModel(int kind, std::int64_t id, const juce::String& name)
{
    // The caller has only a number. It becomes a typed id here, once withGear has supplied the tag
    // that says which catalog it belongs to.
    changeCatalog(*this, kind, "The name was not changed", [&](Library& lib, auto tag, const char* what) {
        using Tag = decltype(tag);
        return lib.renameModel<Tag>(what, Id<Tag>(id), name.toStdString());
    });
}

void CaptureComponent::removeCatalogModel(int kind, std::int64_t id)
{
    changeCatalog(*this, kind, "The entry was not removed", [&](Library& lib, auto tag, const char* what) {
        using Tag = decltype(tag);
        return lib.removeModel<Tag>(what, Id<Tag>(id));
    });
}

// Gives nullopt for three different cases: no library or session, a refused read, and a session
// without a rig. A refusal is not reported here, unlike in takeRig.
std::optional<SessionRig> CaptureComponent::sessionRig()
{
    auto* lib = library();
    if (lib == nullptr || !session)
        return std::nullopt;
    auto read = readSessionRig(*lib, session->id);
    return read.ok() ? read.value() : std::nullopt;
}

std::optional<Rig> CaptureComponent::takeRig(const Take& take)
{
    auto* lib = library();
    // Only takes that were captured are looked up; a take from another source gives nullopt even
    // if it carries a rig id.
    if (!take.rig || lib == nullptr || take.source != "capture")
        return std::nullopt;
    auto read = lib->rig("The rig could not be read", *take.rig);
    if (!read.ok()) {
        libraryFailed(tarn::tr("The take's rig could not be read"), read.refusal());
        return std::nullopt;
    }
    return read.value();
}

void CaptureComponent::useSessionRigForTake(Id<TakeTag> take)
{
    auto* lib = library();
    if (lib == nullptr || !session)
        return;
    StatusHold hold(*this);
    const auto current = readSessionRig(*lib, session->id);
    if (!current.ok()) {
        // A session without a rig is no error: the take keeps the rig it had, and only the lists
        // are read again below.
        libraryFailed(tarn::tr("The session's rig could not be read"), current.refusal());
    } else if (current.value()) {
        const char* notChanged = "The take's rig was not changed";
        if (const auto set = lib->setTakeRig(notChanged, take, current.value()->id); !set.ok())
            libraryFailed(tarn::tr(notChanged), set.refusal());
    }
    // The id in view is copied before readTakes replaces the list. The user stays on the same
    // take, and its details are loaded again only if it is the one whose rig was set.
    if (selectedTake >= 0 && selectedTake < static_cast<int>(takes.size())) {
        const auto inView = takes[static_cast<std::size_t>(selectedTake)].id;
        readTakes(inView);
        if (inView == take)
            loadTake(selectedTake);
    } else {
        readTakes(std::nullopt);
    }
    refreshExportGate();
}

// Adapts the microphone places to the rig now in the form and returns, for each place, whether the
// fitting changed it, so the caller can point those out.
std::array<bool, tarn::capture::placeCount> CaptureComponent::rigChanged()
{
    const auto rig = sessionTab.form.rig();
    // Runs before the fitting, so that a first place switched on here is fitted to the speaker as
    // well.
    if (tarn::capture::activePlaceCount(places, tarn::capture::hasOpenBack(rig)) == 0)
        places[0].on = true;
    const auto grille = tarn::capture::fitPlacesToSpeaker(places, tarn::capture::speakerInchesOf(rig));
    // Starts out all false, so places beyond the end of the fitting's result count as unchanged.
    std::array<bool, tarn::capture::placeCount> changed {};
    std::copy(grille.begin(), grille.end(), changed.begin());
    if (std::find(changed.begin(), changed.end(), true) != changed.end()) {
        // The notes on the last take's responses no longer fit the places.
        setupCaptured = false;
        statusText = {};
        clipWarningShown = {};
    }
    refreshCaptureTab();
    return changed;
}

void CaptureComponent::cloneTake()
{
    if (selectedTake < 0 || selectedTake >= static_cast<int>(takes.size()) || library() == nullptr)
        return;
    // A copy, not a reference: takes may be read again while the prompt is open, and the callback
    // needs this take's id whatever the list holds by then.
    const auto take = takes[static_cast<std::size_t>(selectedTake)];
    const auto name = tarn::cloneName(take.name, take.source == "file_import", take.number,
                                      tarn::tr("{name} (copy of {n})").toStdString(),
                                      tarn::tr("Copy of {n}").toStdString(), tarn::tr("IR mix").toStdString());
    showPrompt(dialogSlot, tarn::tr("Clone the take"), juce::String::fromUTF8(name.c_str()),
               [this, take](const juce::String& text) {
                   auto* lib = library();
                   if (lib == nullptr)
                       return;
                   // The selection can change while the prompt is open, so the take in view is
                   // compared by id, after the range check that makes the index usable.
                   const bool inView = selectedTake >= 0 && selectedTake < static_cast<int>(takes.size())
                                       && takes[static_cast<std::size_t>(selectedTake)].id == take.id;
                   // The library gets only an id and clones what it has stored, so edits still on
                   // the page must be saved first or the clone would lack them.
                   if (mixEdited && inView)
                       saveMix(true); // reports its own refusal; the clone goes on
                   const char* notCloned = "The take was not cloned";
                   const auto cloned = lib->cloneTake(notCloned, take.id, text.toStdString());
                   if (!cloned.ok()) {
                       libraryFailed(tarn::tr(notCloned), cloned.refusal());
                       return;
                   }
                   readTakes(cloned.value().id);
                   selectTake(cloned.value().id);
                   refreshExportGate();
               });
}

// Reads the list again with the same take asked for, so a rename does not move the selection. A
// refused rename returns before that and leaves the list as it was.
void CaptureComponent::renameTakeTo(const Take& take, const juce::String& text)
{
    auto* lib = library();
    if (lib == nullptr)
        return;
    const char* notRenamed = "The take was not renamed";
    if (const auto renamed = lib->renameTake(notRenamed, take.id, text.toStdString()); !renamed.ok()) {
        libraryFailed(tarn::tr(notRenamed), renamed.refusal());
        return;
    }
    readTakes(take.id);
    refreshExportGate();
}

// The take is copied before the question, and the answer removes it by id. A changed selection
// therefore cannot lead to another take being deleted.
void CaptureComponent::deleteTake()
{
    if (selectedTake < 0 || selectedTake >= static_cast<int>(takes.size()) || blockedByCapture())
        return;
    const auto take = takes[static_cast<std::size_t>(selectedTake)];
    const auto message = korvex::core::fill(
        tarn::tr("Delete {take} from the session? Its audio and its mixes go with it."),
        { { "take", tarn::takeTitle(take) } });
    confirm(juce::MessageBoxIconType::QuestionIcon, tarn::tr("Delete take"), message, tarn::tr("Delete"),
            [this, take] {
                auto* lib = library();
                if (lib == nullptr)
                    return;
                const char* notDeleted = "The take was not deleted";
                if (const auto removed = lib->removeTake(notDeleted, take.id); !removed.ok()) {
                    libraryFailed(tarn::tr(notDeleted), removed.refusal());
                    return;
                }
                // Set only after the removal succeeded, since only then are there pages in the
                // file to give back.
                reclaimWanted = true;
                readTakes(std::nullopt);
                // The last remaining take comes into view: with three left, that is index 2. With
                // none left the subtraction would give -1, so the view is cleared instead.
                if (takes.empty())
                    clearTake();
                else
                    loadTake(static_cast<int>(takes.size()) - 1);
                refreshExportGate();
                // Comes last, because whether the page can still be reached has to be judged on
                // the list without the deleted take.
                leaveUnreachablePage();
            });
}

// The answer carries the id of the session it was asked for. If another session has been opened
// meanwhile, or none is open, the new name is dropped silently instead of landing on the wrong
// one.
void CaptureComponent::renameSession(Id<SessionTag> asked, const juce::String& text)
{
    if (session && session->id == asked)
        renameSessionTo(text);
}

// The guard is asked when the answer arrives, not when the prompt opens, because a capture may
// have started in between.
void CaptureComponent::cloneSession(const juce::String& text)
{
    if (!blockedByCapture())
        createSession(text, true);
}
