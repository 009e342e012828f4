#pragma once

namespace tarn::library {

struct AppStore;

// The library's facade: the operations on sessions, the catalog, rigs and
// scans, takes, channels and their audio, mixes, DI samples and the library
// file itself.
// It holds only its AppStore, which never moves.
class Library
{
public:
    explicit Library(AppStore& store) noexcept : store(&store) {}

    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

private:
    AppStore* store;
};

} // namespace tarn::library
