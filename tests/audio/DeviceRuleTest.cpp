/*
 * Runs the device rule against scripted device types, so that failed opens, refused rates,
 * unplugging and the clock are all set from the test. The first part checks the rule's static text
 * and table functions; the later tests mostly share a fixture with a device manager, a settings
 * file on disk and a rule that reads its time from a member. A typical test scripts a device,
 * picks it through the rule, lets queued messages run, and then compares the rule's state with the
 * counters the scripted device kept. Scripts have to be set before the call that opens the device,
 * because the open is what meets them.
 */
#include "audio/DeviceRule.h"

#include "tests/audio/MessagePump.h"
#include "tests/audio/ScriptedDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace {

using Choice = tarn::DeviceRule::Choice;
using Rule = tarn::DeviceRule;

// ---------------------------------------------------------------- texts and tables

struct OutputsCase {
    std::string text;
    // Exclusive upper bound for an output number: with limit 8 the highest one accepted is 7.
    int limit;
    std::vector<int> expected;
};

class OutputsText : public ::testing::TestWithParam<OutputsCase> {};

// Pieces that are not plain digits are dropped, duplicates merge and the result is sorted:
// "3,1,x,1,0042,-2" gives {1, 3}. Leading zeros are fine up to three characters, so "007" reads as
// 7, while "1000" is dropped even under a limit of 1024.
TEST_P(OutputsText, ReadsOnlyShortDecimalPiecesBelowTheLimit)
{
    const auto& c = GetParam();
    const auto got = Rule::outputsFromText(c.text, c.limit);
    EXPECT_EQ(got, c.expected) << "\"" << c.text << "\" limit " << c.limit;
    // The list written back reads the same.
    EXPECT_EQ(Rule::outputsFromText(Rule::outputsToText(got), c.limit), got);
}

// When no piece survives, the answer is the default {0, 1} cut to the limit: "5" gives {0} at
// limit 1 and nothing at limit 0. A space spoils its piece, so " 1,2 " loses both numbers and also
// ends at the default.
INSTANTIATE_TEST_SUITE_P(Table, OutputsText,
                         ::testing::Values(OutputsCase{"3,1,x,1,0042,-2", 8, {1, 3}}, OutputsCase{"", 8, {0, 1}},
                                           OutputsCase{"9", 4, {0, 1}}, OutputsCase{"5", 1, {0}},
                                           OutputsCase{"5", 0, {}}, OutputsCase{"007,7,", 8, {7}},
                                           OutputsCase{" 1,2 ", 8, {0, 1}}, OutputsCase{"999,1000", 1024, {999}},
                                           OutputsCase{"6,2,4", 1024, {2, 4, 6}}, OutputsCase{",,,", 3, {0, 1}}));

TEST(DeviceRuleTexts, OutputsAreWrittenWithoutSpaces)
{
    EXPECT_EQ(Rule::outputsToText({}), "");
    EXPECT_EQ(Rule::outputsToText({0, 1}), "0,1");
    // The writer keeps the order it is given; sorting happens when text is read.
    EXPECT_EQ(Rule::outputsToText({12, 3}), "12,3");
}

struct RatesCase {
    std::vector<double> rates;
    // 0.0 when the list holds no usable rate.
    double best;
};

class BestRate : public ::testing::TestWithParam<RatesCase> {};

// A rate a fraction of a hertz off still counts as 96 kHz and comes back as exactly 96000.0:
// 95999.6 wins over 192000 that way. At 96000.6 the match is lost, and that rate is returned
// unrounded because it is the highest.
TEST_P(BestRate, Prefers96kHzElseTheHighestFiniteRate)
{
    EXPECT_EQ(Rule::chooseBestRate(GetParam().rates), GetParam().best);
}

