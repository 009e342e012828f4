/*
 * Checks the order in which names are listed, pair by pair in both directions and then through a
 * sort.
 */
#include "app/logic/NaturalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(NaturalOrder, DigitRunsByValueLettersWithoutCase)
{
    struct Row {
        const char* a;
        const char* b;
    }; // a comes before b
    // 7 comes before 57 by value. Case decides only between names otherwise equal, as in "Mic" and
    // "mic"; 7 and 007 tie, so the longer name goes last.
    for (const Row& r : { Row { "Shure SM7B", "Shure SM57" }, Row { "SM57", "SM58" }, Row { "a2", "A10" },
                          Row { "e906", "E906x" }, Row { "mic 7", "mic 007a" }, Row { "Mic", "mic" },
                          Row { "r-121", "R121" }, Row { "", "0" } }) {
        EXPECT_TRUE(tarn::naturalLess(r.a, r.b)) << r.a << " < " << r.b;
        EXPECT_FALSE(tarn::naturalLess(r.b, r.a)) << r.b << " < " << r.a;
    }
    std::vector<juce::String> names { "Shure SM58", "Shure SM57", "Shure SM7B" };
    std::sort(names.begin(), names.end(), tarn::naturalLess);
    EXPECT_EQ(names, (std::vector<juce::String> { "Shure SM7B", "Shure SM57", "Shure SM58" }));
}
