/*
 * Fills the pack dialog from the open session, plans the pack after every edit and runs its build.
 * Opening leads through startRead and readSlice to loaded or reloaded, then through showRows and
 * fillSlice to the first replan. Large sessions are handled in short slices on the message thread,
 * and readRun_ makes slices of an abandoned read do nothing. Saving goes from askWhere through
 * picked to saveTo, which stores the card and hands the work to job_; finished then shows the
 * outcome. source_ holds the session as read together with its ticks, and keepPicks brings the
 * dialog's toggles into it before it is used.
 */
#include "app/panels/PackMaker.h"

#include "app/pages/ExportTab.h"
#include "app/widgets/Palette.h"
#include "export/PackReport.h"
#include "export/Verdict.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Paths.h"
#include "kit/core/Template.h"
#include "kit/core/Text.h"
#include "library/Lookups.h"
#include "library/Refusal.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "scene/TakeScene.h"

#include <fcntl.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace tarn::ui {

namespace {

namespace codes = tarn::exportplan::codes;
using korvex::core::fill;
using tarn::library::failureText;

juce::String utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// For the title and the author, where blanks at the ends carry no meaning.
std::string trimmed(const juce::String& text)
{
    return std::string(korvex::core::trimBlanks(text.toStdString()));
}

// Blankness decides whether there is a value, but the text is returned as typed: "  a " keeps its
// blanks, while "   " gives nothing.
std::optional<std::string> unlessBlank(const juce::String& text)
{
    auto typed = text.toStdString();
    if (korvex::core::trimBlanks(typed).empty())
        return std::nullopt;
    return typed;
}

// The numbers 1 and 3 become "1, 3"; an empty list becomes an empty string.
juce::String joined(const std::vector<std::int32_t>& numbers)
{
    juce::StringArray texts;
    for (const auto n : numbers)
        texts.add(juce::String(n));
    return texts.joinIntoString(", ");
}

tarn::placement::SceneColours sceneColours(const tarn::packreport::Look& look)
{
    // Filled by position: the six slot colours, then violet, lilac and orange. The order has to
    // follow the fields of SceneColours.
    return { look.slotColours[0], look.slotColours[1], look.slotColours[2], look.slotColours[3], look.slotColours[4],
             look.slotColours[5], look.violet, look.lilac, look.orange };
}

// The report page and the placement pictures of the job's contents, then the
// zip. Never throws.
tarn::packexport::Built buildJob(tarn::packexport::Job& job, const tarn::packreport::Look& look,
                                 const juce::File& target, PackMaker::Run& run)
{
    // An exception from the page or the pictures becomes an ordinary "not made" outcome, so it
    // reaches the user through finished() like other failures.
    try {
        job.reportHtml = tarn::packreport::html(job.contents, look);
        job.pictures = tarn::placement::packFigures(job.contents, sceneColours(look));
    } catch (...) {
        tarn::packexport::Built failed;
        failed.kind = tarn::packexport::kinds::notMade;
        failed.text = "the report page could not be made";
        return failed;
    }
    tarn::packexport::Progress progress;
    // The progress value is only displayed and announces no other data, so relaxed ordering is
    // enough. The callback and the cancel pointer both refer to the run, which must outlive the
    // build.
    progress.report = [&run](double value) { run.progress.store(value, std::memory_order_relaxed); };
    progress.cancel = &run.cancel;
    return tarn::packexport::build(job, target, progress);
}

// Replaces the file's content with the bytes; false when that failed.
bool writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. The mode
    // 0600 applies when the file is created; a file already there keeps its mode.
    korvex::platform::Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    // The result of close() counts too, because some write errors are reported only then.
    return fd.isOpen() && korvex::platform::writeAll(fd.get(), bytes.data(), bytes.size()) && fd.close();
}

} // namespace

PackMaker::PackMaker(Host host, Seams seams)
    : host_(std::move(host))
    , seams_(std::move(seams))
{
    // The dialog is a member, so its callbacks may hold a plain `this`. Work that can come back
    // later goes through alive_ instead.
    dialog_.onChanged = [this] { replan(); };
    dialog_.onSave = [this] { askWhere(); };
    dialog_.onCancel = [this] { job_.cancel(); };
    // A replace question left up would otherwise start a build with no
    // window to show it.
    dialog_.onClosed = [this] {
        // Asks the build to stop and does not wait for it. If the outcome arrives with the window
        // closed, finished() remembers that it went unseen.
        job_.cancel();
        // A read left half done is made again when the window opens: a
        // load's from the start, a reload's keeping the ticks.
        dropRead();
        replaceQuestion_.release();
    };
    dialog_.gateList.onUseCurrentRig = [this](TakeId take) {
        // Ignored during a read, whose result will replace the rows anyway. Otherwise the session
        // is read again after the host has changed the rig, so the held-back row goes away only if
        // the new plan no longer reports it.
        if (reading())
            return;
        if (host_.useSessionRig)
            host_.useSessionRig(take);
        reloadKeepingPicks();
    };
}

// The order matters. The alive flag drops first, so pending timers and posted calls do nothing.
// onClosed is cleared before the window is deleted, since taking the dialog out of it would call
// the handler. The job is stopped while the members its callbacks use still exist.
PackMaker::~PackMaker()
{
    *alive_ = false;
    read_.reset();
    dialog_.onClosed = nullptr;
    job_.stop();
    replaceQuestion_.release();
    chooser_.reset();
    // The window does not own the dialog.
    if (auto* window = dialog_.findParentComponentOfClass<juce::DialogWindow>())
        delete window;
}

