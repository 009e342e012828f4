// The pack maker's words: every problem of the plan, the rates line, the
// licence file, the outcome's log line and the outcome on the status line.

#include "app/pages/ExportTab.h"
#include "app/panels/PackMaker.h"

#include "tests/app/PackFixture.h"

#include <gtest/gtest.h>

using tarn::exportplan::Problem;
using tarn::packexport::Built;
using test::pack::PackMaker;
using test::pack::PackTest;
namespace kinds = tarn::packexport::kinds;

namespace {

// The defaults let a case name just the values its code uses: problem(8, 9) is code 8 for take 9,
// with no mics, mix, path or verdict.
Problem problem(std::int32_t code, std::int32_t take = 0, std::vector<std::int32_t> mics = {}, std::string mix = {},
                std::string path = {}, tarn::exportplan::Verdict verdict = {})
{
    return { code, take, std::move(mics), std::move(mix), std::move(path), std::move(verdict) };
}

} // namespace

TEST_F(PackTest, EveryProblemHasItsWords)
{
    auto& m = makeMaker();
    m.load();
    // Stops the test here if the fixture differs, since takes[0] is read below. The cases also
    // need takes 1 and 2 to exist and 7 and 9 not to.
    ASSERT_EQ(m.source().takes.size(), 2u);

    // With both flags set the row must offer the current rig. The expected words come from
    // heldBackRow() itself, so those cases check the name and verdict handed to it, not its
    // wording.
    tarn::exportplan::Verdict heldForRig;
    heldForRig.noRig = true;
    heldForRig.confirmable = true;
    const auto take1 = m.source().takes[0].take.id;

    // A case that leaves out the last two values expects no offer and take id 0. Code 10 for take
    // 7 still makes the offer, but with id 0, as no loaded take has that number. Where mics are
    // listed, both the noun and the verb follow their count: { 3 } gives "mic 3 names", { 2, 5 }
    // gives "mics 2, 5 name". Codes 18 and -1 lie on either side of the known range and must give
    // an empty text.
    const struct {
        Problem problem;
        juce::String words;
        bool offer = false;
        std::int64_t take = 0;
    } cases[] = {
        { problem(3), "Tick at least one captured take." },
        { problem(4), "Tick at least one rate on the Export page." },
        { problem(5), "Tick at least one length on the Export page." },
        { problem(6), "Wait for the capture to finish." },
        { problem(7), "This session was opened from a pack: its IRs are not packed again." },
        { problem(8, 1), "Take 1: it could not be read." },
        { problem(8, 9), "9: it could not be read." }, // no take of that number: the bare number
        { problem(9, 2), "Take 2 is an IR mix: a pack carries captured takes only." },
        { problem(10, 1, {}, {}, {}, heldForRig), tarn::heldBackRow("Take 1", heldForRig), true, take1.value },
        { problem(10, 7, {}, {}, {}, heldForRig), tarn::heldBackRow("7", heldForRig), true, 0 },
        { problem(11, 1, { 3 }), "Take 1: mic 3 names no model." },
        { problem(11, 1, { 2, 5 }), "Take 1: mics 2, 5 name no model." },
        { problem(12, 2, { 1 }), "Take 2: mic 1 states no distance." },
        { problem(12, 2, { 1, 2, 4 }), "Take 2: mics 1, 2, 4 state no distance." },
        { problem(13, 1), "Take 1: tick at least one mic." },
        { problem(14, 2), "Take 2: tick at least one mix." },
        { problem(15, 1, { 2 }, "Warm"),
          "Take 1: mic 2 is left out but heard in the mix \"Warm\": mute it there, or tick it." },
        { problem(15, 1, { 1, 2 }, "A & B"),
          "Take 1: mics 1, 2 are left out but heard in the mix \"A & B\": mute them there, or tick them." },
        { problem(16, 2, {}, {}, "48kHz/1024/BS-SM57-A-take2.wav"),
          "Two files would be named 48kHz/1024/BS-SM57-A-take2.wav." },
        { problem(17),
          "The pack is too big for one zip: at most 65,534 files and 3 GiB of audio. Tick fewer takes, rates or lengths." },
        { problem(18), "" },
        { problem(-1), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.problem.code) + " take " + std::to_string(c.problem.take));
        const auto row = m.problemRow(c.problem);
        EXPECT_EQ(row.text, c.words);
        EXPECT_EQ(row.offerCurrentRig, c.offer);
        // The row carries the take's id from the session, while the problem carries its number in
        // the list.
        EXPECT_EQ(row.take.value, c.take);
    }

    // Codes 0 to 2 follow the field as it stands, whatever the problem says.
    const struct {
        int code;
        // A reference to the dialog's own field, because problemRow() reads the text from there.
        // The problem passed in holds nothing but the code.
        juce::TextEditor& field;
        juce::String text;
        const char* words;
    } fields[] = {
        { 0, m.dialog().titleField, "", "Give the pack a title." },
        { 0, m.dialog().titleField, "   ", "Give the pack a title." },
        { 0, m.dialog().titleField, juce::String::repeatedString("x", 201),
          "The title is too long: at most 200 characters." },
        { 1, m.dialog().authorField, "", "Name the pack's author." },
        { 1, m.dialog().authorField, juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 201),
          "The author's name is too long: at most 200 characters." },
        { 2, m.dialog().licenceField, " \n\t ", "Pick a licence, or write your own." },
        { 2, m.dialog().licenceField, juce::String::repeatedString("y", 20001),
          "The licence is too long: at most 20000 characters." },
    };
    for (const auto& f : fields) {
        SCOPED_TRACE("code " + std::to_string(f.code) + " with " + std::to_string(f.text.length()) + " characters");
        // Zero lifts the field's length limit and its filter of characters. The answer then rests
        // on the length check behind problemRow(), tried at one past each limit: 201 for 200 and
        // 20001 for 20000.
        f.field.setInputRestrictions(0);
        f.field.setText(f.text, false);
        // Text of nothing but spaces, tabs or line breaks counts as empty and gets the same words
        // as "".
        EXPECT_EQ(m.problemRow(problem(f.code)).text, f.words);
    }
}

