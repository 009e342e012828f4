/*
 * Walks both names from the front and lets the first difference decide: whole digit runs where
 * both have a digit, else one character of each.
 */
#include "app/logic/NaturalOrder.h"

namespace tarn {

namespace {

bool isDigit(juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// The digit run at p, its leading zeros skipped; p moves past the run.
juce::String digitRun(juce::String::CharPointerType& p)
{
    // The last digit stays even when it is zero: "007" gives "7", "000" gives "0".
    while (*p == '0' && isDigit(p[1]))
        ++p;
    juce::String run;
    while (isDigit(*p))
        run << juce::String::charToString(p.getAndAdvance());
    return run;
}

} // namespace

bool naturalLess(const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer();
    auto q = b.getCharPointer();
    while (!p.isEmpty() && !q.isEmpty()) {
        if (isDigit(*p) && isDigit(*q)) {
            const juce::String x = digitRun(p);
            const juce::String y = digitRun(q);
            // Without leading zeros the longer run is the larger number, so 9 precedes 10 and no
            // run can overflow.
            if (x.length() != y.length())
                return x.length() < y.length();
            if (const int c = x.compare(y); c != 0)
                return c < 0;
            continue;
        }
        const juce::juce_wchar x = juce::CharacterFunctions::toLowerCase(p.getAndAdvance());
        const juce::juce_wchar y = juce::CharacterFunctions::toLowerCase(q.getAndAdvance());
        if (x != y)
            return x < y;
    }
    if (p.isEmpty() != q.isEmpty())
        return p.isEmpty();
    // Reached by pairs such as "a01" and "a1".
    return a.compare(b) < 0;
}

} // namespace tarn