// --- showing ---

void PackMaker::open(juce::Component* parent)
{
    // One dialog can sit in one window, so a second request brings the existing one forward.
    if (auto* window = dialog_.findParentComponentOfClass<juce::DialogWindow>()) {
        window->toFront(true);
        return;
    }
    auto* store = host_.library ? host_.library() : nullptr;
    const auto session = host_.session ? host_.session() : std::nullopt;
    // For the same library and session the fields keep what was typed and just the takes are read
    // again. The unseen flag is reached, and so cleared, only when no build is running; a build
    // still at work keeps its flag for later.
    if (loadedFrom_ != nullptr && store == loadedFrom_ && session && *session == source_.session) {
        // A build that the closed window asked to stop shows its outcome when
        // it ends, and one that ended meanwhile shows it now: a pack may have
        // been written.
        if (!job_.running() && !std::exchange(unseenOutcome_, false))
            setStatus({}, true);
        reloadKeepingPicks();
    } else {
        load();
    }

    juce::DialogWindow::LaunchOptions options;
    // The window must not delete the dialog, which is a member here and keeps its fields and ticks
    // from one opening to the next.
    options.content.setNonOwned(&dialog_);
    options.dialogTitle = tarn::tr("Make pack");
    options.dialogBackgroundColour = juce::Colour(0xff23252b);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.componentToCentreAround = parent;
    if (auto* window = options.launchAsync())
        window->toFront(true); // above the main window
}

// Starts from nothing: the read, the build, the status and the source all go before the new
// session is looked at. With loadedFrom_ null, saveTo refuses until loaded() has succeeded.
void PackMaker::load()
{
    // Comes before the status is cleared, because ending a read puts the held status text back.
    dropRead();
    dropRun();
    setStatus({}, true);
    unseenOutcome_ = false;
    source_ = {};
    loadedFrom_ = nullptr;

    auto* store = host_.library ? host_.library() : nullptr;
    const auto session = host_.session ? host_.session() : std::nullopt;
    if (store == nullptr || !session) {
        showLoadFailure(tarn::tr("No session is open."));
        return;
    }
    startRead(*store, *session, false);
}

// Reads the same session again and carries the ticks over. It does nothing when the session is
// gone or is a different one; the ticks would not belong to it.
void PackMaker::reloadKeepingPicks()
{
    auto* store = host_.library ? host_.library() : nullptr;
    const auto session = host_.session ? host_.session() : std::nullopt;
    if (store == nullptr || !session || *session != source_.session)
        return;
    dropRead();
    startRead(*store, *session, true);
}

void PackMaker::startRead(tarn::library::AppStore& store, SessionId session, bool keeping)
{
    read_ = std::make_unique<tarn::packexport::SourceRead>(store, session);
    // Remembers what the read was made for, so that readSlice can notice a change of library or
    // session between two slices.
    readFrom_ = &store;
    readSession_ = session;
    readKeeping_ = keeping;
    // A slice still waiting from an earlier read carries the old number and will do nothing.
    ++readRun_;
    // A small session is read here and now, in one slice; a large one goes
    // on across the loop's turns.
    readSlice();
}

void PackMaker::readSlice()
{
    // The timer leads here in both phases: while the reader exists the session is being read, and
    // after that the rows are being made.
    if (read_ == nullptr) {
        if (filling_)
            fillSlice();
        return;
    }
    auto* store = host_.library ? host_.library() : nullptr;
    const auto session = host_.session ? host_.session() : std::nullopt;
    if (store != readFrom_ || session != readSession_) {
        // Another library or session came meanwhile: read that one afresh.
        load();
        return;
    }
    if (read_->step(std::chrono::milliseconds(readSliceMs))) {
        // The result is taken out before dropRead destroys the reader it comes from.
        auto outcome = read_->result();
        const bool keeping = readKeeping_;
        dropRead();
        if (keeping)
            reloaded(std::move(outcome));
        else
            loaded(std::move(outcome), *store);
        return;
    }
    // Reached when the time ran out before the last take: the count is shown and the loop gets a
    // turn for input and painting.
    showReading(read_->taken(), read_->total());
    nextSlice();
}

void PackMaker::showReading(std::size_t taken, std::size_t total)
{
    // The dialog's reading state doubles as the mark that a status is being held. Without this
    // check the second slice would hold the progress text of the first, and that would come back
    // at the end.
    if (!dialog_.reading()) {
        // What the status line said comes back when the read ends.
        heldStatus_ = dialog_.resultLine.getText();
        // The line's colour is the one record of whether its text was good news, so it is read
        // back from there.
        heldGood_ = dialog_.resultLine.findColour(juce::Label::textColourId) != failureColour();
        dialog_.setReading(true);
    }
    setStatus(fill(tarn::tr("Reading the session: take {n} of {count}..."),
                   { { "n", juce::String(static_cast<juce::int64>(taken)) },
                     { "count", juce::String(static_cast<juce::int64>(total)) } }),
              true);
}

