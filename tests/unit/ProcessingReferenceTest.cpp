// Renders fixed scenarios (automation of every parameter, ramps cut short,
// style switches, lo-fi on and off, uneven blocks) and compares them with
// renders the straightforward per-sample implementation of the block made
// before it was optimised. Paths without the convolver must match bit for bit;
// the convolver's transforms may round differently on another FFT back end,
// so paths through it must match within 1e-5 of the signal's peak.
//
// Setting CORVANE_WRITE_PROCESSING_REFERENCES to a directory writes the renders
// there instead of comparing them.

#include "FloatBits.h"
#include "Parameters.h"
#include "ProcessorDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    struct Event
    {
        int frame;
        const juce::String* parameterId;
        float plainValue;
    };

    struct Scenario
    {
        const char* name;
        int numChannels;
        double sampleRate;
        int preparedBlockSize;
        std::vector<int> blockSizes;  // repeated until the render is complete
        int style;                    // set before the signal starts
        bool throughConvolver;        // any sample passed the convolver
        std::vector<Event> events;    // applied before the block that contains their frame
    };

    constexpr int renderLength = 12000;

    const std::vector<Scenario>& scenarios()
    {
        static const std::vector<Scenario> table {
            { "equaliser-automation", 2, 48000.0, 512, { 512, 64, 1, 300, 511, 17, 1024 }, 0, false,
              { { 0, &inputParamId, 6.0f }, { 0, &strengthParamId, 70.0f }, { 1000, &mixParamId, 40.0f },
                { 1500, &outputParamId, -9.0f }, { 2600, &styleParamId, 3.0f }, { 3000, &inputParamId, -12.0f },
                { 4000, &strengthParamId, 100.0f }, { 4100, &mixParamId, 100.0f }, { 6000, &styleParamId, 1.0f },
                { 7000, &outputParamId, 0.0f }, { 8000, &styleParamId, 4.0f }, { 9000, &inputParamId, 0.0f },
                { 9500, &strengthParamId, 0.0f }, { 10500, &styleParamId, 0.0f } } },

            { "lofi-automation", 2, 44100.0, 1024, { 256, 1000, 33, 700 }, 4, false,
              { { 0, &lofiParamId, 35.0f }, { 2000, &lofiParamId, 100.0f }, { 2500, &strengthParamId, 60.0f },
                { 5000, &lofiParamId, 0.05f }, { 6000, &lofiParamId, 15.0f }, { 7000, &mixParamId, 75.0f },
                { 8000, &styleParamId, 0.0f }, { 9000, &lofiParamId, 60.0f }, { 10000, &outputParamId, 6.0f } } },

            { "phone-automation", 2, 48000.0, 1024, { 64, 64, 512, 128, 37 }, 7, true,
              { { 0, &inputParamId, -3.0f }, { 1200, &strengthParamId, 50.0f }, { 2000, &mixParamId, 80.0f },
                { 3000, &styleParamId, 1.0f }, { 4000, &styleParamId, 7.0f }, { 5000, &lofiParamId, 50.0f },
                { 7000, &outputParamId, 4.0f }, { 9000, &lofiParamId, 0.0f }, { 10000, &strengthParamId, 100.0f } } },

            { "booth-mono", 1, 96000.0, 256, { 128, 200, 256 }, 14, true,
              { { 0, &strengthParamId, 80.0f }, { 3000, &inputParamId, 9.0f }, { 5000, &mixParamId, 30.0f },
                { 6000, &lofiParamId, 100.0f }, { 8000, &outputParamId, -6.0f }, { 9000, &mixParamId, 100.0f } } },
        };

        return table;
    }

    // A sweep with noise on top, different in each channel.
    juce::AudioBuffer<float> makeSignal (int numChannels, double sampleRate)
    {
        juce::AudioBuffer<float> signal (numChannels, renderLength);
        juce::Random random (11);
        double phase = 0.0;

        for (int n = 0; n < renderLength; ++n)
        {
            const auto frequency = 60.0 * std::pow (300.0, (double) n / renderLength);
            phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;

            for (int c = 0; c < numChannels; ++c)
                signal.setSample (c, n, (float) (0.4 * std::sin (phase + c)) + 0.1f * (random.nextFloat() * 2.0f - 1.0f));
        }

        return signal;
    }

    juce::AudioBuffer<float> render (const Scenario& scenario)
    {
        ProcessorDriver driver (scenario.numChannels);
        // Offline, a style change or a return to the convolver waits for the
        // worker, as the time between a host's real-time blocks lets it; these
        // renders run far faster than that.
        driver.processor.setNonRealtime (true);
        // The lo-fi generator seeds itself from the clock unless told otherwise.
        CorvaneProcessorInspector::LoFi (driver.inspector.loFi()).random().setSeed (5);
        driver.setPlainValue (styleParamId, (float) scenario.style);
        driver.prepare (scenario.sampleRate, scenario.preparedBlockSize);

        if (scenario.throughConvolver)
        {
            // The response is built on the convolver's own thread; wait for it,
            // then let its cross-fade and every ramp end in silence, with the
            // lo-fi block (whose generator would advance) still off.
            const auto emptySize = driver.inspector.responseSize();
            driver.processConstant (0.0f, scenario.preparedBlockSize);
            EXPECT_TRUE (driver.waitForResponseChange (emptySize, scenario.preparedBlockSize));
        }

        for (int done = 0; done < (int) scenario.sampleRate / 2; done += scenario.preparedBlockSize)
            driver.processConstant (0.0f, scenario.preparedBlockSize);

        const auto signal = makeSignal (scenario.numChannels, scenario.sampleRate);
        juce::AudioBuffer<float> output (scenario.numChannels, renderLength);
        size_t nextEvent = 0;
        size_t nextBlock = 0;

        for (int start = 0; start < renderLength;)
        {
            const auto numSamples = juce::jmin (scenario.blockSizes[nextBlock], renderLength - start);
            nextBlock = (nextBlock + 1) % scenario.blockSizes.size();

            while (nextEvent < scenario.events.size() && scenario.events[nextEvent].frame < start + numSamples)
            {
                const auto& event = scenario.events[nextEvent++];
                driver.setPlainValue (*event.parameterId, event.plainValue);
            }

            juce::AudioBuffer<float> block (scenario.numChannels, numSamples);

            for (int c = 0; c < scenario.numChannels; ++c)
                block.copyFrom (c, 0, signal, c, start, numSamples);

            driver.process (block);

            for (int c = 0; c < scenario.numChannels; ++c)
                output.copyFrom (c, start, block, c, 0, numSamples);

            start += numSamples;
        }

        return output;
    }

    juce::File referenceFile (const juce::File& directory, const Scenario& scenario)
    {
        return directory.getChildFile (juce::String (scenario.name) + ".f32");
    }

    // Channels one after another, little-endian 32-bit floats.
    juce::MemoryBlock toBytes (const juce::AudioBuffer<float>& buffer)
    {
        juce::MemoryBlock bytes;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
            {
                const auto value = juce::ByteOrder::swapIfBigEndian (bitsOf (buffer.getSample (c, n)));
                bytes.append (&value, sizeof (value));
            }

        return bytes;
    }

    juce::AudioBuffer<float> fromBytes (const juce::MemoryBlock& bytes, int numChannels)
    {
        const auto numSamples = (int) (bytes.getSize() / sizeof (float)) / numChannels;
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        auto* data = static_cast<const char*> (bytes.getData());

        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < numSamples; ++n)
            {
                juce::uint32 value;
                std::memcpy (&value, data + sizeof (value) * (size_t) (c * numSamples + n), sizeof (value));
                buffer.setSample (c, n, floatOf (juce::ByteOrder::swapIfBigEndian (value)));
            }

        return buffer;
    }

    class ProcessingReference : public testing::TestWithParam<Scenario> {};
}

