#pragma once

// An opened pack taken into the library a piece at a time, all inside one
// write transaction: the caller lets its loop turn between the pieces, and
// the library holds the pack whole or not at all.

#include "library/Ids.h"
#include "library/Pack.h"
#include "library/Refusal.h"
#include "library/Rig.h"
#include "model/PackModel.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex::sql {
class RollbackGuard;
}

namespace tarn::library {

struct AppStore;

// Made by PackRepository::beginImport with the write lock taken. It refers
// to its store and to the contents it writes, which must outlive it. Ending
// it before it has finished rolls the transaction back, and so does a
// refusal: the library is then as it was before the import began. While it
// runs, the transaction is open on the library's connection, and every other
// operation of the library is refused as busy until it has finished or ended.
class PackImport
{
public:
    PackImport(const PackImport&) = delete;
    PackImport& operator=(const PackImport&) = delete;
    ~PackImport();

    // Writes the next pieces (a take's own rows, one microphone with its IR,
    // one mix with its strips and master, a megabyte of what it wrote waited
    // for on its way to the device, the closing commit) until `budget`
    // has passed, at least one piece; true once everything is written and
    // committed. After a refusal the import is over and rolled back.
    Result<bool> step(std::string_view what, std::chrono::steady_clock::duration budget);

    bool finished() const noexcept { return done; }
    // The session and whether the pack was there before; once finished.
    const ImportedPack& imported() const noexcept { return result; }
    // The takes written so far and the pack's count of takes.
    std::size_t takesWritten() const noexcept { return take; }
    std::size_t takeCount() const noexcept;
    // The share of the pieces written, 0 to 1.
    double fraction() const noexcept;

private:
    friend class PackRepository;
    PackImport(AppStore& store, const pack::Contents& contents);

    void begin(const pack::Seal& seal, const std::string& fileName);
    void writePiece();
    void writeTakeHead(const pack::TakeEntry& entry);
    void writeChannel(const pack::ChannelEntry& channel, std::int32_t sampleRate);
    void writeMix(const pack::MixEntry& mix);
    // Waits for the next part of what the import has added to the file so
    // far to reach the device; false once all of it has (or nothing can be
    // waited for).
    bool settle();
    void finish();
    // Ends the transaction (a rollback unless committed) and lets the
    // library's other operations in again.
    void close() noexcept;
    Id<RigTag> rigOf(const pack::RigEntry& entry);

    AppStore* store;
    const pack::Contents* contents;
    struct MemoryTemp;
    std::unique_ptr<MemoryTemp> memoryTemp; // outlives the transaction
    std::unique_ptr<korvex::sql::RollbackGuard> transaction;
    ImportedPack result;
    bool done = false;

    std::size_t pieces = 0;
    std::size_t piecesWritten = 0;
    // Where the next piece is: the take, and in it the microphone or mix.
    std::size_t take = 0;
    bool headWritten = false;
    std::size_t channel = 0;
    std::size_t mix = 0;
    Id<TakeTag> takeId;
    std::map<std::int32_t, Id<ChannelTag>> byOrdinal;

    // The file's size when the import began, how far past it the import's
    // pages have been written to the device, the size last seen, and how far
    // they were last synced.
    std::int64_t sizeAtBegin = -1;
    std::int64_t settled = -1;
    std::int64_t settleEnd = -1;
    std::int64_t syncedTo = -1;

    // Rigs written by this import, by the pack's words and by value.
    std::vector<std::pair<pack::RigEntry, Id<RigTag>>> rigsByEntry;
    std::vector<std::pair<Rig, Id<RigTag>>> rigs;
    std::optional<Id<RigTag>> lastRig;
    // Microphone models found or added, by the pack's word.
    std::map<std::string, Id<MicModelTag>, std::less<>> mics;
};

} // namespace tarn::library