void PackMaker::nextSlice()
{
    // The next slice comes from the timer, not from a posted call: JUCE's
    // Linux loop runs every posted call, new ones too, before it reads the
    // display's events again.
    std::weak_ptr<bool> alive = alive_;
    // The run number is copied when the timer is set. If a read is dropped or another begins
    // before it fires, the numbers differ and the call ends. The alive flag is tested before any
    // member, because the maker itself may be gone by then.
    juce::Timer::callAfterDelay(1, [this, alive, run = readRun_] {
        if (const auto held = alive.lock(); held && *held && readRun_ == run)
            readSlice();
    });
}

void PackMaker::showRows()
{
    // Many thousand toggles for a large session: they are made a slice at a
    // time too, and the plan follows once they are all there.
    rows_ = takeRows();
    // Position and slice count start again for the new rows; addTakes moves the position forward,
    // and the count tells fillSlice whether this is its first turn.
    rowsShown_ = 0;
    fillSlices_ = 0;
    dialog_.clearTakes();
    // Must be set before the first slice, since readSlice finds its way back to fillSlice by this
    // flag.
    filling_ = true;
    ++readRun_;
    fillSlice();
}

void PackMaker::fillSlice()
{
    // A short list is finished in the first call and planned in the same turn. A list needing
    // three slices uses three turns for its rows, and the fourth finds them all there and plans.
    // The first call goes in even with no rows, so that the hidden list is shown again.
    const bool first = fillSlices_++ == 0;
    if (rowsShown_ < rows_.size() || first) {
        // A list that took slices is shown in a turn of its own, and the
        // plan follows in the next.
        if (!dialog_.addTakes(rows_, rowsShown_, std::chrono::milliseconds(readSliceMs)) || !first) {
            showReading(source_.takes.size(), source_.takes.size());
            nextSlice();
            return;
        }
    }
    // The reading state has to end before the plan, because setProblems keeps the save button off
    // as long as it lasts.
    dropRead();
    replan();
}

void PackMaker::dropRead()
{
    // With nothing under way there is no held status to restore, so the call leaves the status
    // line alone.
    if (read_ == nullptr && !filling_)
        return;
    filling_ = false;
    rows_.clear();
    read_.reset();
    readFrom_ = nullptr;
    // Makes a slice that is already waiting on the timer do nothing.
    ++readRun_;
    // A read that fitted in one slice never put the dialog into the reading state, and then the
    // status has not been replaced either.
    if (dialog_.reading()) {
        dialog_.setReading(false);
        setStatus(heldStatus_, heldGood_);
    }
}

// Takes over a fresh read completely: source, fields, licence choice and rows. On a refusal the
// dialog is emptied and loadedFrom_ stays null.
void PackMaker::loaded(tarn::library::Result<tarn::packexport::Source> read, tarn::library::AppStore& store)
{
    if (!read.ok()) {
        showLoadFailure(failureText(tarn::tr("The session could not be read"), read.refusal()));
        return;
    }
    source_ = std::move(read).value();
    // The host's current export code replaces the one that came with each take.
    if (host_.exportCode)
        for (auto& entry : source_.takes)
            entry.plan.parts.exportCode = host_.exportCode();
    // Marks the source as valid for this library. open() compares it to decide whether the picks
    // can be kept, and saveTo to decide whether the source still fits.
    loadedFrom_ = &store;

    const auto& card = source_.card;
    const juce::String licence = card ? utf8(card->licence) : juce::String();
    int choice = PackDialog::noLicence;
    // The card stores the licence as text, not as a choice, so the choice is found by comparing
    // with the presets. Other text that is not blank counts as the user's own words.
    if (licence == PackDialog::presetText(PackDialog::ccBy))
        choice = PackDialog::ccBy;
    else if (licence == PackDialog::presetText(PackDialog::freeForMusic))
        choice = PackDialog::freeForMusic;
    else if (licence.trim().isNotEmpty())
        choice = PackDialog::ownWords;
    // The fields are set without change messages. A message would start replan, whose keepPicks
    // would copy the ticks of the old rows by position onto the takes of the new source. The plan
    // is made once the new rows are in.
    dialog_.titleField.setText(utf8(card ? card->title : source_.name), false);
    dialog_.authorField.setText(utf8(source_.author), false);
    dialog_.licenceField.setText(licence, false);
    dialog_.licenceChoice.setSelectedId(choice, juce::dontSendNotification);
    dialog_.creditsField.setText(card && card->credits ? utf8(*card->credits) : juce::String(), false);
    dialog_.notesField.setText(card && card->notes ? utf8(*card->notes) : juce::String(), false);

    showRows();
}

