#include "BenchInstance.h"
#include "LiveHeap.h"

#include <benchmark/benchmark.h>

// The heap one stereo instance holds once constructed, prepared as the host
// prepares it, set to a style whose response is built and settled, with
// another instance alive as in a session: "bytes", for each kind of style and
// rate. What the instances of a process share (the worker and its loader
// queue, the style's response levelled for the rate, held while any instance
// plays it) comes with the first of them: "shared_bytes".
namespace
{
    constexpr int preparedBlockSize = 1024;

    void measure (benchmark::State& state, double sampleRate, int style)
    {
        std::int64_t held = 0, shared = 0;

        // A first instance fills what the process keeps for good (the transform
        // library's plans, the framework's caches).
        {
            BenchInstance warmUp (sampleRate, preparedBlockSize);
            warmUp.selectAndSettle (style, 0.0f, 512);
        }

        for (auto _ : state)
        {
            const auto before = LiveHeap::bytes();

            {
                BenchInstance first (sampleRate, preparedBlockSize);
                const auto firstSettled = first.selectAndSettle (style, 0.0f, 512);
                const auto withFirst = LiveHeap::bytes();

                BenchInstance second (sampleRate, preparedBlockSize);

                if (! firstSettled || ! second.selectAndSettle (style, 0.0f, 512))
                {
                    state.SkipWithError ("the style's response was not built in time");
                    return;
                }

                held = LiveHeap::bytes() - withFirst;
                shared = withFirst - before - held;
                state.SetLabel (second.getProcessor().getStyleName (style).toStdString());
            }
        }

        // Less than nothing: some allocation function frees what it was not seen to allocate.
        if (held < 0 || shared < 0)
            state.SkipWithError ("an allocation function is not counted");

        state.counters["bytes"] = (double) held;
        state.counters["shared_bytes"] = (double) shared;
    }

    [[maybe_unused]] const bool registered = []
    {
        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        {
            // One style of each kind: an equaliser, a phone, a booth.
            for (const auto style : { 0, 7, 15 })
            {
                const auto name = "Memory/rate:" + std::to_string ((int) rate) + "/prepared:" + std::to_string (preparedBlockSize)
                                + "/kind:" + bench::styleKind (style) + "/style:" + std::to_string (style);

                benchmark::RegisterBenchmark (name.c_str(), [=] (benchmark::State& state) { measure (state, rate, style); })
                    ->Iterations (1)
                    ->Unit (benchmark::kMillisecond);
            }
        }

        return true;
    }();
}
