// What the Export page needs of the hub: the verdicts of the session's takes,
// the page's status line, list of held-back takes and action rows, the export
// code, the names preview and the report rows.

#include "app/CaptureComponent.h"

#include "app/widgets/Palette.h"
#include "export/Fold.h"
#include "export/Names.h"
#include "export/TakePlan.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

using tarn::library::Id;
using tarn::library::Rig;
using tarn::library::Take;
using tarn::library::TakeTag;
namespace plan = tarn::exportplan;

namespace {

// Whether the key is there at all matters as well as its value: see exportCode.
const char* const kCodeKey = "exportCode";

// The take in view, or null when none is or its index is out of range.
const Take* takeInView(const CaptureComponent& hub)
{
    if (hub.selectedTake < 0 || static_cast<std::size_t>(hub.selectedTake) >= hub.takes.size())
        return nullptr;
    return &hub.takes[static_cast<std::size_t>(hub.selectedTake)];
}

// The rig the cabinet form states, while a session is open.
std::optional<Rig> formRig(const CaptureComponent& hub)
{
    if (hub.library() == nullptr || !hub.session)
        return std::nullopt;
    return hub.sessionTab.form.rig();
}

// The files the preview lists, whatever the page's ticks: 2048 samples at
// 48 kHz, per mic and the blend.
plan::Selection previewSelection()
{
    plan::Selection s;
    s.samples2048 = true;
    s.khz48 = true;
    s.perMic = true;
    s.blend = true;
    return s;
}

// What follows the last slash: "a/b.wav" gives "b.wav", and a path without a slash comes back
// whole.
std::string fileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text is decoded as UTF-8 by its byte count, so names with letters beyond ASCII stay whole.
juce::String utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

} // namespace

bool CaptureComponent::usesInches() const
{
    // Goes by the text the unit box shows: anything other than "in" counts as not inches.
    return distanceUnitBox.getText() == "in";
}

// Collects what the library knows of the take and leaves the judgement to plan::verdictOf. It
// reads the channels, and the rig if there is one, on each call, so callers that need the form's
// rig for several takes read that once and pass it in.
tarn::exportplan::Verdict CaptureComponent::verdictOfTake(const Take& take, const std::optional<Rig>& sessionRig)
{
    plan::TakeFacts facts;
    facts.notCapture = take.source != "capture";
    if (auto* lib = library(); lib == nullptr) {
        facts.unreadable = true;
    } else {
        if (auto channels = lib->channels("The take's channels could not be read", take.id))
            facts.channels = std::move(channels).value();
        else
            facts.unreadable = true;
        // A take without a rig is not unreadable: the rig just stays empty in the facts. A rig
        // that is named but cannot be read does mark the take.
        if (take.rig) {
            if (auto rig = lib->rig("The rig could not be read", *take.rig))
                facts.rig = std::move(rig).value();
            else
                facts.unreadable = true;
        }
    }
    return plan::verdictOf(facts, sessionRig);
}

// One verdict per take, in the order of takes, so an index into one list serves for the other.
// Without a library or a session the list is empty.
std::vector<tarn::exportplan::Verdict> CaptureComponent::sessionVerdicts()
{
    std::vector<plan::Verdict> verdicts;
    if (library() == nullptr || !session)
        return verdicts;
    const auto rig = formRig(*this);
    verdicts.reserve(takes.size());
    for (const auto& take : takes)
        verdicts.push_back(verdictOfTake(take, rig));
    return verdicts;
}

// The reason the take in view is held back, as a row of text. It is empty when no take is selected
// or when the take may be exported.
juce::String CaptureComponent::heldBackInView()
{
    if (selectedTake < 0)
        return {};
    // A selection is set at this point, so null means that its index lies outside the list; the
    // user is asked to open the take again.
    const Take* take = takeInView(*this);
    if (take == nullptr || library() == nullptr)
        return tarn::tr("the take in view could not be identified - open it again");
    const auto verdict = verdictOfTake(*take, formRig(*this));
    return plan::heldBack(verdict) ? tarn::heldBackRow(tarn::takeTitle(*take), verdict) : juce::String();
}

