#pragma once

// An update checker for the header's tests and pictures: its settings live in
// memory only, and it never reaches the network.

#include "kit/appkit/UpdateChecker.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace test {

struct QuietChecker {
    QuietChecker()
        : settings(juce::File(), juce::PropertiesFile::Options {})
    {
        korvex::appkit::UpdateChecker::Config c;
        c.appId = "TestApp";
        c.currentVersion = "v0.4.0";
        c.settings = [this] { return &settings; };
        c.keyLastSeenLatest = "updateLastSeenLatest";
        c.makeRequest = [](const juce::URL&, const juce::String&, int) {
            return std::unique_ptr<korvex::appkit::UpdateChecker::Request>();
        };
        checker = std::make_unique<korvex::appkit::UpdateChecker>(std::move(c));
    }
    ~QuietChecker() { checker.reset(); }
    QuietChecker(const QuietChecker&) = delete;
    QuietChecker& operator=(const QuietChecker&) = delete;

    juce::PropertiesFile settings;
    std::unique_ptr<korvex::appkit::UpdateChecker> checker;
};

} // namespace test
