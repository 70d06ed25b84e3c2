/*
 * Loads the built plug-in in each format and checks what a strict validator checks: repeated
 * creation, bus layouts, state round trips, refusal of garbage, bypass, latency and tail, and
 * preparing again at other rates. Throughout, the output must stay within OutputBound. The
 * fixture's helpers read and set the six automated parameters by name and hand set values over
 * with one silent block. They also push noise through HostedRun under random automation. A second
 * fixture, instantiated for VST3 only, rewrites the component chunk inside the host's saved
 * document to feed in processor states near a size limit.
 */
#include "BuiltPluginFixture.h"
#include "HostedRun.h"
#include "../support/StateEnvelope.h"
#include "../support/TestBuffers.h"

#include <cmath>

namespace
{
    class HostedValidation : public BuiltPluginFixture
    {
    protected:
        // Values come in name order and names not found are skipped, so a short vector shows a
        // missing parameter.
        std::vector<float> parameterValues (juce::AudioPluginInstance& pluginInstance) const
        {
            std::vector<float> values;

            for (const auto& name : automatedParameterNames())
                if (auto* parameter = ::parameterNamed (pluginInstance, name))
                    values.push_back (parameter->getValue());

            return values;
        }

        void setParameters (const std::vector<float>& values)
        {
            // Values are indexed by each name's position, so values needs an entry for every
            // automated name; names not found are skipped.
            for (int i = 0; i < automatedParameterNames().size(); ++i)
                if (auto* parameter = parameterNamed (automatedParameterNames()[i]))
                    parameter->setValueNotifyingHost (values[(size_t) i]);
        }

        // Noise through the instance in blocks, under random automation of all
        // six parameters; every sample finite and within the bound.
        void expectSoundOutput (juce::AudioPluginInstance& pluginInstance, double rate, int block, int numChannels = 2)
        {
            const OutputBound bound (rate);
            // The seed comes from the channel count and block size: stereo in 64-sample blocks
            // uses 2064, so each case repeats exactly.
            juce::Random random (numChannels * 1000 + block);
            auto signal = makeSignal (TestSignal::noise, 8 * block, rate, random);
            // Existing content is kept; for a mono layout this drops the second noise channel.
            signal.setSize (numChannels, signal.getNumSamples(), true);
            HostedRun run (pluginInstance, bound, random);
            // A peak of 1.0 matches the noise, whose middle sample is forced to full scale. The
            // result is not used because process records its own failure.
            run.process (signal, [block] { return block; }, 1.0, "noise at " + std::to_string ((int) rate) + " Hz");
        }

        // The LV2 host hands parameter values to the plug-in with the next block.
        void handOver (juce::AudioPluginInstance& pluginInstance)
        {
            pluginInstance.prepareToPlay (sampleRate, blockSize);
            juce::AudioBuffer<float> silence (2, blockSize);
            silence.clear();
            juce::MidiBuffer midi;
            // One silent block carries pending parameter values into the plug-in before values or
            // state are read, and both formats go through it alike.
            pluginInstance.processBlock (silence, midi);
            pluginInstance.releaseResources();
        }

        // Style 7 on the 0-to-19 grid used below, with Lo-Fi at 0.6.
        const std::vector<float> someSettings { 7.0f / 19.0f, 0.3f, 0.6f, 0.7f, 0.4f, 0.45f };  // iPhone 12, lo-fi on
    };
}

//==============================================================================
TEST_P (HostedValidation, FiftyInstancesCreatedAndDestroyedUnprepared)
{
    for (int i = 0; i < 50; ++i)
        ASSERT_NE (plugin->createInstance(), nullptr) << "instance " << i;
}

TEST_P (HostedValidation, FiftyInstancesPreparedProcessedAndDestroyed)
{
    for (int i = 0; i < 50; ++i)
    {
        auto another = plugin->createInstance();
        ASSERT_NE (another, nullptr) << "instance " << i;
        // Prepared at 64 samples to match the block size that expectSoundOutput is given.
        another->prepareToPlay (sampleRate, 64);
        expectSoundOutput (*another, sampleRate, 64);
        another->releaseResources();
    }
}

