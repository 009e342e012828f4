// The main of the window tests: they run on a virtual display of their own,
// with JUCE's GUI started on this thread (the message thread).

#include "tests/app/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    test::VirtualDisplay display;
    if (display.name().empty())
        return 1;
    juce::JUCEApplicationBase::createInstance = [] { return static_cast<juce::JUCEApplicationBase*>(nullptr); };
    ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        result = RUN_ALL_TESTS();
    }
    return result;
}