TEST_P (ProcessingReference, RenderMatchesTheReference)
{
    const auto& scenario = GetParam();
    const auto rendered = render (scenario);

    if (const auto* writeTo = std::getenv ("CORVANE_WRITE_PROCESSING_REFERENCES"))
    {
        const juce::File directory (writeTo);
        ASSERT_TRUE (directory.createDirectory());
        const auto bytes = toBytes (rendered);
        ASSERT_TRUE (referenceFile (directory, scenario).replaceWithData (bytes.getData(), bytes.getSize()));
        GTEST_SKIP() << "written to " << directory.getFullPathName();
    }

    const auto file = referenceFile (juce::File (CORVANE_SOURCE_DIR).getChildFile ("tests/data/processing-reference"), scenario);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    const auto reference = fromBytes (bytes, scenario.numChannels);
    ASSERT_EQ (reference.getNumSamples(), renderLength);

    float peak = 0.0f;

    for (int c = 0; c < scenario.numChannels; ++c)
        peak = juce::jmax (peak, reference.getMagnitude (c, 0, renderLength));

    ASSERT_GT (peak, 0.01f);

    if (! scenario.throughConvolver)
    {
        for (int c = 0; c < scenario.numChannels; ++c)
            for (int n = 0; n < renderLength; ++n)
                ASSERT_EQ (bitsOf (rendered.getSample (c, n)), bitsOf (reference.getSample (c, n)))
                    << "channel " << c << ", sample " << n << ": " << rendered.getSample (c, n)
                    << " instead of " << reference.getSample (c, n);

        return;
    }

    float largestDifference = 0.0f;

    for (int c = 0; c < scenario.numChannels; ++c)
        for (int n = 0; n < renderLength; ++n)
            largestDifference = juce::jmax (largestDifference, std::abs (rendered.getSample (c, n) - reference.getSample (c, n)));

    EXPECT_LE (largestDifference, 1.0e-5f * peak);
    RecordProperty ("largestDifferenceOfPeak", juce::String (largestDifference / peak).toStdString());
}

INSTANTIATE_TEST_SUITE_P (FixedScenarios, ProcessingReference, testing::ValuesIn (scenarios()),
                          [] (const testing::TestParamInfo<Scenario>& paramInfo)
                          {
                              return juce::String (paramInfo.param.name).replaceCharacter ('-', '_').toStdString();
                          });