//==============================================================================
TEST_P (HostedValidation, MonoAndStereoAreTheOnlyLayouts)
{
    using Set = juce::AudioChannelSet;

    struct Layout
    {
        Set in, out;
        bool vst3, lv2;  // accepted; the LV2 bundle declares its default stereo ports only
    };

    const Layout layouts[] {
        { Set::mono(), Set::mono(), true, false },
        { Set::stereo(), Set::stereo(), true, true },
        { Set::mono(), Set::stereo(), false, false },
        { Set::stereo(), Set::mono(), false, false },
        // A VST3 host may switch buses off as it likes; the wrapper then feeds silence.
        { Set::disabled(), Set::stereo(), true, false },
        { Set::stereo(), Set::disabled(), true, false },
        { Set::createLCR(), Set::createLCR(), false, false },
        { Set::quadraphonic(), Set::quadraphonic(), false, false },
        { Set::create5point1(), Set::create5point1(), false, false },
        { Set::create7point1(), Set::create7point1(), false, false },
    };

    for (const auto& layout : layouts)
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout.in);
        buses.outputBuses.add (layout.out);
        // The column for the format under test decides whether the layout must be accepted.
        const auto expected = GetParam() == BuiltPluginFormat::vst3 ? layout.vst3 : layout.lv2;
        const auto what = (layout.in.getDescription() + " to " + layout.out.getDescription()).toStdString();

        // Asking and setting must agree, for refusals as well as acceptances.
        EXPECT_EQ (instance->checkBusesLayoutSupported (buses), expected) << what;
        EXPECT_EQ (instance->setBusesLayout (buses), expected) << what;

        if (expected)
        {
            ASSERT_EQ (instance->getTotalNumOutputChannels(), layout.out.size()) << what;
            setParameters (someSettings);
            instance->prepareToPlay (sampleRate, blockSize);
            // A disabled bus counts zero channels, so the buffer takes the other bus's width.
            expectSoundOutput (*instance, sampleRate, blockSize, juce::jmax (layout.in.size(), layout.out.size()));
            instance->releaseResources();
        }
    }
}

//==============================================================================
TEST_P (HostedValidation, StateRestoresIntoANewInstance)
{
    juce::Random random (3);

    for (int round = 0; round < 4; ++round)
    {
        std::vector<float> values;

        // These six draws are overwritten below but still advance the seeded sequence.
        for (int i = 0; i < 6; ++i)
            values.push_back (random.nextFloat());

        // Values on each parameter's own grid: whole styles, percent and decibels.
        values[0] = (float) random.nextInt (20) / 19.0f;

        // Strength, Lo-Fi and Mix go in hundredths and Input and Output in 48 steps. Exact grid
        // values keep any rounding by the plug-in within the 1e-6 tolerance below.
        for (auto i : { 1, 2, 4 })
            values[(size_t) i] = (float) random.nextInt (101) / 100.0f;

        for (auto i : { 3, 5 })
            values[(size_t) i] = (float) random.nextInt (49) / 48.0f;

        setParameters (values);
        // Handed over before saving so that the state holds these values.
        handOver (*instance);

        juce::MemoryBlock state;
        instance->getStateInformation (state);
        ASSERT_GT (state.getSize(), 0u);

        auto restored = plugin->createInstance();
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (state.getData(), (int) state.getSize());
        handOver (*restored);

        // The source instance is checked too, so a value the plug-in itself moved is not blamed on
        // the restore.
        const auto expected = parameterValues (*instance);
        const auto actual = parameterValues (*restored);
        // Six values mean every automated parameter was found in the restored instance.
        ASSERT_EQ (actual.size(), 6u);

        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_NEAR (expected[i], values[i], 1.0e-6f) << automatedParameterNames()[(int) i] << " in round " << round;
            EXPECT_NEAR (actual[i], values[i], 1.0e-6f) << automatedParameterNames()[(int) i] << " in round " << round;
        }
    }
}

