/*
 * Carries the data folder, settings file and inner folders of former product names over to the
 * current name's places. carryFormer collects the places, clears old staging items, then runs
 * carryDataFolder and after it carryInnerFolder. Both pick their sources and hand a policy to
 * carry, which claims a staging item, lets the policy fill it and publishes it through
 * renameWithRetry. The order matters, because a carried data folder may bring an inner folder with
 * it, and the second step must then find that folder in place. Both steps add to one LinkCounts,
 * and failures travel back as false or as an outcome code.
 */
#include "kit/appkit/Migration.h"

#include "platform/Files.h"
#include "platform/Folders.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korvex::appkit::migration {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxDepth = 128;
constexpr std::size_t kCopyBuffer = 16384;
constexpr std::string_view kStagingPrefix = ".vl-carry-";
constexpr std::size_t kStagingDigits = 8;

// Paths here are the bytes the system uses, so that names that are not UTF-8
// inside a former folder are copied as they are.
fs::path pathOf(const juce::File& f) { return fs::path(f.getFullPathName().toStdString()); }
juce::File fileOf(const fs::path& p) { return juce::File(juce::String::fromUTF8(p.c_str())); }

bool lstatAt(const fs::path& p, struct stat& st) { return !p.empty() && ::lstat(p.c_str(), &st) == 0; }

bool linkAt(const fs::path& p)
{
    struct stat st {};
    return lstatAt(p, st) && S_ISLNK(st.st_mode);
}

// "A link or exists": anything at all stands at that name.
bool present(const fs::path& p)
{
    struct stat st {};
    return lstatAt(p, st);
}

bool realFolder(const fs::path& p)
{
    struct stat st {};
    return lstatAt(p, st) && S_ISDIR(st.st_mode);
}

// A folder, through a link too.
bool folderAt(const fs::path& p)
{
    struct stat st {};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Follows links, so a settings file that is a link to a regular file counts as one.
bool regularFileAt(const fs::path& p)
{
    struct stat st {};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry names of a folder (through a link), or none when it cannot be listed.
std::optional<std::vector<std::string>> entriesOf(const fs::path& folder)
{
    if (folder.empty())
        return std::nullopt;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // therefore cleared before the loop and read before closedir, which may change it.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const bool complete = errno == 0;
    ::closedir(dir);
    if (!complete)
        return std::nullopt;
    return names;
}

// A folder, and when it is a link, one whose entries can be listed.
bool listable(const fs::path& p) { return folderAt(p) && (!linkAt(p) || entriesOf(p).has_value()); }

// A folder that cannot be listed gives false too, so false alone does not prove emptiness;
// emptyFormer asks entriesOf as well.
bool visibleEntryIn(const fs::path& p)
{
    const auto names = entriesOf(p);
    if (!names)
        return false;
    for (const auto& name : *names)
        if (name.front() != '.')
            return true;
    return false;
}

// A real folder (not a link) without any entry, hidden ones included.
bool emptyRealFolder(const fs::path& p)
{
    if (!realFolder(p))
        return false;
    const auto names = entriesOf(p);
    return names && names->empty();
}

// "Empty" as a former folder: a folder that can be listed, with nothing
// visible in it.
bool emptyFormer(const fs::path& p) { return folderAt(p) && entriesOf(p).has_value() && !visibleEntryIn(p); }

// Whether `inner` lies strictly inside `outer`, by their written paths.
bool inside(const fs::path& inner, const fs::path& outer)
{
    // Compares whole components, so /a/bc is not inside /a/b. Links are not resolved.
    const auto a = inner.lexically_normal();
    const auto b = outer.lexically_normal();
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty() && std::next(bi) == b.end())
            break; // a trailing separator
        if (ai == a.end() || *ai != *bi)
            return false;
    }
    // Only a non-empty component left over counts as deeper: /a/b/ against /a/b leaves just the
    // empty one after the separator, so the two are equal, not nested.
    for (; ai != a.end(); ++ai)
        if (!ai->empty())
            return true;
    return false;
}

// Keeps a tree from being copied into itself, or a folder from being its own source.
bool sameOrNested(const fs::path& a, const fs::path& b)
{
    return a.lexically_normal() == b.lexically_normal() || inside(a, b) || inside(b, a);
}

