#include "BenchInstance.h"

#include <benchmark/benchmark.h>

// Constructing, preparing, releasing and destroying a processor, as a host does
// when it inserts the plug-in on a track and removes it. Times are wall-clock
// milliseconds.
//
// In a session other instances live on, and with them the worker thread and
// the framework's loader queue that every instance's convolvers share: that is
// the measured case, with one other instance alive. The last instance of a
// process also stops both threads (the queue's sleeps up to 10 ms between
// polls); its own row shows what that costs. An instance builds no convolver
// of its own until it plays a convolution style, so all of its life is ours.
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int preparedBlockSize = 1024;

    void measureLifecycle (benchmark::State& state, bool anotherInstanceLives)
    {
        std::unique_ptr<BenchInstance> another;

        if (anotherInstanceLives)
            another = std::make_unique<BenchInstance> (sampleRate, preparedBlockSize);

        double construct = 0.0, prepare = 0.0, destroy = 0.0;

        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());

        for (auto _ : state)
        {
            auto t0 = bench::wallSeconds();
            std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
            auto t1 = bench::wallSeconds();

            processor->setBusesLayout (stereo);
            processor->setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);
            processor->prepareToPlay (sampleRate, preparedBlockSize);
            auto t2 = bench::wallSeconds();

            processor->releaseResources();
            processor.reset();
            auto t3 = bench::wallSeconds();

            construct += t1 - t0;
            prepare += t2 - t1;
            destroy += t3 - t2;
            state.SetIterationTime ((t1 - t0) + (t3 - t2));
        }

        const auto meanMs = [&] (double seconds) { return 1000.0 * seconds / (double) state.iterations(); };

        state.counters["construct_ms"] = meanMs (construct);
        state.counters["prepare_ms"] = meanMs (prepare);
        state.counters["release_destroy_ms"] = meanMs (destroy);
        state.counters["construct_release_destroy_ms"] = meanMs (construct + destroy);

        if (anotherInstanceLives)
            state.counters["ours_construct_destroy_ms"] = meanMs (construct + destroy);
    }

    [[maybe_unused]] const bool registered = []
    {
        benchmark::RegisterBenchmark ("Lifecycle/rate:48000/prepared:1024",
                                      [] (benchmark::State& state) { measureLifecycle (state, true); })
            ->Iterations (100)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond);

        benchmark::RegisterBenchmark ("Lifecycle/rate:48000/prepared:1024/last-instance",
                                      [] (benchmark::State& state) { measureLifecycle (state, false); })
            ->Iterations (20)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond);

        return true;
    }();
}