void PackMaker::reloaded(tarn::library::Result<tarn::packexport::Source> read)
{
    if (!read.ok()) {
        // A failed reload leaves the former source and its rows in place.
        setStatus(failureText(tarn::tr("The session could not be read"), read.refusal()), false);
        return;
    }
    // Brings the latest clicks into the old source first, because the ticks are copied from there
    // and not from the dialog.
    keepPicks();
    auto fresh = std::move(read).value();
    for (auto& entry : fresh.takes) {
        if (host_.exportCode)
            entry.plan.parts.exportCode = host_.exportCode();
        // Takes are matched by id, as their positions may have shifted. A take that was not there
        // before keeps the ticks it was read with.
        const auto old = std::find_if(source_.takes.begin(), source_.takes.end(),
                                      [&entry](const auto& e) { return e.take.id == entry.take.id; });
        if (old == source_.takes.end())
            continue;
        entry.plan.ticked = old->plan.ticked;
        // Mics are matched by id as well. If the old ids were 7 and 9 and the new ones are 9 and
        // 12, mic 9 takes the tick from old position 1 and mic 12 keeps its own.
        for (std::size_t c = 0; c < entry.channelIds.size() && c < entry.plan.micTicked.size(); ++c) {
            const auto at = std::find(old->channelIds.begin(), old->channelIds.end(), entry.channelIds[c]);
            const auto index = static_cast<std::size_t>(at - old->channelIds.begin());
            if (at != old->channelIds.end() && index < old->plan.micTicked.size())
                entry.plan.micTicked[c] = old->plan.micTicked[index];
        }
        // The same for mixes, whose ids and plan entries are parallel lists; the bounds stop at
        // the shorter one.
        for (std::size_t m = 0; m < entry.mixIds.size() && m < entry.plan.mixes.size(); ++m) {
            const auto at = std::find(old->mixIds.begin(), old->mixIds.end(), entry.mixIds[m]);
            const auto index = static_cast<std::size_t>(at - old->mixIds.begin());
            if (at != old->mixIds.end() && index < old->plan.mixes.size())
                entry.plan.mixes[m].ticked = old->plan.mixes[index].ticked;
        }
    }
    source_ = std::move(fresh);
    showRows();
}

// Copies the toggles into the plan by position, which works because takeRows makes the rows in the
// order of source_.takes. A list that is still empty or partly filled changes just the takes it
// has rows for.
void PackMaker::keepPicks()
{
    const auto rows = dialog_.takeList.rows();
    for (std::size_t t = 0; t < rows.size() && t < source_.takes.size(); ++t) {
        auto& plan = source_.takes[t].plan;
        const auto& row = rows[t];
        plan.ticked = row.on;
        for (std::size_t c = 0; c < row.mics.size() && c < plan.micTicked.size(); ++c)
            plan.micTicked[c] = row.mics[c].on;
        for (std::size_t m = 0; m < row.mixes.size() && m < plan.mixes.size(); ++m)
            plan.mixes[m].ticked = row.mixes[m].on;
    }
}

// Turns the ticks into ids for the library. Takes that are off are left out altogether, whatever
// is ticked inside them.
std::vector<tarn::library::PackTakeIds> PackMaker::picksOf(const tarn::packexport::Source& source)
{
    std::vector<tarn::library::PackTakeIds> picks;
    for (const auto& entry : source.takes) {
        if (!entry.plan.ticked)
            continue;
        tarn::library::PackTakeIds take { entry.take.id, {}, {} };
        for (std::size_t c = 0; c < entry.channelIds.size() && c < entry.plan.micTicked.size(); ++c)
            if (entry.plan.micTicked[c])
                take.channels.push_back(entry.channelIds[c]);
        for (std::size_t m = 0; m < entry.mixIds.size() && m < entry.plan.mixes.size(); ++m)
            if (entry.plan.mixes[m].ticked)
                take.mixes.push_back(entry.mixIds[m]);
        picks.push_back(std::move(take));
    }
    return picks;
}

std::vector<PackDialog::TakeRow> PackMaker::takeRows() const
{
    std::vector<PackDialog::TakeRow> rows;
    for (const auto& entry : source_.takes) {
        PackDialog::TakeRow row;
        // Without a title from the host the take's number stands in.
        row.title = host_.takeTitle ? host_.takeTitle(entry.take) : juce::String(entry.take.number);
        row.on = entry.plan.ticked;
        const auto& channels = entry.plan.facts.channels;
        for (std::size_t c = 0; c < channels.size(); ++c) {
            const auto name = host_.micModelName ? host_.micModelName(channels[c].setup.micModel) : juce::String();
            // A channel with no tick entry counts as on.
            const bool on = c >= entry.plan.micTicked.size() || entry.plan.micTicked[c];
            // The toggle shows the ordinal before the name, as in "2: " and the name, while the
            // name alone is kept beside it.
            row.mics.push_back({ juce::String(channels[c].ordinal) + ": " + name, name, on });
        }
        for (const auto& mix : entry.plan.mixes)
            row.mixes.push_back({ utf8(mix.name), mix.ticked });
        rows.push_back(std::move(row));
    }
    return rows;
}

// Reads the card as typed. Title and author are trimmed; the longer texts keep their blanks. A
// blank licence becomes an empty string, which the plan can report, while blank credits and notes
// become absent, so licenceText leaves out their sections.
PackMaker::Fields PackMaker::fields() const
{
    Fields f;
    f.title = trimmed(dialog_.titleField.getText());
    f.author = trimmed(dialog_.authorField.getText());
    f.licence = unlessBlank(dialog_.licenceField.getText()).value_or(std::string());
    f.credits = unlessBlank(dialog_.creditsField.getText());
    f.notes = unlessBlank(dialog_.notesField.getText());
    return f;
}

// --- planning and words ---