// With notes.txt taken the answer is "notes (2).txt", then "notes (3).txt". A dangling link counts
// as taken. The name is not reserved, so whoever creates the item must still refuse an existing
// one.
fs::path freeAt(const fs::path& f)
{
    if (!present(f))
        return f;
    const std::string stem = f.stem().native();
    const std::string extension = f.extension().native();
    for (int n = 2;; ++n) {
        auto candidate = f.parent_path() / (stem + " (" + std::to_string(n) + ")" + extension);
        if (!present(candidate))
            return candidate;
    }
}

// write may take fewer bytes than asked or be interrupted, hence the loop. A result of 0 counts as
// failure, so the loop cannot spin without progress.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Streams the regular file `from` into the open, empty file `out` and flushes
// it to the device. Closes `out`.
bool copyInto(const fs::path& from, int out)
{
    bool ok = false;
    // O_NONBLOCK keeps the open from hanging if a pipe stands at the name, and fstat then judges
    // the item really opened, not the name.
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (in >= 0 && ::fstat(in, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[kCopyBuffer];
        std::uint64_t copied = 0;
        ok = true;
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || (n > 0 && !writeAll(out, buffer, static_cast<std::size_t>(n)))) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            copied += static_cast<std::uint64_t>(n);
        }
        // A file that grew or shrank during the read no longer matches the size taken at the start
        // and fails the copy.
        ok = ok && copied == static_cast<std::uint64_t>(st.st_size) && ::fsync(out) == 0;
    }
    if (in >= 0)
        ::close(in);
    // close comes first in the expression so that out is closed even when the copy has failed.
    return ::close(out) == 0 && ok;
}

bool copyToNew(const fs::path& from, const fs::path& to)
{
    if (present(to))
        return false;
    // O_EXCL settles the race the test above leaves open: if the name is taken in between, the
    // open fails. Copies get owner-only permissions, not those of the source.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return false;
    if (copyInto(from, out))
        return true;
    ::unlink(to.c_str());
    return false;
}

bool remakeLink(const fs::path& link, const fs::path& at)
{
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    // A result that fills the buffer may have been cut short, so it counts as failure. The text is
    // re-made as written, and a relative target is then resolved from the new place.
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
        return false;
    target.resize(static_cast<std::size_t>(n));
    return ::symlink(target.c_str(), at.c_str()) == 0;
}

// A file or subfolder that cannot be copied ends the whole copy with false, while a link that
// cannot be re-made is only counted. What was copied so far stays in place; in a carry, deleteTree
// removes it with the staging item.
bool copyFolder(const fs::path& from, const fs::path& to, LinkCounts& links, int depth)
{
    if (depth > kMaxDepth || !folderAt(from))
        return false;
    const auto names = entriesOf(from);
    if (!names)
        return false;
    // An existing real folder is accepted because the staging folder is already made and several
    // trees may merge into one. A link to a folder is refused, as it would lead the copy
    // elsewhere.
    if (::mkdir(to.c_str(), 0700) != 0 && !(errno == EEXIST && realFolder(to)))
        return false;
    for (const auto& name : *names) {
        // The marker speaks for the folder it stands in, so it does not travel; the policies write
        // their own.
        if (name == kCarriedMarker)
            continue;
        const fs::path entry = from / name;
        struct stat st {};
        if (!lstatAt(entry, st))
            return false;
        if (S_ISLNK(st.st_mode)) {
            if (remakeLink(entry, freeAt(to / name)))
                ++links.made;
            else
                ++links.failed;
        } else if (S_ISDIR(st.st_mode)) {
            if (platform::isMountPoint(entry)) {
                ++links.failed; // another file system's tree is not ours to copy
                continue;
            }
            fs::path destination = to / name;
            // A link must not be copied through and a file cannot be merged into, so either one
            // sends the subfolder to a numbered name. A real folder is merged.
            if (linkAt(destination) || (present(destination) && !realFolder(destination)))
                destination = freeAt(destination);
            if (!copyFolder(entry, destination, links, depth + 1))
                return false;
        } else if (S_ISREG(st.st_mode)) {
            if (!copyToNew(entry, freeAt(to / name)))
                return false;
        }
        // Sockets, pipes and devices hold no data of the user's: not copied.
    }
    return !platform::syncFolder(to);
}

bool deleteAt(const fs::path& f)
{
    struct stat st {};
    // A name that is already gone counts as deleted.
    if (!lstatAt(f, st))
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(f.c_str()) == 0;
    if (!platform::isMountPoint(f)) {
        // Entries cannot be removed from a folder its owner may not write to, so the bit is added
        // first, on the user's own folders only.
        if (st.st_uid == ::geteuid() && (st.st_mode & S_IWUSR) == 0)
            ::chmod(f.c_str(), (st.st_mode & 07777) | S_IWUSR);
        // The results for single entries are not looked at: whatever stays behind makes the rmdir
        // below fail, and that is the answer.
        if (const auto names = entriesOf(f))
            for (const auto& name : *names)
                deleteAt(f / name);
    }
    return ::rmdir(f.c_str()) == 0;
}

