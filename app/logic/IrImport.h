#pragma once

// The rules of bringing IR files into an IR mix that need no window: the cut
// and the onset shift of each IR, and the microphone model a file's name
// points to.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::irimport {

// An IR mix holds at most this many IRs.
inline constexpr int maxIrs = 8;
// The IR kept of each file, in seconds at the mix's rate.
inline constexpr double keptSeconds = 2.0;
// What is read of a file, in seconds at its own rate: the part kept and a
// second more, so that neither the resampler's edge nor an onset shift of up
// to a second reaches into the part kept.
inline constexpr double readSeconds = keptSeconds + 1.0;

// The IR cut to rate × seconds samples and, with a reference onset (not
// negative), moved by whole samples so that its onset lands on the
// reference: a later onset moves earlier (zeros at the end, the length
// kept), an earlier one later (zeros in front, longer by the shift), never
// longer than the cut.
std::vector<double> fitIrToOnset(std::vector<double> ir, double rate, std::int64_t referenceOnset, double seconds);

// The words of the text: runs of ASCII letters (lower-cased) and digits;
// every other byte, every byte of a non-ASCII character included, ends a word.
std::vector<std::string> alnumWords(std::string_view text);

// The one model name of the catalog (in its order) that the file name
// (without its extension) points to: the name whose last word is a word of
// the file name, else the one whose last word's digits (more than two) are;
// empty when none or several do.
std::string guessMicModel(std::string_view fileStem, const std::vector<std::string>& modelNames);

} // namespace tarn::irimport