tarn::exportplan::Plan PackMaker::replan()
{
    // Must come first: the plan is made from source_, which otherwise lacks the latest clicks.
    // askWhere and saveTo call this method again for the same reason, instead of trusting the
    // button's state.
    keepPicks();
    const Fields f = fields();
    tarn::exportplan::Input input;
    input.title = f.title;
    input.author = f.author;
    input.licence = f.licence;
    if (host_.selection)
        input.selection = host_.selection();
    for (const auto& entry : source_.takes) {
        input.takes.push_back(entry.plan);
        // The typed author goes into the plan's copy of the take. The source keeps the stored one,
        // so saveTo can still tell that it changed.
        input.takes.back().parts.author = f.author;
    }
    input.rig = source_.rig;
    input.captureRunning = host_.captureBusy && host_.captureBusy();
    input.fromPack = source_.fromPack;
    auto plan = tarn::exportplan::plan(input);

    if (host_.ratesLine)
        dialog_.hintLine.setText(host_.ratesLine(), juce::dontSendNotification);
    std::vector<ExportGateList::Row> rows;
    rows.reserve(plan.problems.size());
    for (const auto& problem : plan.problems)
        rows.push_back(problemRow(problem));
    // This call also switches the save button: one problem row is enough to hold it off.
    dialog_.setProblems(std::move(rows));
    return plan;
}

// Problems name a take by its number; the host's title is looked up for it, and the bare number is
// used when there is no match.
juce::String PackMaker::takeWords(std::int32_t number) const
{
    if (host_.takeTitle)
        for (const auto& entry : source_.takes)
            if (entry.take.number == number)
                return host_.takeTitle(entry.take);
    return juce::String(number);
}

ExportGateList::Row PackMaker::problemRow(const tarn::exportplan::Problem& problem) const
{
    const juce::String take = takeWords(problem.take);
    const juce::String mics = joined(problem.mics);
    // No mics at all also takes the singular form. With mics 1 and 3 the plural is used and {mics}
    // becomes "1, 3".
    const bool one = problem.mics.size() < 2;
    auto words = [&](const char* singular, const char* plural) {
        return fill(tarn::tr(one ? singular : plural), { { "take", take }, { "mics", mics },
                                                         { "mix", utf8(problem.mix) } });
    };
    auto aboutTake = [&](const char* text) { return fill(tarn::tr(text), { { "take", take } }); };
    auto tooLong = [](const char* text, int n) { return fill(tarn::tr(text), { { "n", juce::String(n) } }); };

    ExportGateList::Row row;
    switch (problem.code) {
    case codes::badTitle:
        // One code covers both a missing and an overlong title, so the field is read again to pick
        // the sentence. Author and licence work the same way.
        row.text = fields().title.empty() ? tarn::tr("Give the pack a title.")
                                          : tooLong("The title is too long: at most {n} characters.", 200);
        break;
    case codes::badAuthor:
        row.text = fields().author.empty() ? tarn::tr("Name the pack's author.")
                                           : tooLong("The author's name is too long: at most {n} characters.", 200);
        break;
    case codes::badLicence:
        row.text = fields().licence.empty() ? tarn::tr("Pick a licence, or write your own.")
                                            : tooLong("The licence is too long: at most {n} characters.", 20000);
        break;
    case codes::noTakeTicked:
        row.text = tarn::tr("Tick at least one captured take.");
        break;
    case codes::noRate:
        row.text = tarn::tr("Tick at least one rate on the Export page.");
        break;
    case codes::noLength:
        row.text = tarn::tr("Tick at least one length on the Export page.");
        break;
    case codes::captureRunning:
        row.text = tarn::tr("Wait for the capture to finish.");
        break;
    case codes::fromPack:
        row.text = tarn::tr("This session was opened from a pack: its IRs are not packed again.");
        break;
    case codes::unreadable:
        row.text = aboutTake("{take}: it could not be read.");
        break;
    case codes::irMix:
        row.text = aboutTake("{take} is an IR mix: a pack carries captured takes only.");
        break;
    case codes::rigHeldBack: {
        row.text = tarn::heldBackRow(take, problem.verdict);
        // The button for the current rig is offered only where the verdict may be confirmed.
        row.offerCurrentRig = problem.verdict.confirmable;
        // The problem carries the take's number, but onUseCurrentRig needs its id, so it is looked
        // up here.
        for (const auto& entry : source_.takes)
            if (entry.take.number == problem.take) {
                row.take = entry.take.id;
                break;
            }
        break;
    }
    case codes::noModel:
        row.text = words("{take}: mic {mics} names no model.", "{take}: mics {mics} name no model.");
        break;
    case codes::noDistance:
        row.text = words("{take}: mic {mics} states no distance.", "{take}: mics {mics} state no distance.");
        break;
    case codes::noMicTicked:
        row.text = aboutTake("{take}: tick at least one mic.");
        break;
    case codes::noMixTicked:
        row.text = aboutTake("{take}: tick at least one mix.");
        break;
    case codes::leftOutHeard:
        row.text = words("{take}: mic {mics} is left out but heard in the mix \"{mix}\": mute it there, or tick it.",
                         "{take}: mics {mics} are left out but heard in the mix \"{mix}\": mute them there, or "
                         "tick them.");
        break;
    case codes::sameName:
        // This sentence is about a path inside the pack and not about a single take, so it goes
        // around the helpers above.
        row.text = fill(tarn::tr("Two files would be named {path}."), { { "path", utf8(problem.path) } });
        break;
    case codes::tooBig:
        row.text = tarn::tr("The pack is too big for one zip: at most 65,534 files and 3 GiB of audio. Tick fewer "
                            "takes, rates or lengths.");
        break;
    default:
        break;
    }
    return row;
}

