#include "BenchInstance.h"
#include "CorvaneProcessorInspector.h"
#include "TestBuffers.h"

#include <benchmark/benchmark.h>

// The share of one core that one second of stereo audio costs: the CPU time of
// the processing thread divided by the audio's duration, as "pct_core". Every
// style, and lo-fi at 100 % over Classic 1, at each rate and block size,
// prepared at the block size itself and at 1024 as the host prepares. For a
// response style the same seconds also go through a bare convolver holding the
// same response, prepared the same way ("bare_pct_core"), and "over_bare" is
// ours divided by it; both run in turns within the row, so that load from
// elsewhere affects them alike.
namespace
{
    constexpr double rates[] { 44100.0, 48000.0, 96000.0 };
    constexpr int blockSizes[] { 32, 64, 128, 512, 2048 };
    constexpr int hostPreparedBlockSize = 1024;
    constexpr int secondsPerRow = 3;
    // The goals are set at 48 kHz: longer rows there, for steadier figures.
    constexpr double goalRate = 48000.0;
    constexpr int secondsPerGoalRow = 10;
    constexpr int lofiRow = -1;

    void measure (benchmark::State& state, double sampleRate, int blockSize, int preparedBlockSize, int styleRow)
    {
        const auto style = styleRow == lofiRow ? 0 : styleRow;
        BenchInstance instance (sampleRate, preparedBlockSize);

        if (! instance.selectAndSettle (style, styleRow == lofiRow ? 100.0f : 0.0f, blockSize))
        {
            state.SkipWithError ("the style's response was not built in time");
            return;
        }

        state.SetLabel ((instance.getProcessor().getStyleName (style) + (styleRow == lofiRow ? " + lo-fi 100 %" : "")).toStdString());

        const auto oneSecond = makeNoise (2, (int) sampleRate, 1, 0.5f);
        juce::AudioBuffer<float> block (2, blockSize);

        const auto hasBare = ! bench::isEqualiserStyle (style);
        juce::dsp::Convolution bare;

        if (hasBare)
        {
            const CorvaneProcessorInspector inspector (instance.getProcessor());
            const auto& entry = inspector.styleEntry (style);
            auto response = StyleResponse::read (entry.data, entry.size);

            if (! response.has_value())
            {
                state.SkipWithError ("the style's response does not decode");
                return;
            }

            bare.loadImpulseResponse (std::move (response->buffer), response->sampleRate,
                                      juce::dsp::Convolution::Stereo::yes,
                                      juce::dsp::Convolution::Trim::yes,
                                      juce::dsp::Convolution::Normalise::yes);

            // Preparing builds a response already handed over, here and now.
            bare.prepare ({ sampleRate, (juce::uint32) juce::jmax (preparedBlockSize, blockSize), 2 });
        }

        const auto processOurs = [&] (juce::AudioBuffer<float>& b) { instance.process (b); };
        const auto runOurs = [&] { bench::processInBlocks (oneSecond, block, blockSize, processOurs); };

        const auto processBare = [&] (juce::AudioBuffer<float>& b)
        {
            juce::ScopedNoDenormals noDenormals;
            juce::dsp::AudioBlock<float> audioBlock (b);
            bare.process (juce::dsp::ProcessContextReplacing<float> (audioBlock));
        };

        const auto runBare = [&] { bench::processInBlocks (oneSecond, block, blockSize, processBare); };

        // A fifth of a second through each first, past the caches' first fill.
        const auto warmUp = makeNoise (2, (int) (0.2 * sampleRate), 2, 0.5f);
        bench::processInBlocks (warmUp, block, blockSize, processOurs);

        if (hasBare)
            bench::processInBlocks (warmUp, block, blockSize, processBare);

        double oursSeconds = 0.0, bareSeconds = 0.0;

        for (auto _ : state)
        {
            const auto start = bench::threadCpuSeconds();
            runOurs();
            oursSeconds += bench::threadCpuSeconds() - start;
            benchmark::DoNotOptimize (block.getReadPointer (0));

            if (hasBare)
            {
                state.PauseTiming();
                const auto bareStart = bench::threadCpuSeconds();
                runBare();
                bareSeconds += bench::threadCpuSeconds() - bareStart;
                benchmark::DoNotOptimize (block.getReadPointer (0));
                state.ResumeTiming();
            }
        }

        const auto audioSeconds = (double) state.iterations();
        state.counters["pct_core"] = 100.0 * oursSeconds / audioSeconds;

        if (hasBare)
        {
            state.counters["bare_pct_core"] = 100.0 * bareSeconds / audioSeconds;
            state.counters["over_bare"] = oursSeconds / bareSeconds;
        }
    }

    std::string rowName (double sampleRate, int blockSize, int preparedBlockSize, int styleRow)
    {
        const auto style = styleRow == lofiRow ? 0 : styleRow;
        return "CoreShare/rate:" + std::to_string ((int) sampleRate) + "/block:" + std::to_string (blockSize)
             + "/prepared:" + std::to_string (preparedBlockSize)
             + "/kind:" + (styleRow == lofiRow ? std::string ("lofi") : bench::styleKind (style))
             + "/style:" + std::to_string (style);
    }

    [[maybe_unused]] const bool registered = []
    {
        for (const auto rate : rates)
        {
            for (const auto blockSize : blockSizes)
            {
                // A block longer than prepared makes the host prepare again, at its size.
                for (const auto prepared : { blockSize, hostPreparedBlockSize })
                {
                    if (prepared == hostPreparedBlockSize && blockSize >= hostPreparedBlockSize)
                        continue;

                    for (int styleRow = lofiRow; styleRow < CorvaneAudioProcessor::numStyles; ++styleRow)
                    {
                        benchmark::RegisterBenchmark (rowName (rate, blockSize, prepared, styleRow).c_str(),
                                                      [=] (benchmark::State& state) { measure (state, rate, blockSize, prepared, styleRow); })
                            ->Iterations (rate == goalRate ? secondsPerGoalRow : secondsPerRow)
                            ->Unit (benchmark::kMillisecond);
                    }
                }
            }
        }

        return true;
    }();
}
