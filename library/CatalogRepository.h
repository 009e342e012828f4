#pragma once

namespace tarn::library {

struct AppStore;

// One of the facades of an AppStore beside Library; every operation of its
// subject is reached through Library, so it offers none of its own. It holds
// only its AppStore, which never moves.
class CatalogRepository
{
public:
    explicit CatalogRepository(AppStore& store) noexcept : store(&store) {}

    CatalogRepository(const CatalogRepository&) = delete;
    CatalogRepository& operator=(const CatalogRepository&) = delete;

private:
    AppStore* store;
};

} // namespace tarn::library