// Returns 0 when the export may run, or else a code from 1 to 4 that refreshExportChoices turns
// into a text. The kinds are 0 for the files, 1 for the bundle and 2 for the pack, in the order of
// the buttons there.
int CaptureComponent::exportBlocker(int kind)
{
    // Kept as a lambda so that the library is read just on the paths that need the verdict. A take
    // that cannot be found counts as held back, in step with heldBackInView, which has a text for
    // that case.
    const auto inViewHeldBack = [this] {
        const Take* take = takeInView(*this);
        return take == nullptr || library() == nullptr || plan::heldBack(verdictOfTake(*take, formRig(*this)));
    };
    switch (kind) {
    case 0:
        if (selectedTake < 0)
            return 1;
        return inViewHeldBack() ? 3 : 0;
    case 1:
        if (!session || takes.empty())
            return 2;
        // A session with takes but none in view can still be bundled. If a take is in view, its
        // verdict decides.
        if (selectedTake < 0)
            return 0;
        return inViewHeldBack() ? 3 : 0;
    case 2:
        // One take that is not a file import is enough for a pack. An empty list falls through to
        // the refusal.
        for (const auto& take : takes)
            if (take.source != "file_import")
                return 0;
        return 4;
    default:
        return 0;
    }
}

// Judges the session's takes anew and rewrites the status line, the list of held-back takes and
// the action rows. Call it after a change to a take's channels, as applyChannelEdit does.
void CaptureComponent::refreshExportGate()
{
    const auto verdicts = sessionVerdicts();
    const auto split = plan::splitReady(verdicts);
    std::vector<ExportGateList::Row> rows;
    // These are indexes into the verdicts, and they fit takes as well because both lists run in
    // the same order.
    for (const auto index : split.held) {
        const auto& take = takes[index];
        rows.push_back({ tarn::heldBackRow(tarn::takeTitle(take), verdicts[index]), verdicts[index].confirmable,
                         take.id });
    }

    juce::StringArray lines;
    if (!rows.empty())
        lines.add(korvex::core::fill(tarn::tr("Held back from export ({n}): each take below says why."),
                                     { { "n", juce::String(static_cast<int>(rows.size())) } }));
    // Missing form fields concern takes yet to be shot, so they get a line of their own apart from
    // the held-back takes.
    if (const auto missing = sessionTab.form.missingFields(); !missing.isEmpty())
        lines.add(korvex::core::fill(
            tarn::tr("The cabinet form does not state ({n}): {fields} - new takes are shot with it."),
            { { "n", juce::String(missing.size()) }, { "fields", missing.joinIntoString(", ") } }));
    const auto status = lines.isEmpty() ? tarn::tr("All metadata complete - ready to export.")
                                        : lines.joinIntoString("\n");
    // The line's tooltip and the page's layout follow its text.
    exportTab.statusLabel.setText(status, juce::dontSendNotification);

    // The rows are moved away here, so their count for the status line has to be taken before.
    exportTab.gateList.setRows(std::move(rows));
    exportTab.resized();
    refreshExportChoices();
}

// Shows beside each action either what it makes or why it is blocked, and enables its button to
// match. The rig line and the names preview depend on the same take and are refreshed along with
// it.
void CaptureComponent::refreshExportChoices()
{
    const juce::String defaults[] = {
        tarn::tr("IR files: every mic and the mix, at each rate and length ticked above"),
        tarn::tr("one zip: the same files plus the report of where every mic stood"),
        tarn::tr("a .ferrowpack for a guitarist: the takes and mixes to open in Ferrow"),
    };
    // The default texts, these buttons, the choice labels and the kinds of exportBlocker share one
    // index, so a change of order has to be made in all four.
    juce::Button* const buttons[] = { &exportTab.filesButton, &exportTab.bundleButton, &exportTab.packButton };
    for (int kind = 0; kind < 3; ++kind) {
        const int code = exportBlocker(kind);
        juce::String text = defaults[kind];
        switch (code) {
        case 1: text = tarn::tr("Nothing captured yet."); break;
        case 2: text = tarn::tr("Nothing to bundle - capture some takes first."); break;
        case 3: text = heldBackInView(); break;
        case 4: text = tarn::tr("No captured take in this session to put in a pack."); break;
        default: break;
        }
        auto& label = exportTab.choiceTexts[static_cast<std::size_t>(kind)];
        buttons[kind]->setEnabled(code == 0);
        label.setText(text, juce::dontSendNotification);
        label.setTooltip(text);
        label.setColour(juce::Label::textColourId,
                        code == 0 ? juce::Colour(0xff808080) : tarn::ui::palette::lightOrange);
    }

    juce::String rigText;
    // The pointer stays in scope through the else branches, so the second one can use the take
    // without another null test.
    if (const Take* take = takeInView(*this); take == nullptr) {
        rigText = tarn::tr("No take in view.");
    } else if (const auto rig = takeRig(*take)) {
        const auto words = sessionTab.form.wordsFor(*rig);
        juce::StringArray parts;
        // Empty words are left out, so a rig with just a cabinet and a room reads as "A / B"
        // without stray slashes.
        for (const auto* word : { &words.cabinet, &words.speaker, &words.amp, &words.ampType, &words.room })
            if (!word->empty())
                parts.add(utf8(*word));
        rigText = korvex::core::fill(tarn::tr("This take was shot with: {rig}. The Session rig applies to future captures."),
                                     { { "rig", parts.joinIntoString(" / ") } });
    } else {
        rigText = tarn::tr("This take states no rig of its own. The Session rig applies to future captures.");
    }
    exportTab.rigLine.setText(rigText, juce::dontSendNotification);
    exportTab.rigLine.setTooltip(rigText);

    refreshNamesPreview();
}

