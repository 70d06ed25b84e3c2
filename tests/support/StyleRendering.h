#pragma once

#include "CorvaneProcessorInspector.h"
#include "HostInstance.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <ebur128.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

// What a user hears of a style: real speech and noise rendered through a
// hosted processor at default settings, and the integrated loudness of the
// result. Shared by the loudness and voicing tests.
namespace StyleRendering
{
    inline const char* const speechFiles[] { "Front_Center", "Front_Left", "Front_Right", "Rear_Center",
                                             "Rear_Left",    "Rear_Right", "Side_Left",   "Side_Right" };

    constexpr double recordingRate = 48000.0;
    constexpr int blockSize = 512;

    // A mono signal at another whole-numbered rate, band-limited to 0.45 of
    // the lower rate: a Blackman-windowed sinc 64 input samples wide (wider
    // when going down), in double precision. Output m sits at input position
    // m * from / to, whose fraction repeats with (m * from) mod to, so each
    // kernel is computed once per fraction.
    inline juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& in, int fromRate, int toRate)
    {
        const auto ratio = (double) fromRate / toRate;
        const auto cutoff = 0.45 * juce::jmin (fromRate, toRate) / fromRate;   // cycles per input sample
        const auto halfWidth = (int) std::ceil (32.0 * juce::jmax (1.0, ratio));
        const auto length = (int) ((int64_t) in.getNumSamples() * toRate / fromRate);
        const auto* x = in.getReadPointer (0);
        std::map<int64_t, std::vector<double>> kernels;
        juce::AudioBuffer<float> out (1, length);

        for (int m = 0; m < length; ++m)
        {
            const auto position = (int64_t) m * fromRate;
            const auto whole = (int) (position / toRate);
            const auto fraction = (double) (position % toRate) / toRate;
            auto& kernel = kernels[position % toRate];

            if (kernel.empty())
            {
                for (int j = -halfWidth; j <= halfWidth + 1; ++j)
                {
                    const auto t = j - fraction;
                    const auto phase = juce::MathConstants<double>::pi * (t / (halfWidth + 1) + 1.0);
                    const auto window = 0.42 - 0.5 * std::cos (phase) + 0.08 * std::cos (2.0 * phase);
                    const auto arg = juce::MathConstants<double>::pi * 2.0 * cutoff * t;
                    kernel.push_back (2.0 * cutoff * (arg == 0.0 ? 1.0 : std::sin (arg) / arg) * window);
                }
            }

            double sum = 0.0;

            for (int j = -halfWidth; j <= halfWidth + 1; ++j)
                if (whole + j >= 0 && whole + j < in.getNumSamples())
                    sum += (double) x[whole + j] * kernel[(size_t) (j + halfWidth)];

            out.setSample (0, m, (float) sum);
        }

        return out;
    }

    // The eight alsa-utils voice recordings, one after the other, at the given
    // rate: at their own 48 kHz as they are, otherwise resampled.
    inline juce::AudioBuffer<float> readSpeech (double sampleRate)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        juce::AudioBuffer<float> speech (1, 0);

        for (auto* name : speechFiles)
        {
            const juce::File file ("/usr/share/sounds/alsa/" + juce::String (name) + ".wav");
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

            if (reader == nullptr || reader->sampleRate != recordingRate || reader->numChannels != 1)
            {
                ADD_FAILURE() << "cannot read " << file.getFullPathName() << " as mono at 48 kHz (alsa-utils)";
                return {};
            }

            const auto start = speech.getNumSamples();
            const auto length = (int) reader->lengthInSamples;
            speech.setSize (1, start + length, true, false, false);
            reader->read (&speech, start, length, 0, true, false);
        }

        if (sampleRate == recordingRate)
            return speech;

        return resample (speech, (int) recordingRate, (int) sampleRate);
    }

    // ITU-R BS.1770 integrated loudness (LUFS) of a stereo signal; a mono one
    // counts as the same in both channels.
    inline double integratedLoudness (const juce::AudioBuffer<float>& signal, double sampleRate)
    {
        std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> state (
            ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_I),
            [] (ebur128_state* s) { ebur128_destroy (&s); });

        std::vector<float> frames ((size_t) signal.getNumSamples() * 2);
        const auto lastChannel = signal.getNumChannels() - 1;

        for (int n = 0; n < signal.getNumSamples(); ++n)
            for (int c = 0; c < 2; ++c)
                frames[(size_t) (2 * n + c)] = signal.getSample (juce::jmin (c, lastChannel), n);

        double loudness = 0.0;
        EXPECT_EQ (ebur128_add_frames_float (state.get(), frames.data(), (size_t) signal.getNumSamples()), EBUR128_SUCCESS);
        EXPECT_EQ (ebur128_loudness_global (state.get(), &loudness), EBUR128_SUCCESS);
        return loudness;
    }

    struct Style
    {
        int index = -1;
        juce::String name;
        bool isResponse = false;
        bool channelsDiffer = false;
    };

    // Every style in index order, with whether its response (if it has one)
    // differs between left and right.
    inline std::vector<Style> allStyles()
    {
        CorvaneAudioProcessor processor;
        CorvaneProcessorInspector inspector (processor);
        std::vector<Style> styles;

        for (int i = 0; i < CorvaneAudioProcessor::numStyles; ++i)
        {
            const auto& entry = inspector.styleEntry (i);
            Style style { i, processor.getStyleName (i), entry.data != nullptr, false };

            if (style.isResponse)
            {
                juce::WavAudioFormat wav;
                std::unique_ptr<juce::AudioFormatReader> reader (
                    wav.createReaderFor (new juce::MemoryInputStream (entry.data, entry.size, false), true));

                if (reader != nullptr)
                {
                    juce::AudioBuffer<float> response ((int) reader->numChannels, (int) reader->lengthInSamples);
                    reader->read (&response, 0, response.getNumSamples(), 0, true, true);

                    for (int c = 1; c < response.getNumChannels(); ++c)
                        for (int n = 0; n < response.getNumSamples(); ++n)
                            style.channelsDiffer = style.channelsDiffer || response.getSample (c, n) != response.getSample (0, n);
                }
                else
                {
                    ADD_FAILURE() << "cannot read the response of " << style.name;
                }
            }

            styles.push_back (style);
        }

        return styles;
    }

    // A mono signal through the style at default settings, started as the
    // render command starts: one block of silence takes the style request, the
    // re-preparation installs the response. A style whose left and right are
    // the same renders in mono (the left filters), at half the cost; the others
    // get the signal in both channels and return both.
    inline juce::AudioBuffer<float> render (const Style& style, const juce::AudioBuffer<float>& signal, double sampleRate)
    {
        HostInstance instance;
        instance.setOffline (true);
        const auto numChannels = style.channelsDiffer ? 2 : 1;
        const auto channels = juce::AudioChannelSet::canonicalChannelSet (numChannels);
        EXPECT_TRUE (instance.initialise (channels, sampleRate, blockSize));

        auto& parameters = instance.getParameters();
        parameters.setValue (parameters.indexOf ("style"), (float) style.index / (float) (CorvaneAudioProcessor::numStyles - 1));

        juce::AudioBuffer<float> block (numChannels, blockSize);
        block.clear();
        instance.process (block);
        instance.reconfigure (channels, sampleRate, blockSize);

        juce::AudioBuffer<float> output (numChannels, signal.getNumSamples());

        for (int c = 0; c < numChannels; ++c)
            output.copyFrom (c, 0, signal, 0, 0, signal.getNumSamples());

        for (int position = 0; position < output.getNumSamples(); position += blockSize)
        {
            const auto numSamples = juce::jmin (blockSize, output.getNumSamples() - position);
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), numChannels, position, numSamples);
            instance.process (view);
        }

        instance.uninitialise();
        return output;
    }
}