TEST_P (HostedValidation, GarbageStateIsRefusedWithoutChange)
{
    setParameters (someSettings);
    handOver (*instance);
    const auto before = parameterValues (*instance);

    juce::MemoryBlock valid;
    instance->getStateInformation (valid);
    ASSERT_GT (valid.getSize(), 16u);

    juce::Random random (4);
    // Random bytes of the same length as a valid state.
    juce::MemoryBlock noise (valid.getSize());

    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);
    juce::MemoryBlock scrambledTail (valid);

    // Letters keep the text readable to the host, which passes the plug-in's
    // own part on scrambled.
    for (auto i = valid.getSize() / 3; i < valid.getSize(); ++i)
        scrambledTail[i] = (char) ('A' + random.nextInt (26));

    const juce::String otherXml ("<?xml version=\"1.0\"?>\n<SomethingElse a=\"1\"/>");

    const std::pair<const char*, juce::MemoryBlock> garbage[] {
        { "one byte", juce::MemoryBlock (1, true) },
        { "random bytes", noise },
        { "the first half of a valid state", truncated },
        { "a valid state with its last two thirds scrambled", scrambledTail },
        { "another document", juce::MemoryBlock (otherXml.toRawUTF8(), otherXml.getNumBytesAsUTF8()) },
    };

    for (const auto& [what, bytes] : garbage)
    {
        instance->setStateInformation (bytes.getData(), (int) bytes.getSize());
        // Each refused state must leave all six values exactly as they were, compared as floats
        // with ==.
        EXPECT_EQ (parameterValues (*instance), before) << what;
    }

    // After all the garbage, the instance must still process noise within the bound.
    instance->prepareToPlay (sampleRate, blockSize);
    expectSoundOutput (*instance, sampleRate, blockSize);
    instance->releaseResources();
}

//==============================================================================
// While bypassed the input passes unchanged; switching back resumes processing.
TEST_P (HostedValidation, BypassOnAndOffDuringProcessing)
{
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    setParameters (someSettings);
    instance->prepareToPlay (sampleRate, blockSize);

    const OutputBound bound (sampleRate);
    juce::Random random (5);
    juce::MidiBuffer midi;

    for (int block = 0; block < 24; ++block)
    {
        // Three blocks are processed and three bypassed, in turn, so blocks 3–5, 9–11, 15–17 and
        // 21–23 are bypassed.
        const auto bypassed = (block / 3) % 2 == 1;
        bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);

        auto buffer = makeSignal (TestSignal::noise, blockSize, sampleRate, random);
        // A copy of the input, since processing overwrites the buffer.
        const auto input = buffer;
        instance->processBlock (buffer, midi);

        if (bypassed)
        {
            EXPECT_TRUE (isBitwiseEqual (buffer, input)) << "block " << block;
        }
        else
        {
            // Processing must change the noise, so a bypass stuck on fails here.
            EXPECT_FALSE (isBitwiseEqual (buffer, input)) << "block " << block;

            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < blockSize; ++n)
                    ASSERT_LE (std::abs (buffer.getSample (c, n)), bound.forInputPeak (1.0)) << "block " << block;
        }
    }

    instance->releaseResources();
}

//==============================================================================
TEST_P (HostedValidation, NoLatencyAndATwoSecondTail)
{
    instance->prepareToPlay (sampleRate, blockSize);
    EXPECT_EQ (instance->getLatencySamples(), 0);

    // The framework's LV2 host does not ask for a tail.
    if (GetParam() == BuiltPluginFormat::vst3)
    {
        EXPECT_EQ (instance->getTailLengthSeconds(), 2.0);
    }

    instance->releaseResources();
}

