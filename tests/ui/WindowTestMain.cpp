// The main of every test program of window code: the tests run on a virtual
// display of their own, with JUCE's GUI started on this thread (the message
// thread). Listing the tests (CTest's discovery) starts neither.

#include "tests/ui/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    test::ui::VirtualDisplay display;
    if (!display.running()) {
        std::fprintf(stderr, "window tests: %s\n", display.error().c_str());
        return 1;
    }
    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        result = RUN_ALL_TESTS();
    }
    return result;
}
