#pragma once

// The session bundle's two reports: a self-contained HTML page and the same
// facts as Markdown text.

#include "export/ReportRows.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::report {

// The HTML report, one line of text; every text of the session and its takes
// is escaped.
juce::String reportHtml(const juce::String& session, const tarn::SessionMeta& rig, const juce::String& interface,
                        const std::vector<TakeRow>& rows);

// The Markdown report with "\n" line ends; every text of the session and its
// takes is escaped so that Markdown shows it as it is.
juce::String reportMd(const juce::String& session, const tarn::SessionMeta& rig, const juce::String& interface,
                      const std::vector<TakeRow>& rows);

namespace detail {

// The rig's lines, each word passed through `text`: the cabinet with its
// details, the instrument and enclosure, the amp and the room (the last two
// empty when there is nothing to say).
struct RigLines
{
    std::string cabinet;
    std::string instrument;
    std::string amp;
    std::string room;
};

RigLines rigLines(const tarn::SessionMeta& rig, const std::function<std::string(const std::string&)>& text,
                  std::string_view countSeparator);

// The rig block of an HTML report, words escaped.
juce::String rigHtml(const tarn::SessionMeta& rig);
// The rig lines of the Markdown report, "- cabinet: ..." and so on.
juce::String rigMd(const tarn::SessionMeta& rig);

} // namespace detail

} // namespace tarn::report
