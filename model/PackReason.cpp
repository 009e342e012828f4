/*
 * Turns the outcome of opening a pack into the reason shown for it. Success gives an empty text,
 * and the library in use and the zip troubles have their own sentences. Any other kind falls
 * through to a sentence picked by the refusal's code, so the refusal is read only then.
 */
#include "model/PackReason.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

namespace tarn::packopen {

namespace {

const char* codeReason(int code)
{
    switch (code) {
    case 0: return "it breaks one of a pack's rules";
    case 1: return "the file could not be read, or the app's temporary folder could not be written";
    case 2: return "it is larger than a pack can be";
    case 3: return "it is not a Ferrow pack";
    case 4: return "it is a Ferrow library, not a pack: open it with Open another library in the gear's menu";
    case 5: return "a newer version of the app made it: update the app to open it";
    // The {n} is the placeholder that reasonText fills, so a reworded sentence must keep it.
    case 6: return "it was made with a pack format this version does not know (format step {n})";
    case 7: return "it is not a pack as the app writes one: its settings or its layout were changed";
    case 8: return "the file is damaged or incomplete";
    case 9: return "its contents do not match its seal: it was damaged or changed after it was made";
    case 10: return "the opening was cancelled";
    default: return "an error in the program";
    }
}

} // namespace

juce::String reasonText(int kind, const pack::detail::Refused& refused)
{
    switch (kind) {
    case kOpened: return {};
    case kLibraryInUse: return tarn::tr("it is the library in use, not a pack");
    case kZipUnreadable: return tarn::tr("the zip could not be read");
    case kZipWithoutPack: return tarn::tr("the zip holds no pack (a .ferrowpack file)");
    case kZipWithSeveralPacks: return tarn::tr("the zip holds more than one pack: unzip it and open them one by one");
    default: break;
    }
    // The number is filled in after tr, so tr gets a fixed sentence. Code 6 with formatStep 12
    // ends in "(format step 12)".
    return korvex::core::fill(tarn::tr(codeReason(refused.code)), { { "n", juce::String(refused.formatStep) } });
}

} // namespace tarn::packopen
