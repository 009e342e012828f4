#pragma once

#include "library/Capture.h"
#include "library/Catalog.h"
#include "library/DiSample.h"
#include "library/Ids.h"
#include "library/Lookups.h"
#include "library/Mix.h"
#include "library/Refusal.h"
#include "library/Rig.h"
#include "library/Sessions.h"
#include "library/Takes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::library {

struct AppStore;

namespace detail {
struct HeldFile;
}

// The library's facade: the operations on sessions, the catalog, rigs and
// scans, takes, channels and their audio, mixes, DI samples and the library
// file itself.
// It holds only its AppStore, which never moves.
//
// Every operation takes its caller's failure phrase first ("The session was
// not renamed"), runs on the thread that opened the library and hands back
// its value or one refusal; none throws.
class Library
{
public:
    explicit Library(AppStore& store) noexcept : store(&store) {}

    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // ---- sessions -------------------------------------------------------
    // Live sessions, the last opened first, never-opened ones after them.
    Result<std::vector<Session>> listSessions(std::string_view what);
    // Deleted sessions, the last deleted first, with their takes and audio bytes.
    Result<std::vector<DeletedSession>> listTrash(std::string_view what);
    Result<Session> findSession(std::string_view what, Id<SessionTag> session);
    Result<Id<SessionTag>> createSession(std::string_view what, std::string_view name, std::string_view author,
                                         std::string_view distanceUnit);
    // Stamps the live session as opened now and reads it back.
    Result<Session> noteOpened(std::string_view what, Id<SessionTag> session);
    Result<Done> trashSession(std::string_view what, Id<SessionTag> session);
    Result<Done> restoreSession(std::string_view what, Id<SessionTag> session);
    // Deletes the session, live or deleted, with everything it owns.
    Result<Done> removeSession(std::string_view what, Id<SessionTag> session);
    Result<Done> renameSession(std::string_view what, Id<SessionTag> session, std::string_view name);
    Result<Done> setAuthor(std::string_view what, Id<SessionTag> session, std::string_view author);
    Result<Done> setDistanceUnit(std::string_view what, Id<SessionTag> session, std::string_view distanceUnit);
    // Blank notes clear them.
    Result<Done> setNotes(std::string_view what, Id<SessionTag> session, std::string_view notes);
    // The cab's word for exported file names; a blank word clears it.
    Result<Done> setExportCab(std::string_view what, Id<SessionTag> session, std::string_view word);

    // ---- catalog --------------------------------------------------------
    template <class Tag>
    Result<Id<Tag>> addModel(std::string_view what, std::string_view name);
    // In name order without regard to the case of A to Z.
    template <class Tag>
    Result<std::vector<CatalogEntry<Tag>>> models(std::string_view what);
    template <EditableCatalog Tag>
    Result<Done> renameModel(std::string_view what, Id<Tag> entry, std::string_view name);
    template <EditableCatalog Tag>
    Result<Done> removeModel(std::string_view what, Id<Tag> entry);
    // One row for every cabinet model, in id order.
    Result<std::vector<CabSetup>> cabSetups(std::string_view what);
    Result<std::vector<LookupRow>> lookup(std::string_view what, CodeTable table);
    Result<std::vector<SpeakerSize>> speakerSizes(std::string_view what);

    // ---- rigs and scans -------------------------------------------------
    // Empty when the session has no rig yet.
    Result<std::optional<SessionRig>> currentRig(std::string_view what, Id<SessionTag> session);
    Result<Rig> rig(std::string_view what, Id<RigTag> rig);
    // Stores the session's rig: in place while no take uses it, else as a new
    // row the session then points at. Gives the rig the session points at.
    Result<Id<RigTag>> setRig(std::string_view what, Id<SessionTag> session, const Rig& rig);
    // Points a captured take at a complete rig of its session that only adds
    // to what the take's own rig states.
    Result<Done> setTakeRig(std::string_view what, Id<TakeTag> take, Id<RigTag> rig);
    // In slot order.
    Result<std::vector<SessionScan>> scans(std::string_view what, Id<SessionTag> session);
    // Creates or replaces the scan of the slot.
    Result<Done> setScan(std::string_view what, Id<SessionTag> session, const SessionScan& scan);
    Result<Done> clearScan(std::string_view what, Id<SessionTag> session, std::string_view slot);

    // ---- reading takes --------------------------------------------------
    // In number order, with their sweeps.
    Result<std::vector<Take>> listTakes(std::string_view what, Id<SessionTag> session);
    // In ordinal order, with placements and measurements; no samples.
    Result<std::vector<TakeChannel>> channels(std::string_view what, Id<TakeTag> take);
    // Every channel's audio of the role at the take's one rate, or a refusal.
    Result<TakeAudio> loadTakeAudio(std::string_view what, Id<TakeTag> take, AudioRole role);