TEST(PackWords, TheRatesLineRepeatsTheExportPagesTicks)
{
    ExportTab tab;
    // Clears every toggle before ticking the ones asked for, so a call does not depend on the one
    // before. The numbers are positions in the tab's arrays, counted from 0: rate 1 is 48 kHz and
    // length 3 is 200 ms.
    auto tick = [&tab](std::initializer_list<int> rates, std::initializer_list<int> lengths) {
        for (auto& t : tab.rates)
            t.setToggleState(false, juce::dontSendNotification);
        for (auto& t : tab.lengths)
            t.setToggleState(false, juce::dontSendNotification);
        for (int i : rates)
            tab.rates[static_cast<std::size_t>(i)].setToggleState(true, juce::dontSendNotification);
        for (int i : lengths)
            tab.lengths[static_cast<std::size_t>(i)].setToggleState(true, juce::dontSendNotification);
        return PackMaker::ratesLine(tab);
    };
    EXPECT_EQ(tick({}, {}), "Rates: none. Lengths: none. As ticked on the Export page.");
    EXPECT_EQ(tick({ 1 }, {}), "Rates: 48 kHz. Lengths: none. As ticked on the Export page.");
    EXPECT_EQ(tick({}, { 3 }), "Rates: none. Lengths: 200 ms. As ticked on the Export page.");
    // The ticks are given out of order, yet the line follows the page: rates { 2, 0 } read 44.1
    // kHz, then 96 kHz. Lengths in samples stand without a unit, and those in milliseconds carry
    // "ms".
    EXPECT_EQ(tick({ 2, 0 }, { 4, 0, 2 }),
              "Rates: 44.1 kHz, 96 kHz. Lengths: 1024, 4096, 500 ms. As ticked on the Export page.");
}

TEST_F(PackTest, TheLicenceFileAndTheLogLine)
{
    auto& m = makeMaker();
    // The two empty optionals are the credits and the notes, and an absent one leaves out its
    // heading as well.
    PackMaker::Fields f { "Blue Room", "Ada Quill", "\n\nAny use.", std::nullopt, std::nullopt };
    // The licence is kept as typed, with its leading line breaks: the heading's own "\n" and the
    // two of the text make three before "Any use.".
    EXPECT_EQ(m.licenceText(f), "Blue Room, by Ada Quill\n\nLicence\n\n\nAny use.\n\nMade with Ferrow v0.4.0.\n");
    f.credits = "Bea on guitar";
    f.notes = "Room mic\nat 2 m";
    EXPECT_EQ(m.licenceText(f), "Blue Room, by Ada Quill\n\nLicence\n\n\nAny use.\n\nCredits\nBea on guitar\n\nNotes\n"
                                "Room mic\nat 2 m\n\nMade with Ferrow v0.4.0.\n");

    Built made;
    // An outcome as constructed, with nothing filled in, has no log line.
    EXPECT_EQ(PackMaker::outcomeLog(made), "");
    Built failed;
    failed.kind = kinds::notMade;
    failed.text = "the temp folder: Not a directory";
    EXPECT_EQ(PackMaker::outcomeLog(failed), "Make pack: the temp folder: Not a directory");
    Built refused;
    refused.kind = kinds::packRefused;
    // Just the two texts of the refusal reach the log; the number 8 does not appear in the line.
    refused.refusal = tarn::pack::detail::Refused { 8, "the pack's content breaks its rules", "take 1" };
    // The outcome's own text is still empty here, but its place is kept, so two spaces stand
    // between the colon and the first bar.
    EXPECT_EQ(PackMaker::outcomeLog(refused), "Make pack:  | the pack's content breaks its rules | take 1");
    refused.text = "The pack was not written";
    EXPECT_EQ(PackMaker::outcomeLog(refused),
              "Make pack: The pack was not written | the pack's content breaks its rules | take 1");
}

