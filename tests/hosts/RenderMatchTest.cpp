#include "BuiltPluginFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>

namespace
{
    class RenderMatch : public BuiltPluginFixture
    {
    protected:
        void SetUp() override
        {
            BuiltPluginFixture::SetUp();
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("corvane-render-match-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override
        {
            folder.deleteRecursively();
            BuiltPluginFixture::TearDown();
        }

        // The framework's LV2 host re-creates the plug-in on every prepareToPlay and
        // restores its state afterwards, so the new instance takes the style
        // request at its first block and its convolver installs the response in
        // the background, behind a fade-in. Until two impulses a while apart give
        // the same styled answer, process silence; then flush the impulse's echo
        // so that the example meets the state a re-prepared instance starts in.
        // With the VST3 the second probe already matches the first.
        bool settle (juce::MidiBuffer& midi)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::AudioBuffer<float> previous (2, blockSize);
            previous.clear();
            const auto flushBlocks = 16;

            const auto processSilence = [&]
            {
                for (int i = 0; i < flushBlocks; ++i)
                {
                    block.clear();
                    instance->processBlock (block, midi);
                }

                return block.getMagnitude (0, blockSize) == 0.0f;
            };

            const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;

            while (juce::Time::getMillisecondCounterHiRes() < deadline)
            {
                block.clear();

                for (int c = 0; c < 2; ++c)
                    block.setSample (c, 0, 1.0f);

                instance->processBlock (block, midi);

                const auto styled = block.getMagnitude (0, 1, blockSize - 1) > 0.0f;
                auto same = true;

                for (int c = 0; c < 2; ++c)
                    for (int n = 0; n < blockSize; ++n)
                        same = same && block.getSample (c, n) == previous.getSample (c, n);

                previous.makeCopyOf (block);

                if (! processSilence())
                {
                    ADD_FAILURE() << "the impulse still sounds after " << flushBlocks * blockSize << " samples of silence";
                    return false;
                }

                if (styled && same)
                    return true;

                juce::Thread::sleep (5);
            }

            ADD_FAILURE() << "the styled answer to an impulse never settled";
            return false;
        }

        juce::File folder;
    };

    struct Setting
    {
        const char* name;
        const char* option;
        const char* plainValue;  // as the render command takes it
        float normalisedValue;  // of the plain value on the parameter's linear range
    };

    // An impulse-response style and every gain stage away from its default;
    // lo-fi stays at 0, where the render is deterministic.
    const Setting settings[] {
        { "Style", "--style", "iPhone 12", 7.0f / 19.0f },  // its index of 0 to 19
        { "Strength", "--strength", "75", 0.75f },
        { "Lo-Fi", "--lofi", "0", 0.0f },
        { "Input", "--input", "-6", 18.0f / 48.0f },
        { "Mix", "--mix", "50", 0.5f },
        { "Output", "--output", "3", 27.0f / 48.0f },
    };

    std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }
}

TEST_P (RenderMatch, HostedPluginRendersTheExampleAsTheRenderCommandDoes)
{
    const juce::File example (CORVANE_EXAMPLE_SPEECH);
    const auto reference = folder.getChildFile ("reference.wav");

    // The render command, at the same settings, without the tail.
    juce::StringArray command { CORVANE_RENDER, example.getFullPathName(), reference.getFullPathName(), "--no-tail" };

    for (const auto& setting : settings)
        command.addArray (juce::StringArray { setting.option, setting.plainValue });

    juce::ChildProcess render;
    ASSERT_TRUE (render.start (command, juce::ChildProcess::wantStdErr));
    const auto renderErrors = render.readAllProcessOutput();
    ASSERT_EQ (render.getExitCode(), 0u) << renderErrors;

    auto input = readerFor (example);
    auto rendered = readerFor (reference);
    ASSERT_NE (input, nullptr);
    ASSERT_NE (rendered, nullptr);
    ASSERT_EQ (input->numChannels, 1u);
    ASSERT_EQ (input->sampleRate, sampleRate);
    ASSERT_EQ (rendered->lengthInSamples, input->lengthInSamples);

    const auto length = (int) input->lengthInSamples;
    juce::AudioBuffer<float> expected (1, length);
    ASSERT_TRUE (rendered->read (&expected, 0, length, 0, true, false));

    // The hosted plug-in, through its own parameters, started as the render
    // command starts it: a block of silence takes the style request, the
    // re-preparation installs the response and settles every smoother.
    for (const auto& setting : settings)
    {
        auto* parameter = parameterNamed (setting.name);
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (setting.normalisedValue);
    }

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    block.clear();
    instance->processBlock (block, midi);
    instance->releaseResources();
    instance->prepareToPlay (sampleRate, blockSize);
    ASSERT_TRUE (settle (midi));

    // The mono example in both channels: the left one runs the filters a mono
    // render runs.
    juce::AudioBuffer<float> hosted (2, length);
    ASSERT_TRUE (input->read (&hosted, 0, length, 0, true, false));
    hosted.copyFrom (1, 0, hosted, 0, 0, length);

    for (int position = 0; position < length; position += blockSize)
    {
        const auto numSamples = juce::jmin (blockSize, length - position);

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, hosted, c, position, numSamples);

        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, numSamples);
        instance->processBlock (view, midi);
        hosted.copyFrom (0, position, view, 0, 0, numSamples);
    }

    instance->releaseResources();

    const auto peak = expected.getMagnitude (0, 0, length);
    ASSERT_GT (peak, 0.01f) << "the render is silent";

    float largest = 0.0f;
    int where = 0;

    for (int n = 0; n < length; ++n)
    {
        const auto difference = std::abs (hosted.getSample (0, n) - expected.getSample (0, n));

        if (! (difference <= largest))
        {
            largest = difference;
            where = n;
        }
    }

    std::printf ("largest difference %.3g of the peak %.4f\n", (double) (largest / peak), (double) peak);
    EXPECT_LE (largest, 1.0e-5f * peak) << "at sample " << where << ", peak " << peak;
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin, RenderMatch, allBuiltPluginFormats(), builtPluginTestName);
