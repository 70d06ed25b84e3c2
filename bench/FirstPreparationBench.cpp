#include "BenchInstance.h"
#include "Parameters.h"

#include <benchmark/benchmark.h>

#include <memory>

// The wall time of prepareToPlay for a new instance at a rate that no other
// instance of the process is prepared at, as when a user inserts the plug-in
// in a session at that rate: a new instance with the default style (Classic 1),
// and one whose project state, restored before preparation, names the longest
// response (Phone Booth B). Each iteration's instance is destroyed before the next one,
// so each one's preparation is the first at its rate; another instance stays
// prepared at 44.1 kHz meanwhile, keeping alive whatever the instances of a
// process share whatever the rate. "prepare_ms" is the mean, "slowest_ms" the
// slowest of the iterations.
//
// The rate-change case is a session's change of rate: an instance that plays
// Phone Booth B at 44.1 kHz is released and prepared at the rate, and its
// preparation builds that response for the new rate before it returns.
namespace
{
    constexpr int preparedBlockSize = 1024;
    constexpr double otherRate = 44100.0;
    constexpr int defaultStyle = 0;

    void measure (benchmark::State& state, double sampleRate, int style, bool rateChange)
    {
        BenchInstance another (otherRate, preparedBlockSize);

        // The project's state, as a host keeps it.
        juce::MemoryBlock projectState;
        {
            BenchInstance saved (otherRate, preparedBlockSize);
            saved.setPlainValue (styleParamId, (float) style);
            saved.getProcessor().getStateInformation (projectState);
            state.SetLabel (saved.getProcessor().getStyleName (style).toStdString());
        }

        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());

        double total = 0.0, slowest = 0.0;

        for (auto _ : state)
        {
            std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
            processor->setBusesLayout (stereo);

            if (style != defaultStyle)
                processor->setStateInformation (projectState.getData(), (int) projectState.getSize());

            if (rateChange)
            {
                // Offline, the first block waits for the style's response.
                processor->setNonRealtime (true);
                processor->setRateAndBufferSizeDetails (otherRate, preparedBlockSize);
                processor->prepareToPlay (otherRate, preparedBlockSize);
                juce::AudioBuffer<float> block (2, preparedBlockSize);
                block.clear();
                juce::MidiBuffer midi;
                processor->processBlock (block, midi);
                processor->releaseResources();
                processor->setNonRealtime (false);
            }

            processor->setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);

            const auto before = bench::wallSeconds();
            processor->prepareToPlay (sampleRate, preparedBlockSize);
            const auto seconds = bench::wallSeconds() - before;

            processor->releaseResources();
            processor.reset();

            state.SetIterationTime (seconds);
            total += seconds;
            slowest = juce::jmax (slowest, seconds);
        }

        state.counters["prepare_ms"] = 1000.0 * total / (double) state.iterations();
        state.counters["slowest_ms"] = 1000.0 * slowest;
    }

    [[maybe_unused]] const bool registered = []
    {
        for (auto sampleRate : { 48000.0, 192000.0 })
        {
            for (auto [style, rateChange] : { std::pair { defaultStyle, false }, { 15, false }, { 15, true } })
            {
                const auto name = "FirstPreparation/rate:" + std::to_string ((int) sampleRate) + "/prepared:"
                                + std::to_string (preparedBlockSize) + "/kind:" + bench::styleKind (style)
                                + "/style:" + std::to_string (style) + (rateChange ? "/case:rate-change" : "");

                benchmark::RegisterBenchmark (name.c_str(), [=] (benchmark::State& state) { measure (state, sampleRate, style, rateChange); })
                    ->Iterations (10)
                    ->UseManualTime()
                    ->Unit (benchmark::kMillisecond);
            }
        }

        return true;
    }();
}
