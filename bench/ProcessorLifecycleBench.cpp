#include "HostInstance.h"

#include <benchmark/benchmark.h>

// Constructing, preparing and destroying a processor, as a host does when it
// inserts the plug-in on a track.
static void BM_ProcessorLifecycle (benchmark::State& state)
{
    for (auto _ : state)
    {
        HostInstance instance;
        instance.initialise (juce::AudioChannelSet::stereo(), 48000.0, 1024);
        benchmark::DoNotOptimize (instance.getProcessor().getTotalNumOutputChannels());
    }
}
BENCHMARK (BM_ProcessorLifecycle)->Unit (benchmark::kMillisecond);