// Must agree with the names freshCarryName makes, since removeStaleCarries deletes what matches:
// ".vl-carry-0a1b2c3d" does, the same name with upper-case digits does not.
bool stagingName(const std::string& name)
{
    if (name.size() != kStagingPrefix.size() + kStagingDigits || name.rfind(kStagingPrefix, 0) != 0)
        return false;
    for (std::size_t i = kStagingPrefix.size(); i < name.size(); ++i)
        if (std::string_view("0123456789abcdef").find(name[i]) == std::string_view::npos)
            return false;
    return true;
}

juce::String textOf(std::string_view s) { return juce::String::fromUTF8(s.data(), static_cast<int>(s.size())); }

// Without a settings name the folder path itself is what gets tested and carried.
juce::File companionFile(const Places& places)
{
    return places.companion.isEmpty() ? places.folder : places.folder.getChildFile(places.companion);
}

std::int32_t carryDataFolder(const std::vector<FormerPlaces>& formers, const Places& current, LinkCounts& links,
                             juce::String& from)
{
    if (current.folder == juce::File())
        return kNothingToCarry;
    const fs::path folder = pathOf(current.folder);
    const juce::File target = companionFile(current);
    if (present(pathOf(target)))
        return kAlreadyPresent;
    // A file or an unlistable link at the folder's name is reported as present, not as a failure.
    if (current.companion.isNotEmpty() && present(folder) && !listable(folder))
        return kAlreadyPresent;

    for (const auto& former : formers) {
        const Places& places = former.places;
        if (places.folder == juce::File()
            || (places.companion.isNotEmpty() && isUnlistableLink(places.folder)))
            continue;
        const fs::path formerFolder = pathOf(places.folder);
        // The whole folder can be moved in only where nothing or a truly empty folder stands.
        // Otherwise just the settings file is carried, into the folder that is there.
        const bool free = !present(folder) || emptyRealFolder(folder);
        std::int32_t outcome = -1;
        // The rmdir stands last in the chain because it changes the disk: the empty folder goes
        // only after the other tests have passed, and it must go since the final move does not
        // replace anything.
        if (current.companion.isNotEmpty() && places.companion.isNotEmpty() && free && folderAt(formerFolder)
            && !sameOrNested(formerFolder, folder) && !emptyFormer(formerFolder)
            // A concurrent carry may have removed the empty folder first.
            && (!present(folder) || ::rmdir(folder.c_str()) == 0 || errno == ENOENT)) {
            CopyPlace policy { former, current, links };
            outcome = carry(current.folder, policy);
        } else if (regularFileAt(pathOf(companionFile(places)))) {
            CopyFile policy { companionFile(places) };
            outcome = carry(target, policy);
        } else {
            continue;
        }
        if (outcome != kAlreadyPresent)
            from = former.name;
        // The first former name with something to carry decides the outcome; after a failure the
        // later names are not tried.
        return outcome;
    }
    return kNothingToCarry;
}

// Unlike the data folder, which comes from one former name, the inner folder gathers the folders
// of all usable former names in a single carry.
std::int32_t carryInnerFolder(const std::vector<FormerPlaces>& formers, const Places& current, LinkCounts& links,
                              std::vector<std::pair<juce::String, juce::String>>& landedOut)
{
    if (current.inner == juce::File())
        return kNothingToCarry;
    const fs::path inner = pathOf(current.inner);
    std::vector<InnerSource> candidates;
    for (const auto& former : formers) {
        const Places& places = former.places;
        if (places.inner == juce::File())
            continue;
        const fs::path formerInner = pathOf(places.inner);
        if (!folderAt(formerInner) || isUnlistableLink(places.inner) || emptyFormer(formerInner)
            || sameOrNested(formerInner, inner))
            continue;
        candidates.push_back({ former.name, places.inner, places.subfolder });
    }
    if (candidates.empty())
        return present(inner) ? kAlreadyPresent : kNothingToCarry;
    // An empty folder is removed so that the move finds the name free. If an entry appears after
    // the test, rmdir fails and the folder counts as present.
    if (present(inner)
        && (present(inner / kCarriedMarker) || !emptyRealFolder(inner) || ::rmdir(inner.c_str()) != 0))
        return kAlreadyPresent;

    std::vector<std::pair<juce::String, juce::String>> landed;
    CopyPlaces policy { candidates, landed, links };
    const std::int32_t outcome = carry(current.inner, policy);
    if (outcome != kAlreadyPresent) {
        landedOut = landed;
        // After a failure, landed may stop short of the list, so the remaining candidates are
        // reported with the place planned for them. The rule for that place must match the one in
        // CopyPlaces.
        for (std::size_t i = landed.size(); i < candidates.size(); ++i) {
            const auto& c = candidates[i];
            landedOut.emplace_back(c.name, c.subfolder ? *c.subfolder : (i == 0 ? juce::String() : c.name));
        }
    }
    return outcome;
}

} // namespace