juce::String PackMaker::ratesLine(ExportTab& tab)
{
    // Uses the button texts of the ticked toggles, in the order the page holds them; with none
    // ticked the word "none" stands in, so the sentence never has a gap.
    auto ticked = [](auto& toggles) {
        juce::StringArray texts;
        for (auto& toggle : toggles)
            if (toggle.getToggleState())
                texts.add(toggle.getButtonText());
        return texts.isEmpty() ? tarn::tr("none") : texts.joinIntoString(", ");
    };
    return fill(tarn::tr("Rates: {rates}. Lengths: {lengths}. As ticked on the Export page."),
                { { "rates", ticked(tab.rates) }, { "lengths", ticked(tab.lengths) } });
}

// Builds the licence text that goes into the pack: title and author, the licence, then credits and
// notes if given, and the version line. Blank lines part the sections, and the text ends with a
// line break.
juce::String PackMaker::licenceText(const Fields& f) const
{
    juce::StringArray lines;
    lines.add(fill(tarn::tr("{title}, by {author}"), { { "title", utf8(f.title) }, { "author", utf8(f.author) } }));
    lines.add({});
    lines.add(tarn::tr("Licence"));
    lines.add(utf8(f.licence));
    if (f.credits) {
        lines.add({});
        lines.add(tarn::tr("Credits"));
        lines.add(utf8(*f.credits));
    }
    if (f.notes) {
        lines.add({});
        lines.add(tarn::tr("Notes"));
        lines.add(utf8(*f.notes));
    }
    lines.add({});
    lines.add(fill(tarn::tr("Made with {app} {version}."),
                   { { "app", "Ferrow" }, { "version", utf8(host_.version) } }));
    return lines.joinIntoString("\n") + "\n";
}

// An empty result means there is nothing to log, which finished() checks. Otherwise the line reads
// "Make pack: " and the text, followed by the refusal's message and detail, parted by bars, when
// there is one.
std::string PackMaker::outcomeLog(const tarn::packexport::Built& outcome)
{
    if (outcome.text.empty() && !outcome.refusal)
        return {};
    std::string line = "Make pack: " + outcome.text;
    if (outcome.refusal)
        line += " | " + outcome.refusal->message + " | " + outcome.refusal->detail;
    return line;
}

// --- saving ---

void PackMaker::askWhere()
{
    // Planned afresh at the click; if anything holds the pack back, its row is now on screen and
    // no chooser opens.
    if (!replan().problems.empty())
        return;
    const auto stem = utf8(tarn::packexport::stemOf(fields().title));
    const auto initial
        = juce::File::getSpecialLocation(juce::File::userDesktopDirectory).getChildFile(stem + ".zip");
    const auto title = tarn::tr("Save the pack");
    const juce::String patterns = "*.zip";
    std::weak_ptr<bool> alive = alive_;
    // A replacement chooser answers at once, so its file is handed on in a later turn, as a real
    // chooser would do it.
    if (seams_.chooseSave) {
        juce::MessageManager::callAsync(
            [this, alive, file = seams_.chooseSave(title, initial, patterns)] {
                if (const auto held = alive.lock(); held && *held && windowOpen())
                    picked(file);
            });
        return;
    }
    // The replace question is always ours (see picked), so the chooser is
    // not asked for its own.
    // JUCE's own chooser, where no desktop chooser is installed, opens inside
    // the maker's dialog, which is large enough for it, never behind it.
    chooser_ = std::make_unique<juce::FileChooser>(title, initial, patterns, true, false, &dialog_);
    // The chooser is a member because it has to live until its answer comes. An answer that
    // arrives after the window was closed is dropped, as there would be no place to show the
    // build.
    chooser_->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                          [this, alive](const juce::FileChooser& chooser) {
                              if (const auto held = alive.lock(); held && *held && windowOpen())
                                  picked(chooser.getResult());
                          });
}

void PackMaker::picked(const juce::File& file)
{
    // An empty file is what a cancelled chooser returns.
    if (file == juce::File())
        return;
    // "mix" becomes "mix.zip" and "mix.v2" becomes "mix.v2.zip"; a name ending in ".ZIP" is kept,
    // since the comparison ignores case.
    const juce::File target = file.hasFileExtension(".zip") ? file : juce::File(file.getFullPathName() + ".zip");
    std::error_code error;
    // Looks at the entry itself without following a link, so a symbolic link whose target is gone
    // still counts as something standing there.
    const auto standing = std::filesystem::symlink_status(target.getFullPathName().toStdString(), error);
    if (!std::filesystem::exists(standing)) {
        saveTo(target, false);
        return;
    }
    // Asked whenever something stands there, the chosen file itself too: the
    // desktop's chooser may not have asked.
    const auto title = tarn::tr("Save the pack");
    const auto message
        = fill(tarn::tr("{file} is already there. Replace it?"), { { "file", target.getFullPathName() } });
    std::unique_ptr<juce::AlertWindow> box(dialog_.getLookAndFeel().createAlertWindow(
        title, message, tarn::tr("Replace"), tarn::tr("Cancel"), {}, juce::MessageBoxIconType::QuestionIcon, 2,
        &dialog_));
    // The target is copied into the handler, which runs after this method has returned. Answer 1
    // is the first button, "Replace"; with another answer nothing is saved.
    replaceQuestion_.show(std::move(box), [this, target](int answer) {
        if (answer == 1)
            saveTo(target, false, true);
    });
    if (seams_.boxShown)
        if (auto* shown = replaceQuestion_.window())
            seams_.boxShown(*shown);
}