    // ---- DI samples -----------------------------------------------------
    // DI samples, listed by name (bytewise) and id.
    Result<std::vector<DiSample>> listDiSamples(std::string_view what);
    Result<DiSampleAudio> loadDiSample(std::string_view what, Id<DiSampleTag> sample);
    // Stores a mono or stereo sample (interleaved) with its description.
    Result<Id<DiSampleTag>> addDiSample(std::string_view what, std::string_view name,
                                        const std::optional<std::string>& sourceFileName, std::int32_t channels,
                                        std::span<const float> samples, std::int32_t sampleRate);
    Result<Done> removeDiSample(std::string_view what, Id<DiSampleTag> sample);

    // ---- mixes ----------------------------------------------------------
    // A take's mixes in the order of their ids, each with its master and its
    // strips in channel order.
    Result<std::vector<Mix>> listMixes(std::string_view what, Id<TakeTag> take);
    // Overwrites the take's mix of that name (keeping its id) or makes a new one.
    Result<Id<MixTag>> saveMix(std::string_view what, Id<TakeTag> take, std::string_view name,
                               const korvex::blend::Master& master, const std::vector<ChannelStrip>& strips);
    Result<Done> renameMix(std::string_view what, Id<MixTag> mix, std::string_view name);
    Result<Done> removeMix(std::string_view what, Id<MixTag> mix);

    // ---- storing and editing takes --------------------------------------
    // The longest a capture's store waits for another program's write lock
    // before it refuses as busy: the owner thread (the program's message
    // thread) does nothing else meanwhile, and the capture stays with its
    // caller to be stored again. Other operations wait the profile's time-out.
    static constexpr int storeBusyWaitMs = 250;

    // Stores a capture as the session's next take, all or nothing. On a busy
    // library (code 0, after at most storeBusyWaitMs) or a read or write
    // failure (code 7) the same capture can be stored again and gets the same
    // number.
    Result<NewTake> commitCapture(std::string_view what, Id<SessionTag> session, const Capture& capture);
    // A copy of the take in its session under the next number, samples copied
    // inside the library; its mixes are the user's own.
    Result<NewTake> cloneTake(std::string_view what, Id<TakeTag> take, std::string_view name);
    // An empty or blank name makes the take unnamed.
    Result<Done> renameTake(std::string_view what, Id<TakeTag> take, std::string_view name);
    Result<Done> removeTake(std::string_view what, Id<TakeTag> take);
    // Captures the take again with as many channels: number, name and mixes
    // stay, the strips move to the new channels by ordinal. Waits for a busy
    // library as commitCapture does.
    Result<NewTake> replaceTake(std::string_view what, Id<TakeTag> take, const Capture& capture);
    // Writes the channel's microphone and placement; an unset slot keeps the slot.
    Result<Done> updateChannel(std::string_view what, Id<ChannelTag> channel, const std::optional<std::string>& slot,
                               const ChannelSetup& setup);
    // Removes one IR of a take made from IR files; the others keep their ordinals.
    Result<Done> removeTakeChannel(std::string_view what, Id<ChannelTag> channel);

    // ---- imported IRs ---------------------------------------------------
    // A new take made from IR files (none or up to eight) with its "Main" mix.
    Result<NewTake> importTake(std::string_view what, Id<SessionTag> session, const Import& import);
    // Appends IRs after the highest ordinal, with a neutral strip in every mix.
    Result<std::vector<Id<ChannelTag>>> addIrs(std::string_view what, Id<TakeTag> take, std::span<const IrFile> files,
                                               std::int32_t sampleRate);

    // The library file as a whole.
    // Writes a compacted copy without the deleted sessions into a partial
    // file beside the target, flushes it and moves it into place; replace (not
    // 0) lets it replace an existing regular file. First it removes the
    // partial copies and journals that exports to the same target which did
    // not finish left there. The partial file (held locked while it is
    // written), its path and whether the copy was moved are the caller's, so
    // that it can clear up after a failure.
    Result<Done> exportTo(std::string_view what, const std::filesystem::path& target, std::int32_t replace,
                          detail::HeldFile& partial, std::filesystem::path& partialPath, bool& moved);
    // Gives at most that many free pages back to the file system without
    // waiting for a lock; true when free pages remain.
    Result<bool> reclaimSpace(std::string_view what, std::int32_t pages);

private:
    AppStore* store;
};

} // namespace tarn::library
