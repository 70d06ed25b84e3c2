/*
 * Times a HostInstance at 48 kHz with blocks of 512 under Google Benchmark. Four cases run one
 * second of seeded noise through one style and lo-fi amount. Each case first runs two untimed
 * seconds with a 300 ms pause between them, so the response is built and installed before timing
 * starts. A fifth case times only the single block that takes a style change. It alternates two
 * response styles so that every iteration really is a change.
 */
#include "HostInstance.h"
#include "Parameters.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    void setPlainValue (HostInstance& instance, const juce::String& id, float plainValue)
    {
        auto& parameters = instance.getParameters();
        const auto index = parameters.indexOf (id);
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (parameters.getParameter (index));
        parameters.setValue (index, parameter.convertTo0to1 (plainValue));
    }

    juce::AudioBuffer<float> makeNoise (int numSamples)
    {
        // Seed 1 gives every run the same noise; nextFloat minus 0.5 spans -0.5 to just under 0.5.
        juce::Random random (1);
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < numSamples; ++n)
                buffer.setSample (c, n, random.nextFloat() - 0.5f);

        return buffer;
    }

    // One second of stereo audio at 48 kHz, in blocks of 512, through one
    // style; the style's response is built and the ramps have ended first.
    void processOneSecond (benchmark::State& state, int style, float lofiPercent)
    {
        HostInstance instance;
        instance.initialise (juce::AudioChannelSet::stereo(), sampleRate, blockSize);
        setPlainValue (instance, styleParamId, (float) style);
        setPlainValue (instance, lofiParamId, lofiPercent);

        const auto oneSecond = makeNoise ((int) sampleRate);
        juce::AudioBuffer<float> block (2, blockSize);

        const auto runSecond = [&]
        {
            for (int start = 0; start < oneSecond.getNumSamples(); start += blockSize)
            {
                // 48000 is not a multiple of 512: 93 full blocks, then a last block of 384
                // samples.
                const auto numSamples = juce::jmin (blockSize, oneSecond.getNumSamples() - start);
                // avoidReallocating keeps the 512-sample allocation when the block shrinks to 384
                // and grows back.
                block.setSize (2, numSamples, false, false, true);

                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, oneSecond, c, start, numSamples);

                instance.process (block);
            }
        };

        // The first second hands the request over, the sleep lets the background thread build, and
        // the second installs the response and runs past the ramps.
        runSecond();
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        runSecond();

        for (auto _ : state)
        {
            runSecond();
            // Keeps the processed output observable so the work is not dropped.
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        // Counts samples per channel, 48000 each iteration, so the reported rate is in audio
        // samples per second.
        state.SetItemsProcessed (state.iterations() * (int64_t) sampleRate);
    }
}

static void BM_OneSecondEqualiserStyle (benchmark::State& state) { processOneSecond (state, 0, 0.0f); }
static void BM_OneSecondPhoneStyle (benchmark::State& state) { processOneSecond (state, 7, 0.0f); }
static void BM_OneSecondPhoneBoothStyle (benchmark::State& state) { processOneSecond (state, 14, 0.0f); }
// Lo-fi at 100 over style 0, set against BM_OneSecondEqualiserStyle, shows what lo-fi alone adds.
static void BM_OneSecondLofiFull (benchmark::State& state) { processOneSecond (state, 0, 100.0f); }

BENCHMARK (BM_OneSecondEqualiserStyle)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OneSecondPhoneStyle)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OneSecondPhoneBoothStyle)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OneSecondLofiFull)->Unit (benchmark::kMillisecond);

// The one block of 512 that takes a style request: decoding the response,
// resampling it from 44.1 to 48 kHz and handing it to the convolver.
static void BM_BlockTakingAStyleRequest (benchmark::State& state)
{
    HostInstance instance;
    instance.initialise (juce::AudioChannelSet::stereo(), sampleRate, blockSize);
    auto block = makeNoise (blockSize);
    int next = 0;
    const int styles[] { 7, 14 };

    for (auto _ : state)
    {
        // Setting the parameter is untimed; only the block that takes the request is measured.
        state.PauseTiming();
        setPlainValue (instance, styleParamId, (float) styles[next]);
        // Flips between 0 and 1, so consecutive iterations always request a different style.
        next = 1 - next;
        state.ResumeTiming();

        // The block is processed in place and reused, so later iterations feed processed audio,
        // always 512 samples.
        instance.process (block);
    }
}
BENCHMARK (BM_BlockTakingAStyleRequest)->Unit (benchmark::kMicrosecond);