void PackMaker::saveTo(const juce::File& target, bool wait, bool replaceConfirmed)
{
    // The chooser and the replace question leave time for things to change, so the state is
    // checked again from here on: no build running, the same library and session, and a plan
    // without problems.
    if (dialog_.busy())
        return;
    auto* store = host_.library ? host_.library() : nullptr;
    const auto session = host_.session ? host_.session() : std::nullopt;
    if (store == nullptr || store != loadedFrom_ || !session || *session != source_.session) {
        setStatus(tarn::tr("The session changed: open Make pack again."), false);
        return;
    }
    const auto plan = replan();
    if (!plan.problems.empty())
        return;
    const Fields f = fields();

    // The card first: a failed build still leaves the raised revision, so the
    // next build goes out under the one after it.
    tarn::library::PackCard typed;
    typed.title = f.title;
    typed.licence = f.licence;
    typed.credits = f.credits;
    typed.notes = f.notes;
    // Stores the card and gives back the uid and the revision that this pack will carry.
    auto kept = store->packs.keepCard("The pack's card was not kept", *session, typed);
    if (!kept.ok()) {
        setStatus(failureText(tarn::tr("The pack's card was not kept"), kept.refusal()), false);
        return;
    }
    // The author is kept apart from the card and written only when it differs. Updating the source
    // afterwards means that a second save with the same name does not write it again.
    if (f.author != source_.author) {
        auto saved = store->library.setAuthor("The author was not saved", *session, f.author);
        if (!saved.ok()) {
            setStatus(failureText(tarn::tr("The author was not saved"), saved.refusal()), false);
            return;
        }
        source_.author = f.author;
        if (host_.authorSaved)
            host_.authorSaved(f.author);
    }

    tarn::pack::Card card;
    card.uid = kept.value().uid;
    card.revision = kept.value().lastRevision;
    card.title = f.title;
    card.author = f.author;
    card.licence = f.licence;
    card.credits = f.credits;
    card.notes = f.notes;
    card.madeWithVersion = host_.version;
    // Milliseconds since 1970, as juce::Time gives them.
    card.madeAt = juce::Time::currentTimeMillis();
    // The contents are gathered here, before the job starts, so the build works from its own copy
    // and does not need the library.
    auto contents = store->packs.contentsForPack("The pack was not made", *session, card, picksOf(source_));
    if (!contents.ok()) {
        setStatus(failureText(tarn::tr("The pack was not made"), contents.refusal()), false);
        return;
    }

    // The report page and the pictures are made with the zip, off this thread.
    auto job = std::make_shared<tarn::packexport::Job>();
    // The job is held by a shared pointer, so it outlives this method for as long as the build's
    // function holds it.
    job->contents = std::move(contents).value();
    job->files = plan.files;
    job->licence = licenceText(f).toStdString();
    job->replaceConfirmed = replaceConfirmed;
    // Colours are turned into text on this thread and the result is copied into the build.
    const auto look = reportLook();

    setStatus({}, true);
    if (wait) {
        // The waiting form builds right here. The progress function refers to this local run, and
        // finished() replaces it through setBusy before the run goes out of scope.
        Run run;
        dialog_.setBusy(true, [&run] { return run.progress.load(std::memory_order_relaxed); });
        finished(buildJob(*job, look, target, run), target);
        return;
    }
    dialog_.setBusy(true, [this] { return job_.progress(); });
    try {
        // The build's function and its result handler hold what they need by value. finished()
        // then takes the dialog out of the busy state.
        job_.start<tarn::packexport::Built>(
            [job, look, target, starts = seams_.buildStarts](Run& run) {
                if (starts)
                    starts(run);
                return buildJob(*job, look, target, run);
            },
            [this, target](tarn::packexport::Built built) { finished(built, target); });
    } catch (const std::system_error&) {
        // When no thread could be started there is no outcome to wait for, so the busy state is
        // ended here.
        dialog_.setBusy(false, {});
        setStatus(tarn::tr("The pack was not made: its build could not start."), false);
    }
}