TEST_F(PackTest, AnOutcomeShowsOnTheStatusLineInItsColour)
{
    auto& m = makeMaker();
    const juce::File zip("/home/ada/Blue Room.zip");
    auto built = [](int kind) {
        Built b;
        b.kind = kind;
        return b;
    };
    Built saved = built(kinds::made);
    saved.files = 12;
    // Five bytes over 3 MiB must still read as "3 MiB", so a small remainder is not shown.
    saved.bytes = 3 * 1024 * 1024 + 5;
    // The tally is left without a failed file, yet the words say "1 file(s)": a missing file is
    // reported as at least one.
    Built noneFailed = built(kinds::fileMissing);
    Built twoFailed = built(kinds::fileMissing);
    twoFailed.tally.failed = 2;
    // Two files are listed, but the message names just the first, which keeps the line short.
    twoFailed.tally.failedFiles = { "48kHz/1024/A.wav", "48kHz/1024/B.wav" };
    // A copy of the case above with the cause added, so the only change in the words is the reason
    // in brackets after the file.
    Built refusedWrite = twoFailed;
    refusedWrite.tally.error = std::make_error_code(std::errc::permission_denied);
    refusedWrite.tally.errorFile = "48kHz/1024/A.wav";
    Built fullDisk = built(kinds::notMade);
    // A full disk has its own words, "the disk is full", in the place where the permission error
    // above is named.
    fullDisk.error = std::make_error_code(std::errc::no_space_on_device);
    Built readBack = built(kinds::packRefused);
    // Same kind as the plain packRefused case. This flag alone turns "could not be written" into
    // "did not pass its own checks".
    readBack.refusedOnReadBack = true;

    const struct {
        Built outcome;
        const char* text;
        bool good;
    } cases[] = {
        { saved, "Pack saved: /home/ada/Blue Room.zip (12 files, 3 MiB).", true },
        { built(kinds::cancelled), "Cancelled: no pack was saved.", false },
        { built(kinds::planMismatch),
          "The pack was not made: its files and its contents do not agree. Close this window and make it again.",
          false },
        { noneFailed, "The pack was not made: 1 file(s) could not be written.", false },
        { twoFailed,
          "The pack was not made: 2 file(s) could not be written. 48kHz/1024/A.wav could not be written.", false },
        { refusedWrite,
          "The pack was not made: 2 file(s) could not be written. 48kHz/1024/A.wav could not be written (permission "
          "denied).",
          false },
        { built(kinds::packRefused), "The pack was not made: its .ferrowpack could not be written.", false },
        { readBack, "The pack was not made: its .ferrowpack did not pass its own checks.", false },
        { built(kinds::differs), "The pack was not made: its .ferrowpack read back differs from what was written.",
          false },
        { built(kinds::notMade),
          "The pack was not made: a file could not be written in the temp folder or beside the zip.", false },
        { fullDisk,
          "The pack was not made: a file could not be written in the temp folder or beside the zip (the disk is "
          "full).",
          false },
    };
    auto& line = m.dialog().resultLine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts each case from another text in the good colour, so a failure must change both.
        // Leftovers of the previous case cannot pass for a result.
        m.setStatus("before", true);
        m.finished(c.outcome, zip);
        EXPECT_EQ(line.getText(), c.text);
        // The tooltip repeats the whole message, so it can be read where the line is too narrow
        // for it.
        EXPECT_EQ(line.getTooltip(), c.text);
        EXPECT_EQ(line.findColour(juce::Label::textColourId),
                  c.good ? juce::Colour(0xff90ee90) : juce::Colour(0xffff0000).withAlpha(0.9f).brighter(0.4f));
        EXPECT_FALSE(m.dialog().busy());
    }
    // A kind beyond the table says nothing new.
    m.setStatus("before", true);
    // The text set just before must stay, so an unknown kind neither clears the line nor shows the
    // words of another kind.
    m.finished(built(7), zip);
    EXPECT_EQ(line.getText(), "before");
}