// NaN compares false with every number and infinity would win a plain maximum, so both have to be
// filtered out before the highest rate is taken.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Table, BestRate,
                         ::testing::Values(RatesCase{{44100, 48000, 96000.2}, 96000.0},
                                           RatesCase{{44100, 192000, kNaN}, 192000.0}, RatesCase{{}, 0.0},
                                           RatesCase{{192000, 95999.6}, 96000.0},
                                           RatesCase{{96000.6, 88200}, 96000.6}, RatesCase{{kInf, -1, 0}, 0.0}));

struct XmlCase {
    Choice choice;
    std::vector<int> inputs, outputs;
    // 0.0 means no rate is requested, and the audioDeviceRate attribute is then left out.
    double rate;
    const char* expected;
};

// Channel sets are written in binary with the highest channel first: output 3 alone gives "1000",
// inputs 0 to 2 give "111", and an empty set gives "0".
class SetupXml : public ::testing::TestWithParam<XmlCase> {};

TEST_P(SetupXml, HoldsExactlyTheSetupAttributes)
{
    const auto& c = GetParam();
    juce::BigInteger ins, outs;
    for (int i : c.inputs)
        ins.setBit(i);
    for (int i : c.outputs)
        outs.setBit(i);
    const auto xml = Rule::setupXml(c.choice, ins, outs, c.rate);
    // The whole element is compared as one line of text, so an extra attribute or a changed
    // attribute order fails as well.
    EXPECT_EQ(xml->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()), juce::String(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetupXml,
    ::testing::Values(
        XmlCase{{"JACK", "system", "system"}, {0, 1, 2}, {0, 1}, 0.0,
                "<DEVICESETUP deviceType=\"JACK\" audioInputDeviceName=\"system\" audioOutputDeviceName=\"system\" "
                "audioDeviceInChans=\"111\" audioDeviceOutChans=\"11\"/>"},
        XmlCase{{"ALSA", "", "Caf\xc3\xa9 USB"}, {}, {3}, 96000.0,
                "<DEVICESETUP deviceType=\"ALSA\" audioInputDeviceName=\"\" audioOutputDeviceName=\"Caf&#233; USB\" "
                "audioDeviceRate=\"96000.0\" audioDeviceInChans=\"0\" audioDeviceOutChans=\"1000\"/>"}));

// The delay is 1000 ms times 2 to the power of failures - 1, capped at 30000: five failures give
// 16000, and six would give 32000 but give 30000. The count of 1000 checks that the cap still
// holds where the doubling itself would overflow 32 bits.
TEST(DeviceRuleTexts, RetryDelaysDoubleFromOneSecondUpToThirty)
{
    const std::vector<std::pair<int, std::uint32_t>> table = {
        {1, 1000}, {2, 2000}, {3, 4000}, {4, 8000}, {5, 16000}, {6, 30000}, {7, 30000}, {17, 30000}, {1000, 30000}};
    for (const auto& [failures, delay] : table)
        EXPECT_EQ(Rule::retryDelay(failures), delay) << failures;
}

// ---------------------------------------------------------------- with scripted devices

Choice fakeChoice(const std::string& device)
{
    return {"Fake", device, device};
}

class DeviceRuleTest : public ::testing::Test {
protected:
    // The message manager comes first because JUCE's device manager delivers its change messages
    // through it. The folder name joins the test's name and a tick count, so that tests do not
    // read each other's settings.
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        auto type = std::make_unique<test::ScriptedType>("Fake", std::vector<std::string>{"Interface A", "Interface B", "Interface C"});
        // Taken before the type moves into the manager, which owns it from then on; the pointer is
        // valid until the manager is destroyed.
        fake = type.get();
        manager = std::make_unique<juce::AudioDeviceManager>();
        // JUCE creates the platform's own device types only while the manager has none, so adding
        // this one first keeps real hardware out of the tests.
        manager->addAudioDeviceType(std::move(type));
        const char* tmp = std::getenv("FERROW_TEST_TMP");
        folder = juce::File(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp")
                     .getChildFile("rule-" + juce::String(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                                   juce::String(juce::Time::getHighResolutionTicks()));
        folder.createDirectory();
        makeRule();
    }

    // The rule was built on references to the manager and the settings, so it goes before them.
    // The folder is deleted once the settings object, which may write on destruction, is gone, and
    // the message manager outlives everything that posts to it.
    void TearDown() override
    {
        rule.reset();
        manager.reset();
        settings.reset();
        folder.deleteRecursively();
        juce::MessageManager::deleteInstance();
    }

    // Also called in the middle of a test to stand for a restart of the program. Both resets are
    // needed: make_unique builds the new object before the assignment destroys the old one, so the
    // file would otherwise be read while the old settings were still alive, and the old rule must
    // not outlast the settings it refers to.
    void makeRule()
    {
        rule.reset();
        settings.reset();
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // A negative delay turns JUCE's timed saving off; the file is written on an explicit save
        // or when the object is destroyed.
        options.millisecondsBeforeSaving = -1;
        settings = std::make_unique<juce::PropertiesFile>(folder.getChildFile("settings.xml"), options);
        // The lambda reads the member at each call, so a test moves the rule's time simply by
        // assigning to it.
        rule = std::make_unique<Rule>(*manager, *settings, [this] { return now; });
        rule->started = true;
        rule->onChange = [this] { ++changes; };
    }

    // The pump after the pick lets queued change messages arrive before the caller checks
    // anything.
    void pickFake(const char* device, std::vector<int> outputs = {0, 1})
    {
        rule->pick("Fake", device, device, outputs);
        test::pump();
    }

    double rate() { return manager->getCurrentAudioDevice() != nullptr ? manager->getCurrentAudioDevice()->getCurrentSampleRate() : 0.0; }
    bool deviceOpen() { return manager->getCurrentAudioDevice() != nullptr && manager->getCurrentAudioDevice()->isOpen(); }
    // Needs a current device. The text is binary with the highest channel first: "11111111" is
    // eight inputs on, "11" the first two.
    std::string activeInputs() { return manager->getCurrentAudioDevice()->getActiveInputChannels().toString(2).toStdString(); }

    // An asked rate of 0.0 with both flags false is the state of a device whose record was
    // cleared.
    void expectRecord(const Choice& c, double asked, bool refused, bool accepted)
    {
        const auto r = rule->rateLog.get(c);
        EXPECT_EQ(r.asked, asked);
        EXPECT_EQ(r.refused, refused);
        EXPECT_EQ(r.accepted, accepted);
    }

    test::ScriptedType* fake = nullptr;
    std::unique_ptr<juce::AudioDeviceManager> manager;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<Rule> rule;
    juce::File folder;
    // Milliseconds in 32 bits, wrapping to zero like a tick counter; elapsed time has to be taken
    // as an unsigned difference.
    std::uint32_t now = 0;
    int changes = 0;
};

TEST_F(DeviceRuleTest, PickOpensEveryInputAndTheChosenOutputsAndStoresTheChoice)
{
    pickFake("Interface A", {3, 1});
    ASSERT_TRUE(deviceOpen());
    EXPECT_TRUE(rule->chosenIsOpen());
    EXPECT_EQ(rule->wanted, fakeChoice("Interface A"));
    EXPECT_EQ(activeInputs(), "11111111");
    EXPECT_EQ(rule->activeOutputs(), "1,3");
    EXPECT_EQ(rule->outputsText, "1,3");
    EXPECT_EQ(settings->getValue("audio.type"), "Fake");
    EXPECT_EQ(settings->getValue("audio.input"), "Interface A");
    EXPECT_EQ(settings->getValue("audio.output"), "Interface A");
    EXPECT_EQ(settings->getValue("audio.outputs"), "1,3");
    EXPECT_TRUE(rule->lastError.isEmpty());
    // A lower bound, because one pick may report more than one change.
    EXPECT_GE(changes, 1);

    // The settings are on disk: a rule made later wants the same device.
    makeRule();
    EXPECT_EQ(rule->wanted, fakeChoice("Interface A"));
    EXPECT_EQ(rule->outputsText, "1,3");
}

TEST_F(DeviceRuleTest, PickWithoutNamesTakesTheTypesDefaultDevices)
{
    // Indices into the type's list of names: 1 is Interface B and 2 is Interface C.
    fake->defaultInput = 1;
    fake->defaultOutput = 2;
    rule->pick("Fake", "", "", {0, 1});
    EXPECT_EQ(rule->wanted, (Choice{"Fake", "Interface B", "Interface C"}));

    auto joint = std::make_unique<test::ScriptedType>("Joint", std::vector<std::string>{"Box"}, false);
    manager->addAudioDeviceType(std::move(joint));
    // A type's device names can be asked for only after a scan, and this type was added late.
    for (auto* t : manager->getAvailableDeviceTypes())
        t->scanForDevices();
    rule->pick("Joint", "", "", {0, 1});
    EXPECT_EQ(rule->wanted, (Choice{"Joint", "Box", "Box"})) << "a type without separate devices uses one name";
}

struct RateCase {
    std::string name;
    test::Script script;
    double asked;
    bool refused, accepted;
    // As the tests here show: 0 is running at 96 kHz, 1 the wanted device not open, 2 the shared
    // mixer, 3 a rate other than 96 kHz taken, 4 a refusal, 5 a rate changed from outside.
    int state;
    double rateAfter;
    int requests;
};

class DeviceRuleRates : public DeviceRuleTest, public ::testing::WithParamInterface<RateCase> {};

// A request is made only when the best offered rate differs from the current one, so a device
// already at 96 kHz is recorded as accepted with zero requests. A refusal leaves the device at its
// former rate, with its channels unchanged.
TEST_P(DeviceRuleRates, AskOnceAndRecordTheAnswer)
{
    const auto& c = GetParam();
    fake->script("Interface A") = c.script;
    pickFake("Interface A");
    ASSERT_TRUE(deviceOpen());
    expectRecord(fakeChoice("Interface A"), c.asked, c.refused, c.accepted);
    EXPECT_EQ(rule->rateState(), c.state);
    EXPECT_EQ(rate(), c.rateAfter);
    EXPECT_EQ(fake->script("Interface A").rateRequests, c.requests);
    EXPECT_EQ(activeInputs(), "11111111") << "the former setup comes back after a failed request";
    EXPECT_EQ(rule->activeOutputs(), "0,1");

    // Each device is asked at most once until its record is reset.
    rule->applyRateRule();
    EXPECT_EQ(fake->script("Interface A").rateRequests, c.requests);
}

// With takes false the device stays at its rate whatever is asked; failsAt names a rate at which
// it fails, and 0.0 sets none.
test::Script script(std::vector<double> rates, double rate, bool takes = true, double failsAt = 0.0)
{
    test::Script s;
    s.rates = std::move(rates);
    s.rate = rate;
    s.takesRates = takes;
    s.failsAt = failsAt;
    return s;
}

// In the last row 96 kHz is missing and 192000 is the best offer: one request is made and
// accepted, yet the state is 3 because the device does not run at 96 kHz.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceRuleRates,
    ::testing::Values(RateCase{"TakesTheAsked96k", script({44100, 48000, 96000}, 48000), 96000, false, true, 0, 96000, 1},
                      RateCase{"AlreadyAt96k", script({48000, 96000}, 96000), 96000, false, true, 0, 96000, 0},
                      RateCase{"StaysAt48k", script({44100, 48000, 96000}, 48000, false), 96000, true, false, 4, 48000, 1},
                      RateCase{"FailsAt96k", script({48000, 96000}, 48000, true, 96000), 96000, true, false, 4, 48000, 1},
                      RateCase{"OffersNo96k", script({44100, 48000}, 48000), 48000, false, true, 3, 48000, 0},
                      RateCase{"OffersMoreThan96kOnly", script({48000, 192000}, 48000), 192000, false, true, 3, 192000, 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(DeviceRuleTest, AskAgainAsksOnceMore)
{
    fake->script("Interface A").takesRates = false;
    pickFake("Interface A");
    EXPECT_EQ(rule->rateState(), 4);
    // The Setup panel's "Ask again".
    rule->lastError = {};
    // Clearing the record is what permits another request; with the old answer in place
    // applyRateRule would leave the device alone. The count of 2 below is one from the pick and
    // one from this call.
    rule->rateLog.set(rule->current(), 0.0, false, false);
    fake->script("Interface A").takesRates = true;
    rule->applyRateRule();
    EXPECT_EQ(fake->script("Interface A").rateRequests, 2);
    EXPECT_EQ(rule->rateState(), 0);
    expectRecord(fakeChoice("Interface A"), 96000, false, true);
}

TEST_F(DeviceRuleTest, AnAcceptedRateIsForgottenOnTheNextOpenAndAChangeOutsideIsNoticed)
{
    pickFake("Interface A");
    expectRecord(fakeChoice("Interface A"), 96000, false, true);

    // Changed behind the manager's back, so the record still says 96000 was accepted while the
    // device reports 48000; that mismatch is state 5.
    fake->script("Interface A").rate = 48000; // another program set the device back
    EXPECT_EQ(rule->rateState(), 5);

    // Opening drops the accepted answer, which lets the next applyRateRule ask for 96 kHz again.
    ASSERT_TRUE(rule->open(fakeChoice("Interface A"), "0,1"));
    expectRecord(fakeChoice("Interface A"), 0.0, false, false);
    rule->applyRateRule();
    expectRecord(fakeChoice("Interface A"), 96000, false, true);
    EXPECT_EQ(rule->rateState(), 0);
}

struct FailureCase {
    std::string name;
    // Runs after Interface A is open, so that the failure meets the new pick and not the device to
    // be restored.
    std::function<Choice(test::ScriptedType&)> arrange; // scripts the failure, returns what to pick
    std::string error;
};

class DeviceRuleFailures : public DeviceRuleTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DeviceRuleFailures, RestoreTheFormerDevice)
{
    pickFake("Interface A", {2, 3});
    ASSERT_EQ(rate(), 96000.0);
    const int opensBefore = fake->script("Interface A").opens;
    const Choice target = GetParam().arrange(*fake);
    changes = 0;

    rule->pick(juce::String(target.type), juce::String(target.input), juce::String(target.output), {0});
    // Checked before the pump: the one notification has to come from within pick itself, not from
    // a queued message.
    EXPECT_EQ(changes, 1) << "a failed pick tells the main component too";
    test::pump();
    EXPECT_EQ(rule->lastError, juce::String(GetParam().error));
    // The failed target is kept here, apart from the wanted choice, which stays with the former
    // device.
    EXPECT_EQ(rule->asked, target);

    // The former device is back, with its channels and its rate; the choice is kept.
    ASSERT_TRUE(deviceOpen());
    EXPECT_EQ(rule->current(), fakeChoice("Interface A"));
    EXPECT_GT(fake->script("Interface A").opens, opensBefore);
    EXPECT_EQ(rate(), 96000.0);
    EXPECT_EQ(activeInputs(), "11111111");
    EXPECT_EQ(rule->activeOutputs(), "2,3");
    EXPECT_EQ(rule->wanted, fakeChoice("Interface A"));
    EXPECT_EQ(settings->getValue("audio.output"), "Interface A");
    EXPECT_EQ(settings->getValue("audio.outputs"), "2,3");
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceRuleFailures,
    ::testing::Values(
        FailureCase{"TwoLineError",
                    [](test::ScriptedType& t) {
                        // Just the first sentence is expected in lastError; the second sentence
                        // and the line with the driver's code are cut off.
                        t.script("Interface B").openError =
                            "The device is busy. Another program holds it.\nError 16 (EBUSY) from the driver.";
                        return fakeChoice("Interface B");
                    },
                    "The device is busy."},
        FailureCase{"ClosesRightAfterOpening",
                    [](test::ScriptedType& t) {
                        // The open itself reports no error here, so the failure shows only in the
                        // device no longer being open.
                        t.script("Interface B").closesAfterOpen = true;
                        return fakeChoice("Interface B");
                    },
                    "The device closed."},
        FailureCase{"GoneSinceTheLastScan",
                    [](test::ScriptedType& t) {
                        // The flag is set directly, without setPresent, so the type announces no
                        // change before the pick.
                        t.script("Interface C").present = false;
                        return fakeChoice("Interface C");
                    },
                    "The device is not connected."},
        FailureCase{"AnotherDeviceOpens",
                    [](test::ScriptedType&) {
                        // A type the manager does not offer: it falls back to the type that has the names.
                        return Choice{"Elsewhere", "Interface B", "Interface B"};
                    },
                    "Another device opened."}),
    [](const auto& info) { return info.param.name; });

TEST_F(DeviceRuleTest, SwitchesEveryInputOnOncePerDevice)
{
    pickFake("Interface A");
    auto setup = manager->getAudioDeviceSetup();
    // With the default flag on, JUCE would replace the channel set given below with its own
    // default.
    setup.useDefaultInputChannels = false;
    // A bit mask: 3 is binary 11, channels 0 and 1.
    setup.inputChannels = 3; // someone switched inputs off
    ASSERT_TRUE(manager->setAudioDeviceSetup(setup, true).isEmpty());
    ASSERT_EQ(activeInputs(), "11");

    // Clearing the flag makes openInputs act once more; it sets the flag again, which is why the
    // later call leaves the single input as it is.
    rule->inputsDone = false;
    rule->openInputs();
    EXPECT_EQ(activeInputs(), "11111111");
    EXPECT_TRUE(rule->inputsDone);

    setup = manager->getAudioDeviceSetup();
    setup.inputChannels = 1;
    manager->setAudioDeviceSetup(setup, true);
    rule->openInputs();
    EXPECT_EQ(activeInputs(), "1") << "once per device";
}

TEST_F(DeviceRuleTest, AnUnpluggedDeviceIsReopenedWhenItReturnsThenOnTheSchedule)
{
    pickFake("Interface A");
    ASSERT_TRUE(rule->chosenIsOpen());

    fake->setPresent("Interface A", false); // the manager falls back to the type's default device
    test::pumpUntil([&] { return !rule->chosenIsOpen(); }, 1000);
    EXPECT_EQ(rule->current(), fakeChoice("Interface B"));
    EXPECT_EQ(rule->failures, 0) << "no retries while the wanted device is missing";
    EXPECT_EQ(rule->rateState(), 1);

    // It returns, but its first open fails: one reopen, then the schedule.
    fake->script("Interface A").openError = "Cannot open it yet.";
    // The open on return and the first retry use up the two failures, so the second retry
    // succeeds.
    fake->script("Interface A").failingOpens = 2;
    now = 0xFFFFFF00u; // just before the clock turns over
    fake->setPresent("Interface A", true);
    test::pumpUntil([&] { return rule->failures == 1; }, 1000);
    EXPECT_EQ(rule->failures, 1);
    EXPECT_EQ(rule->lastFailure, 0xFFFFFF00u);
    EXPECT_EQ(rule->lastError, "Cannot open it yet.");
    EXPECT_EQ(rule->current(), fakeChoice("Interface B")) << "the former device is restored";

    const int opens = fake->script("Interface A").opens;
    // The clock wraps after 256 ms and now reads 743, but the unsigned difference from the last
    // failure is still 999.
    now += 999;
    rule->retryIfDue();
    EXPECT_EQ(fake->script("Interface A").opens, opens) << "not before one second";
    now += 1; // 1000 ms later, across the wrap
    rule->retryIfDue();
    EXPECT_EQ(rule->failures, 2);
    now += 1999;
    rule->retryIfDue();
    EXPECT_EQ(rule->failures, 2) << "then not before two seconds";
    now += 1;
    rule->retryIfDue();
    // A successful open sets the count back to zero, so a later failure starts again at one
    // second.
    EXPECT_EQ(rule->failures, 0);
    EXPECT_TRUE(rule->chosenIsOpen());
}

TEST_F(DeviceRuleTest, TheScheduleWaitsLongerAfterEachFailure)
{
    pickFake("Interface A");
    // No number of failing opens is given, so the error stays for every attempt. It is set after
    // the pick, which must succeed first.
    fake->script("Interface A").openError = "Still failing.";
    now = 0xFFFFF000u; // the clock turns over 4096 ms into the run
    fake->setPresent("Interface A", false); // B takes over
    fake->setPresent("Interface A", true);  // A is back but cannot be opened
    test::pumpUntil([&] { return rule->failures == 1; }, 1000);
    ASSERT_EQ(rule->failures, 1);
    ASSERT_EQ(rule->current(), fakeChoice("Interface B"));

    std::vector<std::uint32_t> attempts;
    const std::uint32_t start = now;
    for (std::uint32_t t = 0; t <= 100000; t += 100) {
        now = start + t; // wraps after 4096 ms
        // The device's own counter shows whether a retry really tried to open it, whatever the
        // rule recorded.
        const int before = fake->script("Interface A").opens;
        rule->retryIfDue();
        if (fake->script("Interface A").opens != before)
            attempts.push_back(t);
    }
    // The gaps are 2000, 4000, 8000, 16000, then 30000 twice, counted from each failed attempt.
    // The next one would fall at 121000, past the end of the run. Steps of 100 ms land on each due
    // time exactly.
    EXPECT_EQ(attempts, (std::vector<std::uint32_t>{1000, 3000, 7000, 15000, 31000, 61000, 91000}));
}

TEST_F(DeviceRuleTest, NothingHappensBeforeTheFirstOpenAttempt)
{
    pickFake("Interface A");
    rule->started = false;
    changes = 0;
    fake->setPresent("Interface A", false);
    test::pump();
    EXPECT_EQ(changes, 0);
    now = 100000;
    // Three failures mean a delay of 4000 ms and the clock has moved on by 100 seconds, so it is
    // the started flag that holds the retry back.
    rule->failures = 3;
    rule->retryIfDue();
    rule->watch();
    EXPECT_EQ(changes, 0);
}

// Both devices offer nothing but 48000, so the different states come from the device name: the
// shared mixer gives 2, the hardware device 3.
TEST_F(DeviceRuleTest, SharedMixerDevicesOfAlsaRunAtTheirOwnRate)
{
    auto alsa = std::make_unique<test::ScriptedType>("ALSA", std::vector<std::string>{"Default ALSA Output", "USB Audio"});
    auto* type = alsa.get();
    manager->addAudioDeviceType(std::move(alsa));
    type->scanForDevices();
    for (const char* device : {"Default ALSA Output", "USB Audio"})
        type->script(device).rates = {48000};

    rule->pick("ALSA", "Default ALSA Output", "Default ALSA Output", {0, 1});
    EXPECT_TRUE(rule->systemMode());
    EXPECT_EQ(rule->rateState(), 2);

    rule->pick("ALSA", "USB Audio", "USB Audio", {0, 1});
    EXPECT_FALSE(rule->systemMode());
    EXPECT_EQ(rule->rateState(), 3);
}

// The notes come back as templates with {rate} and {asked} still in place for the caller to fill
// in. States 0 and 1 give an empty string rather than a null pointer.
TEST(DeviceRuleTexts, RateNotesNameLinuxChoices)
{
    EXPECT_STREQ(Rule::rateNote(2),
                 "The system's shared mixer runs at {rate} kHz: choose a hardware ALSA device or a JACK server at 96 kHz in Setup.");
    EXPECT_STREQ(Rule::rateNote(4), "The device refused {asked} kHz: the app gets the audio at {rate} kHz.");
    EXPECT_STREQ(Rule::rateNote(0), "");
    EXPECT_STREQ(Rule::rateNote(1), "");
}

} // namespace