// An absent key and an empty stored code are different results: the first lets showExportCode fall
// back to the author's initials, the second does not.
std::optional<std::string> CaptureComponent::exportCode() const
{
    const auto& settings = update.settings;
    if (!settings.containsKey(kCodeKey))
        return std::nullopt;
    return settings.getValue(kCodeKey).toStdString();
}

void CaptureComponent::showExportCode()
{
    const auto stored = exportCode();
    const auto code = plan::codeOf(stored ? *stored : plan::initials(exportTab.authorEditor.getText().toStdString()));
    const auto text = utf8(code);
    // A text already shown is left alone, and false sends no change message, so filling in the
    // code does not pass for typing.
    if (exportTab.codeEditor.getText() != text)
        exportTab.codeEditor.setText(text, false);
}

// The cabinet of the take's own rig comes first. The form's present picks serve when there is no
// take, when it has no rig, or when its rig gives no cabinet word.
std::string CaptureComponent::shownCabName()
{
    if (const Take* take = takeInView(*this))
        if (const auto rig = takeRig(*take))
            if (auto cab = sessionTab.form.wordsFor(*rig).cabinet; !cab.empty())
                return cab;
    return sessionTab.form.wordsFor(toRig(sessionTab.form.lists, sessionTab.form.picks())).cabinet;
}

// Gives an empty string both for a channel without a model and for an id that the loaded models do
// not contain.
std::string CaptureComponent::micModelName(const std::optional<Id<tarn::library::MicModelTag>>& model) const
{
    if (!model)
        return {};
    for (const auto& entry : micModels)
        if (entry.id == *model)
            return entry.name;
    return {};
}

void CaptureComponent::refreshNamesPreview()
{
    const Take* take = takeInView(*this);
    std::optional<Rig> rig;
    std::string modelCab;
    // The condition both sets and tests the rig, which is needed again further down for the
    // speaker size.
    if (take != nullptr && (rig = takeRig(*take)))
        modelCab = sessionTab.form.wordsFor(*rig).cabinet;

    // The editor starts at the cab word the files get from the model, so that
    // the preview, the files and what is stored agree while nobody typed.
    const auto shown = shownCabName();
    const auto defaultCab = utf8(plan::defaultCab(shown));
    auto& cabEditor = exportTab.cabEditor;
    // The default is written when the user is not in the field, a session is open and no word is
    // stored for it. A stored word or one being typed is thus not overwritten.
    if (!cabEditor.hasKeyboardFocus(true) && session && !session->exportCab && cabEditor.getText() != defaultCab)
        cabEditor.setText(defaultCab, false);

    auto& preview = exportTab.namesPreview;
    std::vector<tarn::library::TakeChannel> channels;
    if (take != nullptr)
        if (auto* lib = library())
            if (auto read = lib->channels("The take's channels could not be read", take->id))
                channels = std::move(read).value();
    // Empty when there is no take or library, when the read failed, or when the take has no
    // channels. The old names are then cleared so that they do not stand for another take.
    if (channels.empty()) {
        preview.setText({}, juce::dontSendNotification);
        preview.setTooltip({});
        exportTab.resized();
        return;
    }

    // The take export's own speaker size, so that the zone words agree.
    const double inches = rig && rig->speakerSize ? *rig->speakerSize : speakerInches;
    plan::NameParts parts;
    parts.author = exportTab.authorEditor.getText().toStdString();
    parts.cabModel = modelCab;
    parts.names = plan::channelTokens(channels, [this](const auto& model) { return micModelName(model); }, inches,
                                      usesInches(), take->number);
    parts.exportCode = exportCode();
    // Built from the same two inputs as in saveExportCab, so the preview shows the word that would
    // be stored.
    parts.cabName = plan::cabName(cabEditor.getText().toStdString(), shown);
    const auto items = plan::takeItems(previewSelection(), parts, channels.size(),
                                         shownMixName().toStdString());

    juce::StringArray lines;
    int perMic = 0;
    // Items with a channel of 0 or above belong to a mic. The first two are listed and the rest
    // are counted but skipped; items with a negative channel are listed whatever the count.
    for (const auto& item : items) {
        if (item.channel >= 0 && ++perMic > 2)
            continue;
        lines.add(utf8(fileNameOf(item.path)));
    }
    // Stands in for the skipped mics. When the mic files come first, five mics and a blend read as
    // mic, mic, an ellipsis, then the blend.
    if (perMic >= 3)
        lines.insert(2, juce::String::fromUTF8("\xe2\x80\xa6"));
    const auto text = tarn::tr("Files will be named:") + "\n" + lines.joinIntoString("\n");
    preview.setText(text, juce::dontSendNotification);
    preview.setTooltip(text);
    exportTab.resized();
}

