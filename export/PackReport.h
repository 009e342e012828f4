#pragma once

// The report page that goes into a pack: the pack's title and author, one tab
// per take with its rig, mixes, placement figure and microphones, then the
// licence, credits and notes. One self-contained page without script.

#include "export/ReportHtml.h"
#include "model/PackModel.h"

#include <string>

namespace tarn::packreport {

// The page as UTF-8 text; every text of the pack is escaped.
std::string html(const tarn::pack::Contents& contents, const Look& look);

} // namespace tarn::packreport