void PackMaker::finished(const tarn::packexport::Built& outcome, const juce::File& zip)
{
    dialog_.setBusy(false, {});
    // Noted before the status is set. When the window is opened again, open() sees the flag and
    // leaves the message standing once.
    unseenOutcome_ = !windowOpen();
    if (const auto line = outcomeLog(outcome); !line.empty())
        tarn::logLine(line);

    namespace kinds = tarn::packexport::kinds;
    switch (outcome.kind) {
    case kinds::made: {
        // A negative byte count is raised to 0 before the cast, since -1 as an unsigned number
        // would read as a huge size.
        const auto size = korvex::core::sizeText(static_cast<std::uint64_t>(std::max<std::int64_t>(0, outcome.bytes)));
        setStatus(fill(tarn::tr("Pack saved: {file} ({n} files, {size})."),
                       { { "file", zip.getFullPathName() }, { "n", juce::String(outcome.files) }, { "size", utf8(size) } }),
                  true);
        break;
    }
    case kinds::cancelled:
        setStatus(tarn::tr("Cancelled: no pack was saved."), false);
        break;
    case kinds::planMismatch:
        setStatus(tarn::tr("The pack was not made: its files and its contents do not agree. Close this window and "
                           "make it again."),
                  false);
        break;
    case kinds::fileMissing: {
        auto text = fill(tarn::tr("The pack was not made: {failed} file(s) could not be written."),
                         { { "failed", juce::String(std::max(1, outcome.tally.failed)) } });
        // The reason for the first failure is added when the tally can give one.
        if (const auto first = tarn::takeexport::failureText(outcome.tally); first.isNotEmpty())
            text << " " << first;
        setStatus(text, false);
        break;
    }
    case kinds::packRefused:
        setStatus(outcome.refusedOnReadBack
                      ? tarn::tr("The pack was not made: its .ferrowpack did not pass its own checks.")
                      : tarn::tr("The pack was not made: its .ferrowpack could not be written."),
                  false);
        break;
    case kinds::differs:
        setStatus(tarn::tr("The pack was not made: its .ferrowpack read back differs from what was written."), false);
        break;
    case kinds::notMade:
        // With an error code the message says why; without one the same sentence ends earlier.
        setStatus(outcome.error
                      ? fill(tarn::tr("The pack was not made: a file could not be written in the temp folder or "
                                      "beside the zip ({why})."),
                             { { "why", tarn::takeexport::reasonText(outcome.error) } })
                      : tarn::tr("The pack was not made: a file could not be written in the temp folder or beside "
                                 "the zip."),
                  false);
        break;
    default:
        break;
    }
}

void PackMaker::setStatus(const juce::String& text, bool good)
{
    dialog_.resultLine.setText(text, juce::dontSendNotification);
    // The line has a fixed height, so the tooltip offers the whole text when a long path does not
    // fit.
    dialog_.resultLine.setTooltip(text);
    dialog_.resultLine.setColour(juce::Label::textColourId, good ? goodColour() : failureColour());
}

void PackMaker::showLoadFailure(const juce::String& text)
{
    dialog_.setTakes({});
    dialog_.setProblems({});
    // Has to follow setProblems: an empty list of problems would enable the button, although there
    // is no session to save.
    dialog_.saveButton.setEnabled(false);
    setStatus(text, false);
}

bool PackMaker::windowOpen() const
{
    // A closed window is hidden at once and deleted later.
    const auto* window = dialog_.findParentComponentOfClass<juce::DialogWindow>();
    return window != nullptr && window->isVisible();
}

void PackMaker::dropRun()
{
    // Stops the build first and then clears the busy state, so the dialog is ready for another
    // session without waiting for finished().
    job_.stop();
    dialog_.setBusy(false, {});
}

// --- the report ---

tarn::packreport::Look PackMaker::reportLook()
{
    tarn::packreport::Look look;
    // Takes as many channel colours as the report has slots, in the same order, so a mic slot has
    // one colour in the app and in the report.
    for (std::size_t i = 0; i < look.slotColours.size(); ++i)
        look.slotColours[i] = colourText(channelColours[i]);
    look.violet = colourText(palette::accent);
    look.lilac = colourText(palette::lightViolet);
    look.orange = colourText(palette::orange);
    // Wraps a bare code in a lookup row to get its label. The function captures nothing, so copies
    // of the look do not depend on the maker.
    look.text = [](const std::string& code) {
        return tarn::library::labelOf(tarn::library::LookupRow { code, code, 0 }).toStdString();
    };
    return look;
}

// Writes the report of the session's pack to the temp folder and opens it. It works from the
// library and not from the dialog's fields or ticks. An empty string means success; other results
// are sentences for the user.
juce::String PackMaker::openReport()
{
    auto* store = host_.library ? host_.library() : nullptr;
    const auto session = host_.session ? host_.session() : std::nullopt;
    if (store == nullptr || !session)
        return tarn::tr("No session is open.");
    auto contents = store->packs.packOf("The pack's report could not be made", *session);
    if (!contents.ok())
        return failureText(tarn::tr("The pack's report could not be made"), contents.refusal());
    const auto page = tarn::packreport::html(contents.value(), reportLook());

    const auto base = korvex::platform::temporaryBase();
    const auto folder = base / reportsFolder;
    // The name comes from the pack's title, so a later report under the same title replaces the
    // earlier page.
    const auto file = folder / (tarn::packexport::stemOf(contents.value().card.title) + " report.html");
    // The base is prepared before the folder inside it, and both calls return something true on
    // failure, which ends the chain before the page is written.
    if (korvex::platform::ensurePrivateFolder(base) || korvex::platform::ensurePrivateFolder(folder)
        || !writeFile(file, page))
        return tarn::tr("The pack's report could not be written to the temp folder.");

    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return tarn::tr("The pack's report could not be opened in the browser.");
    const auto opened = seams_.openInDesktop ? seams_.openInDesktop(file.string())
                                             : korvex::platform::openInDesktop(file.string());
    // A set error code means that nothing was opened. A missing opener gets its own wording, other
    // errors use the system's text, and the message names the path in both cases.
    if (opened) {
        // The page is written: the user can still open it by hand.
        const auto why = korvex::platform::noDesktopOpener(opened)
                             ? tarn::tr("no program to open it was found (xdg-open)")
                             : juce::String(opened.message());
        return fill(tarn::tr("The pack's report could not be opened in the browser: {why}. It is at {path}."),
                    { { "why", why }, { "path", juce::String::fromUTF8(file.string().c_str()) } });
    }
    return {};
}

} // namespace tarn::ui
