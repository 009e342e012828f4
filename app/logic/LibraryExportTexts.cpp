/*
 * Builds the texts around a library copy: the dated default file name, the target made from the
 * user's choice, and the message for a copy that worked or was refused. Both messages end with the
 * same helper's sentences about leftover files, so leftovers are reported alike in either case;
 * only the separator differs, a blank in the status line and an empty line in the notice.
 */
#include "app/logic/LibraryExportTexts.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "library/OpenLibrary.h"

namespace tarn::libraryexport {

namespace {

juce::String textOf(const std::filesystem::path& path)
{
    // Reads the path's native characters as UTF-8, which needs a platform whose paths are stored
    // as char.
    return juce::String::fromUTF8(path.c_str());
}

// The sentences about what a copy left, each after the separator.
juce::String leftovers(const tarn::library::ExportOutcome& outcome, const juce::String& separator)
{
    juce::String text;
    for (const auto& path : outcome.leftBehind)
        text << separator
             << korvex::core::fill(tarn::tr("A partial copy is left at {file}: it may be deleted."),
                                   {{"file", textOf(path)}});
    for (const auto& path : outcome.leftAlone)
        text << separator
             << korvex::core::fill(
                    tarn::tr("Another file now stands at {file}, where a partial copy was: it was left alone."),
                    {{"file", textOf(path)}});
    return text;
}

} // namespace

juce::String defaultName(const juce::Time& now)
{
    return "Ferrow " + now.formatted("%Y-%m-%d") + ".ferrowlibrary";
}

Target targetFor(const juce::File& chosen)
{
    const auto extension = chosen.getFileExtension();
    if (extension.equalsIgnoreCase(".ferrowlibrary") || extension.equalsIgnoreCase(".db"))
        return {chosen, chosen.exists()};
    // The ending is appended, not swapped: "takes.v2" becomes "takes.v2.ferrowlibrary". The user
    // was asked about the chosen name and not this one, so no overwriting was agreed to.
    return {juce::File(chosen.getFullPathName() + ".ferrowlibrary"), false};
}

juce::String exportedText(const juce::File& target, const tarn::library::ExportOutcome& outcome)
{
    const auto line = outcome.state == tarn::library::ExportOutcome::confirmed
                          ? tarn::tr("The library was exported to {file}.")
                          : tarn::tr("The library was exported to {file}, but the drive did not confirm it was "
                                     "written: check the copy before you rely on it.");
    return korvex::core::fill(line, {{"file", target.getFullPathName()}}) + leftovers(outcome, " ");
}

juce::String notExportedText(const juce::File& target, const tarn::library::detail::Refusal& refusal,
                             const tarn::library::ExportOutcome& outcome)
{
    using tarn::library::detail::Refusal;
    auto why = tarn::library::placeText(refusal, true);
    if (why.isEmpty()) {
        // Reached only when the place gave no wording. These two codes get advice fit for choosing
        // a copy's name; the others use the library's general text.
        if (refusal.code == Refusal::nameTaken)
            why = tarn::tr("a file with that name is already there - choose another name");
        else if (refusal.code == Refusal::inUse)
            why = tarn::tr("it is the library in use - choose another name");
        else
            why = tarn::library::codeText(refusal.code);
    }
    return korvex::core::fill(tarn::tr("The library was not exported: {why}.\n\n{file}"),
                              {{"why", why}, {"file", target.getFullPathName()}})
        + leftovers(outcome, "\n\n");
}

} // namespace tarn::libraryexport
