#include "BenchInstance.h"
#include "Parameters.h"
#include "TestBuffers.h"

#include <benchmark/benchmark.h>


// The one block that takes a style request: the style's response, levelled
// for the rate when the instance was prepared, copied with its makeup gain and
// handed to the convolver, as a 128-sample block of an instance the host
// prepared at 1024, at 44.1, 48, 96 and 192 kHz. Every iteration requests the
// measured style after another response style, so that each timed block
// really takes a request. The wall-clock time counts: the block has to fit in
// the host's deadline (2.9 ms at 44.1 kHz down to 0.67 ms at 192 kHz).
namespace
{
    constexpr int blockSize = 128;
    constexpr int preparedBlockSize = 1024;

    void measure (benchmark::State& state, double sampleRate, int style)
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
        for (auto sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            for (int style = 0; style < CorvaneAudioProcessor::numStyles; ++style)
            {
                if (bench::isEqualiserStyle (style))
                    continue;

                const auto name = "StyleRequest/rate:" + std::to_string ((int) sampleRate) + "/block:" + std::to_string (blockSize)
                                + "/prepared:" + std::to_string (preparedBlockSize) + "/kind:" + bench::styleKind (style)
                                + "/style:" + std::to_string (style);

                benchmark::RegisterBenchmark (name.c_str(), [=] (benchmark::State& state) { measure (state, sampleRate, style); })
                    ->Iterations (20)
                    ->UseRealTime()
                    ->Unit (benchmark::kMicrosecond);
            }
        }

        return true;
    }();
}
