#pragma once

// The data folder: where "library.db" and "settings.xml" live. By default it
// is the "Ferrow" folder in the user's roaming data folder
// ($XDG_DATA_HOME, else ~/.local/share); the environment variable
// FERROW_DATA_DIR, when set and not empty, names another one by its full path
// (and lets several instances run). Start-up checks the variable before
// anything asks for the folder, so everyone else just calls dataFolder().

#include "kit/appkit/Migration.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarn::appdata {

// What FERROW_DATA_DIR holds.
struct EnvFolder
{
    enum Kind : int {
        unset = 0,    // absent or empty
        absolute = 1, // starts with "/"
        relative = 2,
        notUtf8 = 3,
    };
    int kind = unset;
    std::filesystem::path path; // for kinds 1 and 2: the text as written (kind 1 resolved by envFolder)
};

// Why start-up refuses the variable.
enum class Start : int {
    relativePath = 1,
    notUtf8 = 2,
    cannotMake = 3,
};

// The variable's bytes as the environment holds them; empty when unset.
std::string envText();

// The variable classified, its path as written.
EnvFolder readEnvFolder();

// The variable classified, an absolute path resolved: its canonical form once
// it names a folder (kept until the variable's text changes), else as near to
// canonical as the path allows.
EnvFolder envFolder();

// The data folder: the default folder, or the variable's resolved folder;
// empty for a variable that start-up refuses.
juce::File dataFolder();

// The "Ferrow" folder in the user's roaming data folder.
juce::File defaultFolder();

// Whether this start may run beside another instance: exactly when the
// variable is set and not empty, whatever it holds.
bool severalInstancesAllowed();

// Start-up's check of the variable: a relative or non-UTF-8 text is refused;
// an absolute path is made with its missing parents (each made owner-only)
// and refused when no folder stands there then.
std::optional<Start> settleEnvFolder();

// The refusal: "The data folder could not be used: {why}.\n\n{folder}", with
// the folder's text as given (the variable's bytes for standard error; the
// same made showable for the alert).
std::string refusalMessage(Start reason, std::string_view folderText);

// Carries a data folder left under a former product name into the default
// one, once (only while the variable is unset); nothing is shown or logged.
korvex::appkit::migration::Carried carryFormerName(const juce::File& applicationData);

} // namespace tarn::appdata
