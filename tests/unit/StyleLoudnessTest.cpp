#include "CorvaneProcessorInspector.h"
#include "HostInstance.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <ebur128.h>
#include <gtest/gtest.h>

#include <memory>

namespace
{
    // The loudness of every impulse-response style against the dry signal at
    // default settings, as resources/README.md tables it (speech column): the
    // eight alsa-utils voice recordings, one after the other, through both
    // channels.
    struct StyleLoudness
    {
        const char* style;
        double speechOffset;
    };

    const StyleLoudness tabled[] {
        { "Classic 3", -2.45 },          { "iPad Pro", -0.76 },           { "iPhone 12 Pro", -2.04 },
        { "iPhone 12", -1.13 },          { "iPhone 13 Mini", -2.43 },     { "iPhone 13 Pro", -2.39 },
        { "iPhone 13", -1.73 },          { "iPhone SE 2015", +0.37 },     { "iPhone SE 2021", -0.15 },
        { "OnePlus 6", -0.09 },          { "Phone Booth A", -6.95 },      { "Phone Booth B", -8.65 },
        { "Samsung Galaxy S4", -1.49 },  { "Samsung Galaxy S9", +6.24 },  { "Samsung Galaxy S10", +2.73 },
        { "Samsung Galaxy S10+", +1.70 },
    };

    // The table comes from a double-precision model of the chain (the loader's
    // resampling, trim, normalisation, makeup gain) and is rounded to 0.01 LU;
    // the processor runs in single precision with a partitioned convolver. The
    // two meet within 0.01 LU, so 0.05 LU leaves room for another FFT or meter
    // build and still catches a makeup gain or response level off by a tenth
    // of a dB.
    constexpr double toleranceLU = 0.05;

    const char* const speechFiles[] { "Front_Center", "Front_Left", "Front_Right", "Rear_Center",
                                      "Rear_Left",    "Rear_Right", "Side_Left",   "Side_Right" };

    constexpr double speechRate = 48000.0;
    constexpr int blockSize = 512;

    // The eight recordings, one after the other.
    juce::AudioBuffer<float> readSpeech()
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        juce::AudioBuffer<float> speech (1, 0);

        for (auto* name : speechFiles)
        {
            const juce::File file ("/usr/share/sounds/alsa/" + juce::String (name) + ".wav");
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

            if (reader == nullptr || reader->sampleRate != speechRate || reader->numChannels != 1)
            {
                ADD_FAILURE() << "cannot read " << file.getFullPathName() << " as mono at 48 kHz (alsa-utils)";
                return {};
            }

            const auto start = speech.getNumSamples();
            const auto length = (int) reader->lengthInSamples;
            speech.setSize (1, start + length, true, false, false);
            reader->read (&speech, start, length, 0, true, false);
        }

        return speech;
    }

    // Of a stereo signal; a mono one counts as the same in both channels.
    double integratedLoudness (const juce::AudioBuffer<float>& signal)
    {
        std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> state (
            ebur128_init (2, (unsigned long) speechRate, EBUR128_MODE_I),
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

    struct ResponseStyle
    {
        int index = -1;
        bool channelsDiffer = false;
    };

    ResponseStyle findResponseStyle (const juce::String& name)
    {
        CorvaneAudioProcessor processor;
        CorvaneProcessorInspector inspector (processor);

        for (int i = 0; i < CorvaneAudioProcessor::numStyles; ++i)
        {
            if (processor.getStyleName (i) != name)
                continue;

            const auto& entry = inspector.styleEntry (i);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (new juce::MemoryInputStream (entry.data, entry.size, false), true));

            if (reader == nullptr)
                return {};

            juce::AudioBuffer<float> response ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&response, 0, response.getNumSamples(), 0, true, true);
            auto channelsDiffer = false;

            for (int c = 1; c < response.getNumChannels(); ++c)
                for (int n = 0; n < response.getNumSamples(); ++n)
                    channelsDiffer = channelsDiffer || response.getSample (c, n) != response.getSample (0, n);

            return { i, channelsDiffer };
        }

        return {};
    }

    // At default settings, started as the render command starts: one block of
    // silence takes the style request, the re-preparation installs the response.
    // No tail: the table measures the input's length. A response with the same
    // left and right channels renders in mono (the left filters), at half the cost.
    juce::AudioBuffer<float> renderStyle (const ResponseStyle& style, const juce::AudioBuffer<float>& speech)
    {
        HostInstance instance;
        instance.setOffline (true);
        const auto numChannels = style.channelsDiffer ? 2 : 1;
        const auto channels = juce::AudioChannelSet::canonicalChannelSet (numChannels);
        EXPECT_TRUE (instance.initialise (channels, speechRate, blockSize));

        auto& parameters = instance.getParameters();
        parameters.setValue (parameters.indexOf ("style"), (float) style.index / (float) (CorvaneAudioProcessor::numStyles - 1));

        juce::AudioBuffer<float> block (numChannels, blockSize);
        block.clear();
        instance.process (block);
        instance.reconfigure (channels, speechRate, blockSize);

        juce::AudioBuffer<float> output (numChannels, speech.getNumSamples());

        for (int c = 0; c < numChannels; ++c)
            output.copyFrom (c, 0, speech, 0, 0, speech.getNumSamples());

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

TEST (StyleLoudness, EveryResponseStyleMeetsTheTabledSpeechOffset)
{
    const auto speech = readSpeech();
    ASSERT_GT (speech.getNumSamples(), 0);

    const auto dry = integratedLoudness (speech);
    EXPECT_NEAR (dry, -18.26, 0.005) << "the dry level the table gives";

    for (const auto& entry : tabled)
    {
        SCOPED_TRACE (entry.style);
        const auto style = findResponseStyle (entry.style);
        ASSERT_GE (style.index, 0);

        const auto offset = integratedLoudness (renderStyle (style, speech)) - dry;
        std::printf ("%-20s %+7.3f LU (table %+6.2f)\n", entry.style, offset, entry.speechOffset);
        EXPECT_NEAR (offset, entry.speechOffset, toleranceLU);
    }
}
