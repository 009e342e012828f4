#pragma once

namespace tarn::library {

struct AppStore;

// The records of packs: a session's pack origin and card, the contents of a pack, importing an opened pack.
// It holds only its AppStore, which never moves.
class PackRepository
{
public:
    explicit PackRepository(AppStore& store) noexcept : store(&store) {}

    PackRepository(const PackRepository&) = delete;
    PackRepository& operator=(const PackRepository&) = delete;

private:
    AppStore* store;
};

} // namespace tarn::library
