#pragma once

namespace tarn::library {

struct AppStore;

// One of the facades of an AppStore beside Library; every operation of its
// subject is reached through Library, so it offers none of its own. It holds
// only its AppStore, which never moves.
class RigRepository
{
public:
    explicit RigRepository(AppStore& store) noexcept : store(&store) {}

    RigRepository(const RigRepository&) = delete;
    RigRepository& operator=(const RigRepository&) = delete;

private:
    AppStore* store;
};

} // namespace tarn::library
