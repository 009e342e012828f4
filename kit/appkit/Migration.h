#pragma once

// Carrying a data folder left under a former product name over to the current
// one: the former folder (or only its settings file) is copied beside the
// target under a staging name and moved into place in one step. Former folders
// are only read. Links are re-made, never followed; mount points are never
// copied into. Nothing here throws or reports: outcomes are codes.

#include "kit/appkit/Product.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace korvex::appkit::migration {

// Outcome of a carry.
inline constexpr std::int32_t kNothingToCarry = 0;
inline constexpr std::int32_t kAlreadyPresent = 1; // the target exists, or appeared meanwhile
inline constexpr std::int32_t kCarried = 2;
inline constexpr std::int32_t kFailed = 3;

// The places of one product name.
struct Places
{
    juce::File folder;     // its data folder
    juce::String companion; // the settings file's name inside it
    juce::File inner;      // an inner folder carried on its own; empty when none
    std::optional<juce::String> subfolder; // where a former inner folder lands inside the carried one
};

struct FormerPlaces
{
    juce::String name;
    Places places;
};

struct InnerSource
{
    juce::String name;
    juce::File folder;
    std::optional<juce::String> subfolder;
};

struct Carried
{
    std::int32_t main = kNothingToCarry; // the data folder's carry
    juce::String from;                   // the former name carried from (outcome 2 or 3)
    std::int32_t inner = kNothingToCarry; // the inner folder's carry
    // Each former inner folder that went into the carried one: its former name
    // and where it landed, relative to the carried folder (empty = its root).
    std::vector<std::pair<juce::String, juce::String>> innerFolders;
    std::int32_t linksMade = 0;
    std::int32_t linksFailed = 0; // links not re-made, and mount points not copied into
};

// Links met while copying.
struct LinkCounts
{
    std::int32_t made = 0;
    std::int32_t failed = 0;
};

// The marker written into a folder that received carried inner folders.
inline constexpr const char* kCarriedMarker = ".vl-carried";

// The whole carry-over for the product's former names, in their order; the
// function gives the places of a name. An empty function carries nothing.
Carried carryFormer(const Product& product, std::function<Places(const juce::String&)> places);

// A symbolic link (not followed).
bool isLinkOrJunction(const juce::File& f);
// A folder whose entries can be listed (through a link too).
bool isListableFolder(const juce::File& f);
// A link that is not a listable folder.
bool isUnlistableLink(const juce::File& f);
// Holds an entry whose name does not start with ".".
bool hasVisibleEntry(const juce::File& f);
// f when nothing stands there, else the first free "name (n).ext", n from 2.
juce::File freePath(const juce::File& f);
// Claims a new staging item beside the target, ".vl-carry-" and 8 lower-case
// hexadecimal digits: made as an empty folder or an empty file, so that no
// other carry can take the same name. Empty when none can be made.
juce::File freshCarryName(const juce::File& target, bool folder);
// Moves a staging item onto a target that must not exist, with write-through:
// 0 done, 1 the target came into being meanwhile, 2 gave up (after 6 attempts
// over 775 ms of waiting).
int renameWithRetry(const juce::File& from, const juce::File& to);
// Copies a regular file to a new file (never onto anything there), flushed to
// the device; a failed copy leaves no file behind.
bool copyToNewFile(const juce::File& from, const juce::File& to);
// Copies a folder's tree into `to` (made, or merged into), skipping markers;
// links are re-made and counted, mount points counted as failed links.
// Deeper than 128 levels fails.
bool copyTree(const juce::File& from, const juce::File& to, LinkCounts& links, int depth = 0);
// Removes f and, unless it is a link or a mount point, everything under it.
bool deleteTree(const juce::File& f);
// Removes staging items in the folder that are more than a day old; younger
// ones may belong to a carry running now.
void removeStaleCarries(const juce::File& folder);

namespace detail {
// For carry: the missing folders above the target's holder, nearest first, up
// to the first that exists, is a link or is the root.
std::vector<juce::File> missingFolders(const juce::File& holder);
bool makeFolders(const juce::File& folder);
void removeEmptyFolders(const std::vector<juce::File>& folders);
bool presentAt(const juce::File& f);
} // namespace detail

// Builds the target beside itself with the policy and moves it into place.
// The policy is called with the claimed staging item (an empty folder when
// Policy::stagesFolder, else an empty file) and says whether it filled it.
// Returns 2 carried, 1 the target is there (nothing changed), 3 failed; a
// failure leaves no staging item and none of the folders it made.
template <typename Policy>
std::int32_t carry(const juce::File& target, Policy& policy)
{
    const juce::File holder = target.getParentDirectory();
    const auto made = detail::missingFolders(holder);
    juce::File staging;
    if (detail::makeFolders(holder)) {
        staging = freshCarryName(target, Policy::stagesFolder);
        if (staging != juce::File() && policy(staging) && renameWithRetry(staging, target) == 0)
            return kCarried;
    }
    if (staging != juce::File())
        deleteTree(staging);
    detail::removeEmptyFolders(made);
    return detail::presentAt(target) ? kAlreadyPresent : kFailed;
}

// The policy of a whole data folder: the former folder's tree, its settings
// file under the current name, and a marker in a current inner folder that
// lies inside the data folder.
struct CopyPlace
{
    static constexpr bool stagesFolder = true;
    const FormerPlaces& former;
    const Places& current;
    LinkCounts& links;
    bool operator()(const juce::File& staging) const;
};

// The policy of the inner folder: each candidate's tree in its subfolder.
struct CopyPlaces
{
    static constexpr bool stagesFolder = true;
    const std::vector<InnerSource>& candidates;
    std::vector<std::pair<juce::String, juce::String>>& landed;
    LinkCounts& links;
    bool operator()(const juce::File& staging) const;
};

// The policy of a single file: the former file's bytes.
struct CopyFile
{
    static constexpr bool stagesFolder = false;
    juce::File from;
    bool operator()(const juce::File& staging) const;
};

} // namespace korvex::appkit::migration
