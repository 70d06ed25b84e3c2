#include "CorvaneAudioProcessor.h"
#include "LoFiProcessor.h"
#include "TestBuffers.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numChannels = 2;

    // Reported as the time per sample and channel.
    void setPerSampleCounter (benchmark::State& state)
    {
        state.counters["per_sample_channel"] = benchmark::Counter ((double) blockSize * numChannels,
                                                                   benchmark::Counter::kIsIterationInvariantRate
                                                                       | benchmark::Counter::kInvert);
    }
}

// One equaliser chain, both channels of a stereo block, sample by sample as a block runs it.
static void BM_EqualiserChain (benchmark::State& state)
{
    const auto style = (int) state.range (0);
    juce::ScopedNoDenormals noDenormals;

    CorvaneAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    const auto input = makeNoise (numChannels, blockSize, 42, 0.5f);
    auto output = input;

    for (auto _ : state)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const auto* in = input.getReadPointer (c);
            auto* out = output.getWritePointer (c);

            for (int n = 0; n < blockSize; ++n)
                out[n] = processor.processEqSample (in[n], style, c);
        }

        benchmark::DoNotOptimize (output.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    setPerSampleCounter (state);
}
BENCHMARK (BM_EqualiserChain)->Arg (0)->Arg (1)->Arg (3)->Arg (4);

// The lo-fi block at a steady amount of 1: every stage and all three low-passes.
static void BM_LoFiFullAmount (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;

    LoFiProcessor loFi;
    loFi.prepare (sampleRate, blockSize);

    const auto input = makeNoise (numChannels, blockSize, 42, 0.5f);
    auto work = input;

    // Past the 50 ms ramp, so that the block constants are those of amount 1.
    for (int i = 0; i < 10; ++i)
    {
        work.makeCopyOf (input, true);
        loFi.process (work, 1.0f);
    }

    for (auto _ : state)
    {
        work.makeCopyOf (input, true);
        loFi.process (work, 1.0f);
        benchmark::DoNotOptimize (work.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    setPerSampleCounter (state);
}
BENCHMARK (BM_LoFiFullAmount);
