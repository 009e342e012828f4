// The device rule with JUCE's own device types, on a JACK server with the
// dummy backend that the test starts, stops and starts again.

#include "audio/DeviceRule.h"

#include "tests/audio/JackServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class DeviceRuleOnJack : public ::testing::TestWithParam<double> {
protected:
    DeviceRuleOnJack() : server(GetParam()) {}

    void SetUp() override
    {
        juce::MessageManager::getInstance();
        ASSERT_TRUE(server.start()) << "jackd did not start";
        ASSERT_TRUE(server.waitUntilListed()) << "the JACK server " << server.name() << " did not come up";
        manager = std::make_unique<juce::AudioDeviceManager>();
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        settings = std::make_unique<juce::PropertiesFile>(
            juce::File(test::scratchFolder()).getChildFile(juce::String(server.name()) + "-settings.xml"), options);
        rule = std::make_unique<tarn::DeviceRule>(*manager, *settings);
        rule->started = true;
    }

    void TearDown() override
    {
        rule.reset();
        manager.reset();
        settings.reset();
        server.stop();
        juce::MessageManager::deleteInstance();
    }

    bool deviceOpen()
    {
        auto* d = manager->getCurrentAudioDevice();
        return d != nullptr && d->isOpen();
    }

    // The main component's 20 Hz timer, as far as the rule is concerned.
    bool tickUntil(const std::function<bool()>& done, int ms)
    {
        return test::pumpUntil(
            [&] {
                rule->watch();
                rule->retryIfDue();
                return done();
            },
            ms);
    }

    test::JackServer server;
    std::unique_ptr<juce::AudioDeviceManager> manager;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<tarn::DeviceRule> rule;
};

TEST_P(DeviceRuleOnJack, OpensTheServerAndReopensItWhenItComesBack)
{
    const double rate = GetParam();
    const tarn::DeviceRule::Choice jack{"JACK", "system", "system"};
    ASSERT_TRUE(test::JackServer::waitUntilManagerLists(*manager));
    rule->pick("JACK", "system", "system", {0, 1});
    ASSERT_TRUE(deviceOpen()) << rule->lastError;
    ASSERT_TRUE(rule->chosenIsOpen());
    EXPECT_EQ(manager->getCurrentAudioDevice()->getCurrentSampleRate(), rate);
    EXPECT_EQ(rule->activeOutputs(), "0,1");
    EXPECT_EQ(manager->getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 8);

    // JACK offers only the server's rate: the rule takes it without asking and
    // says so when it is not 96 kHz.
    EXPECT_EQ(rule->offeredRates(), std::vector<double>{rate});
    const auto record = rule->rateLog.get(jack);
    EXPECT_EQ(record.asked, rate);
    EXPECT_TRUE(record.accepted);
    EXPECT_FALSE(record.refused);
    EXPECT_EQ(rule->rateState(), rate == 96000.0 ? 0 : 3);

    // The server goes away: the device is gone, and nothing is retried while
    // the server is missing.
    server.stop(SIGTERM);
    ASSERT_TRUE(tickUntil([&] { return !deviceOpen() && rule->current() != jack; }, 5000))
        << "the stopped server was not noticed";
    EXPECT_FALSE(rule->available(jack));
    EXPECT_EQ(rule->failures, 0);
    EXPECT_EQ(rule->rateState(), 0);

    // It comes back: the rule finds it and opens it again.
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(tickUntil([&] { return deviceOpen() && rule->chosenIsOpen(); }, 15000))
        << "the restarted server was not reopened: " << rule->lastError;
    EXPECT_EQ(manager->getCurrentAudioDevice()->getCurrentSampleRate(), rate);
    EXPECT_EQ(rule->activeOutputs(), "0,1");
    EXPECT_EQ(rule->rateState(), rate == 96000.0 ? 0 : 3);
}

INSTANTIATE_TEST_SUITE_P(ServerRates, DeviceRuleOnJack, ::testing::Values(48000.0, 96000.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

} // namespace
