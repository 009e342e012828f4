/*
 * Prepares an imported impulse response and guesses its microphone from the file name.
 * fitIrToOnset cuts the response to the allowed length before it looks for the onset, then shifts
 * it to the reference. guessMicModel compares lower-case words from alnumWords and answers only
 * when a single model fits.
 */
#include "app/logic/IrImport.h"

#include "audio/IrHelpers.h"

#include <algorithm>
#include <cmath>

namespace tarn::irimport {

std::vector<double> fitIrToOnset(std::vector<double> ir, double rate, std::int64_t referenceOnset, double seconds)
{
    const auto longest = static_cast<std::size_t>(std::max(0.0, std::round(rate * seconds)));
    if (ir.size() > longest)
        ir.resize(longest);
    // A negative reference means there is no onset to match, so only the length limit applies.
    if (referenceOnset < 0 || ir.empty())
        return ir;
    const auto onset = static_cast<std::int64_t>(tq::onsetOf(ir, rate));
    if (onset == referenceOnset)
        return ir;
    const std::int64_t shift = referenceOnset - onset;
    // With the reference at 100 and the onset at 60 the shift is 40, and the response may grow by
    // 40 samples, up to longest, to keep its tail.
    const std::size_t grown = ir.size() + static_cast<std::size_t>(std::max<std::int64_t>(shift, 0));
    return tq::shiftWhole(ir, shift, std::min(longest, grown));
}

std::vector<std::string> alnumWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            word.push_back(c);
        } else if (c >= 'A' && c <= 'Z') {
            word.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            // A moved-from string has no guaranteed content, so it is cleared before reuse.
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

std::string guessMicModel(std::string_view fileStem, const std::vector<std::string>& modelNames)
{
    const auto fileWords = alnumWords(fileStem);
    const auto inFile = [&fileWords](const std::string& word) {
        return std::find(fileWords.begin(), fileWords.end(), word) != fileWords.end();
    };
    const std::string* exact = nullptr;
    const std::string* byNumber = nullptr;
    int exactCount = 0;
    int numberCount = 0;
    for (const auto& name : modelNames) {
        const auto words = alnumWords(name);
        if (words.empty())
            continue;
        // Only the model name's last word is compared. A key "ab421" also matches a file word
        // "421"; two digits, as in "sm57", are too few for that.
        const auto& key = words.back();
        std::string number;
        std::copy_if(key.begin(), key.end(), std::back_inserter(number), [](char c) { return c >= '0' && c <= '9'; });
        if (inFile(key)) {
            exact = &name;
            ++exactCount;
        } else if (number.size() > 2 && inFile(number)) {
            byNumber = &name;
            ++numberCount;
        }
    }
    // Two exact matches are ambiguous and give an empty name, without falling back to the number.
    if (exactCount == 1)
        return *exact;
    if (exactCount == 0 && numberCount == 1)
        return *byNumber;
    return {};
}

} // namespace tarn::irimport
