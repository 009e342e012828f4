/*
 * Splits the first word of a build stamp into version and commit, and searches the whole text for
 * the local mark.
 */
#include "kit/appkit/BuildStamp.h"

namespace korvex::appkit {

BuildStamp parseBuildStamp(const juce::String& text)
{
    BuildStamp stamp;
    const auto t = text.trim();
    const auto first = t.upToFirstOccurrenceOf(" ", false, false);
    stamp.version = first.upToFirstOccurrenceOf("-", false, false);
    if (t.contains("(local)"))
        stamp.state = "local";
    if (first.endsWithIgnoreCase("-dirty"))
        stamp.state = stamp.state == "local" ? "local+dirty" : "dirty";
    // The cut at the next dash drops a dirty suffix from the commit.
    if (const int k = first.lastIndexOf("-g"); k > 0)
        stamp.commit = first.substring(k + 1).upToFirstOccurrenceOf("-", false, false);
    return stamp;
}

} // namespace korvex::appkit
