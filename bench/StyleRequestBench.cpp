#include "BenchInstance.h"
#include "Parameters.h"
#include "TestBuffers.h"

#include <benchmark/benchmark.h>


// The one block that takes a style request: decoding the style's response,
// resampling it to the rate and handing it to the convolver, as a 128-sample
// block at 48 kHz of an instance the host prepared at 1024. Every iteration
// requests the measured style after another response style, so that each
// timed block really takes a request. The wall-clock time counts: the block
// has to fit in the host's deadline.
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;
    constexpr int preparedBlockSize = 1024;

    void measure (benchmark::State& state, int style)
    {
        BenchInstance instance (sampleRate, preparedBlockSize);
        const auto other = style == 5 ? 6 : 5;

        if (! instance.selectAndSettle (other, 0.0f, blockSize))
        {
            state.SkipWithError ("the style's response was not built in time");
            return;
        }

        state.SetLabel (instance.getProcessor().getStyleName (style).toStdString());

        const auto noise = makeNoise (2, blockSize, 1, 0.5f);
        auto block = noise;

        for (auto _ : state)
        {
            state.PauseTiming();
            auto sizeBefore = instance.getCurrentResponseSize();
            instance.setPlainValue (styleParamId, (float) style);
            block.makeCopyOf (noise, true);
            state.ResumeTiming();

            instance.process (block);

            // Each request is taken with the background thread idle and the
            // previous crossfade over, as between two requests a user makes.
            state.PauseTiming();
            benchmark::DoNotOptimize (block.getReadPointer (0));
            auto settled = instance.waitForNewResponse (sizeBefore, blockSize);

            sizeBefore = instance.getCurrentResponseSize();
            instance.setPlainValue (styleParamId, (float) other);
            settled = settled && instance.waitForNewResponse (sizeBefore, blockSize);
            state.ResumeTiming();

            if (! settled)
            {
                state.SkipWithError ("a style's response was not built in time");
                return;
            }
        }
    }

    [[maybe_unused]] const bool registered = []
    {
        for (int style = 0; style < CorvaneAudioProcessor::numStyles; ++style)
        {
            if (bench::isEqualiserStyle (style))
                continue;

            const auto name = "StyleRequest/rate:" + std::to_string ((int) sampleRate) + "/block:" + std::to_string (blockSize)
                            + "/prepared:" + std::to_string (preparedBlockSize) + "/kind:" + bench::styleKind (style)
                            + "/style:" + std::to_string (style);

            benchmark::RegisterBenchmark (name.c_str(), [=] (benchmark::State& state) { measure (state, style); })
                ->Iterations (20)
                ->UseRealTime()
                ->Unit (benchmark::kMicrosecond);
        }

        return true;
    }();
}