TEST_P (HostedValidation, ProcessesAfterReleaseAndPreparingAgainAtAnotherRate)
{
    setParameters (someSettings);
    instance->prepareToPlay (sampleRate, blockSize);
    expectSoundOutput (*instance, sampleRate, blockSize);
    instance->releaseResources();

    // One rate above and one below the session's, each with its own block size; expectSoundOutput
    // builds a new bound for each rate.
    for (const auto& [rate, block] : { std::pair<double, int> { 96000.0, 256 }, { 22050.0, 1024 } })
    {
        instance->prepareToPlay (rate, block);
        EXPECT_EQ (instance->getLatencySamples(), 0);
        expectSoundOutput (*instance, rate, block);
        instance->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin, HostedValidation, allBuiltPluginFormats(), builtPluginTestName);

//==============================================================================
namespace
{
    // The framework's VST3 host keeps the component's chunk, the processor's
    // own state, in base 64 in a document of its own.
    class HostedVst3State : public HostedValidation
    {
    protected:
        static juce::MemoryBlock withComponentChunk (const juce::MemoryBlock& hostedState, const juce::MemoryBlock& chunk)
        {
            // The host's state is an XML document in the framework's binary form. Without it, or
            // without its IComponent child, the test fails and an empty block is returned.
            auto document = juce::AudioProcessor::getXmlFromBinary (hostedState.getData(), (int) hostedState.getSize());
            auto* component = document != nullptr ? document->getChildByName ("IComponent") : nullptr;

            if (component == nullptr)
            {
                ADD_FAILURE() << "the hosted state holds no component chunk";
                return {};
            }

            // The old chunk's text is removed before the new base 64 text is added, so only the
            // given chunk remains.
            component->deleteAllTextElements();
            component->addTextElement (chunk.toBase64Encoding());
            juce::MemoryBlock result;
            juce::AudioProcessor::copyXmlToBinary (*document, result);
            return result;
        }

        // A processor state of exactly the given size in compact XML, as
        // another program may write one: the six parameters without a
        // declaration, and a child that names nothing, padded.
        static juce::MemoryBlock processorStateOfSize (int size)
        {
            const auto text = [] (int padding)
            {
                return "<PARAMETERS><PARAM id=\"input\" value=\"-12\"/><PARAM id=\"lofi\" value=\"25\"/>"
                       "<PARAM id=\"mix\" value=\"50\"/><PARAM id=\"output\" value=\"6\"/>"
                       "<PARAM id=\"strength\" value=\"40\"/><PARAM id=\"style\" value=\"7\"/>"
                       "<PAD a=\"" + juce::String::repeatedString ("7", padding) + "\"/></PARAMETERS>";
            };

            // Measures the state with no padding, then pads by the difference. This relies on each
            // padding character adding exactly one byte, which the check below confirms. For
            // example, a 400-byte unpadded state aimed at 1048576 bytes gets 1048176 sevens.
            auto block = makeState (text (size - (int) makeState (text (0)).getSize()));
            EXPECT_EQ ((int) block.getSize(), size);
            return block;
        }

        // The state's values, normalised, in the order of automatedParameterNames().
        const std::vector<float> stateValues { 7.0f / 19.0f, 0.4f, 0.25f, 0.25f, 0.5f, 0.625f };
    };
}

// Whatever processor state the plug-in takes through the host's chunk, the
// chunk it saves next restores it in a new instance.
TEST_P (HostedVst3State, AStateAtAndAroundTheSizeLimitRestoresFromItsNextSave)
{
    // This is 2^20 bytes, and the sizes below run from exactly this limit down to 4096 bytes under
    // it.
    constexpr int limit = 1048576;

    for (const auto size : { limit, limit - 1, limit - 73, limit - 4096 })
    {
        SCOPED_TRACE (size);
        // Each size starts from the same settings, so nothing carries over from earlier rounds.
        setParameters (someSettings);
        handOver (*instance);

        juce::MemoryBlock hosted;
        instance->getStateInformation (hosted);
        // Only the component chunk is replaced; the rest of the host's document stays as saved.
        const auto withLargeState = withComponentChunk (hosted, processorStateOfSize (size));
        instance->setStateInformation (withLargeState.getData(), (int) withLargeState.getSize());
        handOver (*instance);

        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        auto restored = plugin->createInstance();
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        handOver (*restored);

        // Whatever the instance kept from the injected state, its next save must reproduce it in a
        // new instance.
        EXPECT_EQ (parameterValues (*restored), parameterValues (*instance));

        // Well below the limit the state is taken, so that the comparison
        // above is not only between settings the instances had before.
        if (size == limit - 4096)
        {
            // The expected values are style 7 of 19 and strength 40, lofi 25 and mix 50 percent.
            // Input −12 and output 6 become 0.25 and 0.625, as on a linear −24 to 24 range in the
            // 48 steps used above.
            for (size_t i = 0; i < stateValues.size(); ++i)
                EXPECT_NEAR (parameterValues (*instance)[i], stateValues[i], 1.0e-6f) << automatedParameterNames()[(int) i];
        }
    }
}

// VST3 only, since the IComponent chunk belongs to that host's document.
INSTANTIATE_TEST_SUITE_P (BuiltPlugin, HostedVst3State, testing::Values (BuiltPluginFormat::vst3), builtPluginTestName);