bool isLinkOrJunction(const juce::File& f) { return linkAt(pathOf(f)); }

bool isListableFolder(const juce::File& f) { return listable(pathOf(f)); }

bool isUnlistableLink(const juce::File& f) { return isLinkOrJunction(f) && !isListableFolder(f); }

bool hasVisibleEntry(const juce::File& f) { return visibleEntryIn(pathOf(f)); }

juce::File freePath(const juce::File& f) { return fileOf(freeAt(pathOf(f))); }

juce::File freshCarryName(const juce::File& target, bool folder)
{
    // Staging beside the target lets the final step be a rename within one folder instead of
    // another copy.
    const fs::path holder = pathOf(target.getParentDirectory());
    for (int draw = 0; draw < 64; ++draw) {
        const std::string digits = juce::Uuid().toString().substring(0, kStagingDigits).toLowerCase().toStdString();
        const fs::path staging = holder / (std::string(kStagingPrefix) + digits);
        if (folder) {
            if (::mkdir(staging.c_str(), 0700) == 0)
                return fileOf(staging);
        } else {
            const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                return fileOf(staging);
            }
        }
        // Only a taken name is worth another draw; an error such as a missing permission would
        // just repeat.
        if (errno != EEXIST)
            break;
    }
    return {};
}

int renameWithRetry(const juce::File& from, const juce::File& to)
{
    const fs::path source = pathOf(from);
    const fs::path target = pathOf(to);
    // The copies are flushed as they are made; this flushes the staging item's
    // own entries, so that what the move publishes is on the device.
    if (platform::syncFile(source))
        return 2;
    for (int i = 0;; ++i) {
        if (!platform::renameNoReplace(source, target)) {
            // The move has already happened, so a failed flush here does not change the result.
            platform::syncFolder(target.parent_path());
            return 0;
        }
        if (present(target))
            return 1;
        if (i == 5)
            return 2;
        // Waits 25, 50, 100, 200 and 400 ms; the sixth failed attempt returns above without
        // waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(25 << i));
    }
}

bool copyToNewFile(const juce::File& from, const juce::File& to) { return copyToNew(pathOf(from), pathOf(to)); }

bool copyTree(const juce::File& from, const juce::File& to, LinkCounts& links, int depth)
{
    return copyFolder(pathOf(from), pathOf(to), links, depth);
}

bool deleteTree(const juce::File& f) { return deleteAt(pathOf(f)); }

void removeStaleCarries(const juce::File& folder)
{
    const fs::path holder = pathOf(folder);
    if (!folderAt(holder))
        return;
    const auto names = entriesOf(holder);
    if (!names)
        return;
    const std::time_t now = std::time(nullptr);
    for (const auto& name : *names) {
        if (!stagingName(name))
            continue;
        struct stat st {};
        const fs::path entry = holder / name;
        // The age comes from the modification time; one that lies in the future gives a negative
        // difference, and the item stays.
        if (lstatAt(entry, st) && !S_ISLNK(st.st_mode) && now - st.st_mtime > 86400)
            deleteAt(entry);
    }
}

namespace detail {

// With only /a present, /a/b/c yields /a/b/c and then /a/b. removeEmptyFolders relies on this
// order, because a parent can go only after its child.
std::vector<juce::File> missingFolders(const juce::File& holder)
{
    std::vector<juce::File> missing;
    for (fs::path p = pathOf(holder); !p.empty() && !present(p) && p != p.root_path(); p = p.parent_path())
        missing.push_back(fileOf(p));
    return missing;
}

bool makeFolders(const juce::File& folder) { return !platform::createFolders(pathOf(folder)); }

void removeEmptyFolders(const std::vector<juce::File>& folders)
{
    for (const auto& folder : folders)
        ::rmdir(pathOf(folder).c_str());
}

bool presentAt(const juce::File& f) { return present(pathOf(f)); }

} // namespace detail

