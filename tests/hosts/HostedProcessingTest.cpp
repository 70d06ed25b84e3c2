#include "BuiltPluginFixture.h"
#include "HostedRun.h"

#include <cstdio>

namespace
{
    using ProcessingCase = std::tuple<BuiltPluginFormat, double>;

    class HostedProcessing : public testing::TestWithParam<ProcessingCase> {};

    struct BlockSchedule
    {
        int preparedSize;
        int smallest, largest;  // each block's length is drawn from this range
    };

    // Fixed lengths, and lengths that vary at random. The framework's VST3
    // wrapper copies a block into scratch space of the prepared length, so only
    // the LV2 binary is handed blocks longer than prepared.
    std::vector<BlockSchedule> schedulesFor (BuiltPluginFormat format)
    {
        std::vector<BlockSchedule> schedules {
            { 1, 1, 1 }, { 2, 2, 2 }, { 31, 31, 31 }, { 64, 64, 64 }, { 127, 127, 127 },
            { 512, 512, 512 }, { 1000, 1000, 1000 }, { 4096, 4096, 4096 }, { 4096, 1, 4096 },
        };

        if (format == BuiltPluginFormat::lv2)
            schedules.push_back ({ 64, 1, 4096 });

        return schedules;
    }

    // Each signal runs for a few blocks of the largest length, five
    // milliseconds at most for the shortest ones: every sub-block may change
    // the style, and each change loads a response.
    int signalLength (const BlockSchedule& schedule, double rate)
    {
        if (schedule.smallest != schedule.largest)
            return 4 * schedule.largest;

        return juce::jmax (3 * schedule.largest, juce::jmin ((int) (rate * 0.005), 24 * schedule.largest));
    }
}

TEST_P (HostedProcessing, EveryBlockLengthAndSignalUnderRandomAutomation)
{
    const auto [format, rate] = GetParam();
    BuiltPlugin plugin (format);
    ASSERT_TRUE (plugin.wasFound());

    const OutputBound bound (rate);
    ASSERT_GT (bound.getLargestResponseSum(), 0.0);

    const auto schedules = schedulesFor (format);
    auto instance = plugin.createInstance (rate, schedules.front().preparedSize);
    ASSERT_NE (instance, nullptr);

    juce::Random random (0x5eed + (juce::int64) rate);
    HostedRun run (*instance, bound, random);
    int numSamples = 0;

    for (const auto& schedule : schedules)
    {
        instance->prepareToPlay (rate, schedule.preparedSize);
        const auto nextBlockSize = [&] { return schedule.smallest + random.nextInt (schedule.largest - schedule.smallest + 1); };
        double peak = 0.0;

        for (auto kind : allTestSignals)
        {
            auto signal = makeSignal (kind, signalLength (schedule, rate), rate, random);
            peak = juce::jmax (peak, (double) signal.getMagnitude (0, signal.getNumSamples()));
            numSamples += signal.getNumSamples();

            const auto what = std::string (getSignalName (kind)) + " in blocks of " + std::to_string (schedule.smallest)
                            + " to " + std::to_string (schedule.largest) + " prepared for " + std::to_string (schedule.preparedSize);

            if (! run.process (signal, nextBlockSize, peak, what))
                break;
        }

        instance->releaseResources();
    }

    std::printf ("%d block lengths x %d signals: %d sub-blocks, %d samples per channel; largest response sum %.4f\n",
                 (int) schedules.size(), (int) std::size (allTestSignals), run.getNumSubBlocks(), numSamples, bound.getLargestResponseSum());
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin, HostedProcessing,
                          testing::Combine (allBuiltPluginFormats(), testing::Values (22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0)),
                          [] (const testing::TestParamInfo<ProcessingCase>& paramInfo)
                          {
                              return getFormatName (std::get<0> (paramInfo.param)).toStdString() + "_"
                                   + std::to_string ((int) std::get<1> (paramInfo.param));
                          });
