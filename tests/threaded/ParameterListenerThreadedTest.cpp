#include "CorvaneAudioProcessor.h"
#include "CorvaneProcessorInspector.h"
#include "Parameters.h"

#include <gtest/gtest.h>

#include <thread>

// Parameters change on several threads at once while another prepares; the
// cached values and the style request only ever hold values some thread set.
TEST (ParameterListenerThreaded, ConcurrentChangesLeaveConsistentCachedValues)
{
    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);
    auto& state = processor.getValueTreeState();

    const juce::String* ids[] { &styleParamId, &strengthParamId, &lofiParamId, &inputParamId, &mixParamId, &outputParamId };
    std::vector<std::thread> threads;

    for (int t = 0; t < 3; ++t)
    {
        threads.emplace_back ([&, t]
        {
            juce::Random random (t + 1);

            for (int i = 0; i < 2000; ++i)
            {
                auto* parameter = state.getParameter (*ids[random.nextInt (6)]);
                parameter->setValueNotifyingHost (random.nextFloat());
            }
        });
    }

    threads.emplace_back ([&]
    {
        for (int i = 0; i < 50; ++i)
            processor.prepareToPlay (48000.0, 256);
    });

    for (auto& thread : threads)
        thread.join();

    processor.updateCachedParameters();
    EXPECT_EQ (inspector.cachedStyle(), state.getRawParameterValue (styleParamId)->load());
    EXPECT_EQ (inspector.cachedOutputDb(), state.getRawParameterValue (outputParamId)->load());

    const auto pending = inspector.pendingStyle();
    EXPECT_GE (pending, 0);
    EXPECT_LE (pending, 19);
}