bool CopyPlace::operator()(const juce::File& staging) const
{
    const fs::path s = pathOf(staging);
    if (!copyFolder(pathOf(former.places.folder), s, links, 0))
        return false;
    const fs::path a = s / former.places.companion.toStdString();
    const fs::path b = s / current.companion.toStdString();
    if (linkAt(a)) {
        // The settings file is carried as a file, whatever the link pointed at.
        const fs::path own = pathOf(companionFile(former.places));
        // The re-made link has to go first, since copyToNew refuses a taken name. If the former
        // settings path leads to no regular file, the copy simply has none.
        if (::unlink(a.c_str()) != 0 || (regularFileAt(own) && !copyToNew(own, a)))
            return false;
    }
    // When the former folder already holds an item under the current settings name, that item wins
    // and both stay as they are.
    if (a != b && present(a) && !present(b) && platform::renameNoReplace(a, b))
        return false;
    const fs::path folder = pathOf(current.folder);
    const fs::path inner = pathOf(current.inner);
    if (current.inner != juce::File() && inside(inner, folder)) {
        // Finds the inner folder's counterpart in staging: for /x/New and /x/New/Sub it is Sub
        // under the staging folder. The marker goes in only if the copy brought visible entries
        // there.
        const fs::path d = s / inner.lexically_normal().lexically_relative(folder.lexically_normal());
        const fs::path marker = d / kCarriedMarker;
        if (realFolder(d) && visibleEntryIn(d) && !present(marker)) {
            const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 || ::close(fd) != 0)
                return false;
        }
    }
    return true;
}

bool CopyPlaces::operator()(const juce::File& staging) const
{
    const fs::path s = pathOf(staging);
    if (!realFolder(s))
        return false;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto& c = candidates[i];
        const juce::String sub = c.subfolder ? *c.subfolder : (i == 0 ? juce::String() : c.name);
        fs::path d = (s / sub.toStdString()).lexically_normal();
        // A subfolder such as "../x" would leave the staging folder, so it falls back to the root.
        // An empty one ends here too: joining it only adds a trailing separator, which is not
        // strictly inside.
        if (d != s && !inside(d, s))
            d = s;
        if (d != s && present(d) && !realFolder(d))
            d = freeAt(d);
        // Recorded before the copy, so that a candidate whose copy fails is still reported, and
        // after freeAt, so that the name is the one really used.
        landed.emplace_back(c.name, d == s ? juce::String() : juce::String::fromUTF8(d.lexically_relative(s).c_str()));
        if (!copyFolder(pathOf(c.folder), d, links, 0))
            return false;
    }
    const fs::path marker = s / kCarriedMarker;
    if (!present(marker)) {
        // A marker that cannot be made does not undo the carry here, whereas CopyPlace fails in
        // that case.
        const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    return true;
}

bool CopyFile::operator()(const juce::File& staging) const
{
    // Without O_CREAT this opens only the file freshCarryName claimed, and the checks below insist
    // that it is still regular and empty. copyInto closes out, so only the early return closes it
    // here.
    const int out = ::open(pathOf(staging).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (out < 0)
        return false;
    if (::fstat(out, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) {
        ::close(out);
        return false;
    }
    return copyInto(pathOf(from), out);
}

Carried carryFormer(const Product& product, std::function<Places(const juce::String&)> places)
{
    Carried carried;
    if (!places)
        return carried;
    const juce::String currentName = textOf(product.name);
    std::vector<FormerPlaces> formers;
    for (const auto name : product.formerNames) {
        const juce::String former = textOf(name);
        // The current name is left out, as its places would be source and target at once.
        if (former.isNotEmpty() && former != currentName)
            formers.push_back({ former, places(former) });
    }
    const Places current = places(currentName);

    if (current.folder != juce::File()) {
        // Staging items stand beside their target: next to the data folder when all of it is
        // carried, inside it when only the settings file is. Both spots are cleared before a new
        // carry starts.
        removeStaleCarries(current.folder.getParentDirectory());
        if (current.companion.isNotEmpty())
            removeStaleCarries(current.folder);
    }
    if (current.inner != juce::File())
        removeStaleCarries(current.inner.getParentDirectory());

    LinkCounts links;
    carried.main = carryDataFolder(formers, current, links, carried.from);
    carried.inner = carryInnerFolder(formers, current, links, carried.innerFolders);
    carried.linksMade = links.made;
    carried.linksFailed = links.failed;
    return carried;
}

} // namespace korvex::appkit::migration
