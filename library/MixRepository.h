#pragma once

namespace tarn::library {

struct AppStore;

// One of the facades of an AppStore beside Library; every operation of its
// subject is reached through Library, so it offers none of its own. It holds
// only its AppStore, which never moves.
class MixRepository
{
public:
    explicit MixRepository(AppStore& store) noexcept : store(&store) {}

    MixRepository(const MixRepository&) = delete;
    MixRepository& operator=(const MixRepository&) = delete;

private:
    AppStore* store;
};

} // namespace tarn::library
