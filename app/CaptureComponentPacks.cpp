// Opening guitarist's packs.

#include "app/CaptureComponent.h"

#include <cstdio>

// Until packs are opened here, the file asked for is written to standard
// output ("pack: <path>").
void CaptureComponent::openPackFile(const juce::File& file)
{
    const std::string line = "pack: " + file.getFullPathName().toStdString() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// Until packs are opened here there is nothing to choose.
void CaptureComponent::openPackChooser()
{
}

juce::String CaptureComponent::openPackReport()
{
    return packMaker.openReport();
}

bool CaptureComponent::isInterestedInFileDrag(const juce::StringArray&)
{
    return false;
}

void CaptureComponent::filesDropped(const juce::StringArray&, int, int)
{
}
