#include "BenchInstance.h"
#include "ConvolverLoader.h"
#include "CorvaneProcessorInspector.h"

#include <benchmark/benchmark.h>

// Constructing, preparing, releasing and destroying a processor, as a host does
// when it inserts the plug-in on a track and removes it. Times are wall-clock
// milliseconds.
//
// In a session other instances live on, and with them the loader thread that
// every instance's convolver shares: that is the measured case, with one other
// instance alive. The last instance of a process also stops the loader thread,
// which sleeps up to 10 ms between polls; its own row shows what that costs.
//
// The convolver's share is measured on a bare convolver on the same loader
// thread, going through the same life (constructed with the processor's head
// partition, holding silence, prepared for its piece size, reset, destroyed).
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int preparedBlockSize = 1024;

    void measureLifecycle (benchmark::State& state, bool anotherInstanceLives)
    {
        std::unique_ptr<BenchInstance> another;

        if (anotherInstanceLives)
            another = std::make_unique<BenchInstance> (sampleRate, preparedBlockSize);

        double construct = 0.0, prepare = 0.0, destroy = 0.0, convolverConstruct = 0.0, convolverDestroy = 0.0;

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

            if (! anotherInstanceLives)
                continue;

            juce::SharedResourcePointer<ConvolverLoader> loader;
            t0 = bench::wallSeconds();
            auto convolver = std::make_unique<juce::dsp::Convolution> (
                juce::dsp::Convolution::NonUniform { CorvaneProcessorInspector::convolverHeadSize }, loader->queue);
            juce::AudioBuffer<float> silence (2, 64);
            silence.clear();

            {
                const juce::SpinLock::ScopedLockType lock (loader->postLock);
                convolver->loadImpulseResponse (std::move (silence), 44100.0, juce::dsp::Convolution::Stereo::yes,
                                                juce::dsp::Convolution::Trim::yes, juce::dsp::Convolution::Normalise::yes);
            }

            t1 = bench::wallSeconds();
            convolver->prepare ({ sampleRate, (juce::uint32) juce::jmin (preparedBlockSize, CorvaneProcessorInspector::convolverBlockSize), 2 });
            t2 = bench::wallSeconds();

            {
                const juce::SpinLock::ScopedLockType lock (loader->postLock);
                convolver->reset();
            }

            convolver.reset();
            t3 = bench::wallSeconds();

            convolverConstruct += t1 - t0;
            convolverDestroy += t3 - t2;
        }

        const auto meanMs = [&] (double seconds) { return 1000.0 * seconds / (double) state.iterations(); };

        state.counters["construct_ms"] = meanMs (construct);
        state.counters["prepare_ms"] = meanMs (prepare);
        state.counters["release_destroy_ms"] = meanMs (destroy);
        state.counters["construct_release_destroy_ms"] = meanMs (construct + destroy);

        if (anotherInstanceLives)
        {
            state.counters["convolver_construct_ms"] = meanMs (convolverConstruct);
            state.counters["convolver_destroy_ms"] = meanMs (convolverDestroy);
            state.counters["ours_construct_destroy_ms"] = meanMs (construct - convolverConstruct + destroy - convolverDestroy);
        }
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
