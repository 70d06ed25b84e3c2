#include "BenchInstance.h"
#include "CorvaneProcessorInspector.h"

#include <benchmark/benchmark.h>

// Constructing, preparing and destroying a processor, as a host does when it
// inserts the plug-in on a track and removes it, split into the convolver's
// share (a bare convolver going through the same life: its loader thread
// started and stopped) and ours. Times are wall-clock milliseconds.
//
// The loader thread sleeps 10 ms between polls and a destructor waits for the
// sleep to end, so the bare convolver is destroyed as long after its
// construction as the processor was: both wait for the same rest of the sleep,
// and the difference is our share.
namespace
{
    void measureLifecycle (benchmark::State& state)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int preparedBlockSize = 1024;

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

            const auto processorPrepare = t2 - t1;
            construct += t1 - t0;
            prepare += t2 - t1;
            destroy += t3 - t2;
            state.SetIterationTime ((t1 - t0) + (t3 - t2));

            // The convolver's own life inside ours: constructed and prepared as the
            // processor sets it up, holding silence, reset and destroyed, so that
            // its loader thread is at the same point of its polling when it is stopped.
            t0 = bench::wallSeconds();
            auto convolver = std::make_unique<juce::dsp::Convolution> (
                juce::dsp::Convolution::NonUniform { CorvaneProcessorInspector::convolverHeadSize });
            juce::AudioBuffer<float> silence (2, 64);
            silence.clear();
            convolver->loadImpulseResponse (std::move (silence), 44100.0, juce::dsp::Convolution::Stereo::yes,
                                            juce::dsp::Convolution::Trim::yes, juce::dsp::Convolution::Normalise::yes);
            t1 = bench::wallSeconds();

            convolver->prepare ({ sampleRate, (juce::uint32) juce::jmin (preparedBlockSize, CorvaneProcessorInspector::convolverBlockSize), 2 });

            // As long between construction and destruction as the processor had.
            while (bench::wallSeconds() < t1 + processorPrepare) {}
            t2 = bench::wallSeconds();

            convolver->reset();
            convolver.reset();
            const auto t3Convolver = bench::wallSeconds();

            convolverConstruct += t1 - t0;
            convolverDestroy += t3Convolver - t2;
        }

        const auto meanMs = [&] (double seconds) { return 1000.0 * seconds / (double) state.iterations(); };

        state.counters["construct_ms"] = meanMs (construct);
        state.counters["prepare_ms"] = meanMs (prepare);
        state.counters["destroy_ms"] = meanMs (destroy);
        state.counters["convolver_construct_ms"] = meanMs (convolverConstruct);
        state.counters["convolver_destroy_ms"] = meanMs (convolverDestroy);
        state.counters["ours_construct_destroy_ms"] = meanMs (construct - convolverConstruct + destroy - convolverDestroy);
    }

    [[maybe_unused]] const bool registered =
        benchmark::RegisterBenchmark ("Lifecycle/rate:48000/prepared:1024", measureLifecycle)
            ->Iterations (100)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond) != nullptr;
}