// Writes to the library when the word differs from the stored one. The preview is refreshed in any
// case, even without a library or a session.
void CaptureComponent::saveExportCab()
{
    auto* lib = library();
    if (lib != nullptr && session) {
        const auto word = plan::cabName(exportTab.cabEditor.getText().toStdString(), shownCabName());
        // No stored word and an empty one count as equal, so leaving an empty field causes no
        // write.
        if (word != session->exportCab.value_or(std::string())) {
            const char* notSaved = "The cab's name for the files was not saved";
            // The session in memory follows after the library has accepted the word. An empty word
            // becomes no word, which lets refreshNamesPreview fill in the default again. After a
            // refusal the earlier word stays.
            if (auto saved = lib->setExportCab(notSaved, session->id, word); saved.ok())
                session->exportCab = word.empty() ? std::nullopt : std::optional<std::string>(word);
            else
                libraryFailed(tarn::tr(notSaved), saved.refusal());
        }
    }
    refreshNamesPreview();
}

// Builds a report row for each position that lies within the list and skips the others. A failed
// read is reported and does not drop the row: the take appears with what could be read. Without a
// library the result is empty.
std::vector<tarn::report::TakeRow> CaptureComponent::reportRows(const std::vector<std::size_t>& takePositions,
                                                                juce::StringArray* unread)
{
    std::vector<tarn::report::TakeRow> rows;
    juce::String title;
    // Takes the title by reference, so it names the take the loop is at. A take whose channels and
    // rig both fail is listed once, and a caller that does not want the titles passes null.
    const auto failed = [this, unread, &title](const juce::String& what, const tarn::library::detail::Refusal& why) {
        libraryFailed(what, why);
        if (unread != nullptr)
            unread->addIfNotAlreadyThere(title);
    };
    auto* lib = library();
    if (lib == nullptr)
        return rows;
    const bool inches = usesInches();
    for (const auto position : takePositions) {
        if (position >= takes.size())
            continue;
        const auto& take = takes[position];
        title = tarn::takeTitle(take);
        std::vector<tarn::library::TakeChannel> channels;
        const char* noChannels = "The take's channels could not be read";
        if (auto read = lib->channels(noChannels, take.id))
            channels = std::move(read).value();
        else
            failed(tarn::tr(noChannels), read.refusal());

        std::optional<Rig> rig;
        std::optional<tarn::SessionMeta> words;
        // The rig is read for captured takes. Another source leaves the rig and its words empty,
        // even if the take names a rig.
        if (take.rig && take.source == "capture") {
            if (auto read = lib->rig("The rig could not be read", *take.rig)) {
                rig = std::move(read).value();
                words = sessionTab.form.wordsFor(*rig);
            } else {
                failed(tarn::tr("The take's rig could not be read"), read.refusal());
            }
        }
        // A missing rig and a rig without a speaker size both give 12.0.
        const double size = rig && rig->speakerSize ? *rig->speakerSize : 12.0;
        // The words can be moved because they are made afresh for each take.
        rows.push_back(tarn::report::takeRow(
            title, take, channels, [this](const auto& model) { return micModelName(model); }, size,
            inches, std::move(words)));
    }
    return rows;
}
