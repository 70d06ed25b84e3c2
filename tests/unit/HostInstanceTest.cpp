/*
 * Tests HostInstance, the wrapper that a host drives to set a processor's layout, prepare and
 * release it, run blocks, bypass it, and save and restore its state as chunks. The first group
 * swaps in RecordingProcessor, which appends each call it receives to a CallLog owned by the
 * fixture. Those tests then compare the joined log with an exact expected sequence. The later
 * groups build a HostInstance with its default processor. They check control and processor chunks,
 * a full project round trip that must render identical output, and re-preparation for a longer
 * block.
 */
#include "CorvaneAudioProcessor.h"
#include "CorvaneProcessorInspector.h"
#include "HostDescription.h"
#include "HostInstance.h"
#include "Parameters.h"
#include "TestBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
    // What a small stand-in processor saw of the host's calls.
    struct CallLog
    {
        // One entry per call, in arrival order, such as "prepare 48000 1024" or "process 512";
        // tests join them with ", " and compare the whole string, so order and count both matter.
        juce::StringArray calls;
        // Overwritten by every prepareToPlay, so it holds the thread of the latest preparation
        // only.
        std::thread::id prepareThread;
        bool callbackLockHeldDuringPrepare = false;
    };

    // Records the host's calls; its processBlock silences the block, so a
    // bypassed block that comes back unchanged shows that it was not called.
    // Its state is the raw value of its one parameter.
    class RecordingProcessor final : public juce::AudioProcessor
    {
    public:
        // Keeps a reference, so the log must outlive the processor; the destructor still writes
        // "delete" into it.
        explicit RecordingProcessor (CallLog& logToUse)
            : juce::AudioProcessor (BusesProperties()
                                        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
              log (logToUse)
        {
            // Range 0 to 1 with default 0.5 makes the plain value equal the normalised one, so
            // 0.25 set through the host reads back as gain 0.25.
            addParameter (gain = new juce::AudioParameterFloat (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f));
        }

        ~RecordingProcessor() override { log.calls.add ("delete"); }

        void prepareToPlay (double rate, int maximumBlockSize) override
        {
            // The rate is rounded, so 44100.0 logs as "prepare 44100 ..." and the expected strings
            // need no decimals.
            log.calls.add ("prepare " + juce::String (juce::roundToInt (rate)) + " " + juce::String (maximumBlockSize));
            log.prepareThread = std::this_thread::get_id();

            // Another thread cannot take the callback lock while this one holds it.
            bool otherThreadGotTheLock = false;
            // The probe must run on a second thread: a JUCE CriticalSection is re-entrant, so
            // tryEnter on the preparing thread would succeed even while the lock is held.
            std::thread other ([&]
            {
                otherThreadGotTheLock = getCallbackLock().tryEnter();

                if (otherThreadGotTheLock)
                    getCallbackLock().exit();
            });
            // Joining before reading otherThreadGotTheLock both waits for the result and makes the
            // write visible to this thread.
            other.join();
            log.callbackLockHeldDuringPrepare = ! otherThreadGotTheLock;
        }

        void releaseResources() override { log.calls.add ("release"); }

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            log.calls.add ("process " + juce::String (buffer.getNumSamples()));
            // The output is silence, so a bypassed block that comes back equal to its input proves
            // this method never ran.
            buffer.clear();
        }

        using juce::AudioProcessor::processBlock;

        // Accepts mono or stereo only, with the input matching the output; an LCR request is
        // refused, which the uninitialised-instance test relies on.
        bool isBusesLayoutSupported (const BusesLayout& layouts) const override
        {
            const auto out = layouts.getMainOutputChannelSet();
            return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo())
                && layouts.getMainInputChannelSet() == out;
        }

        // The state is the parameter's 4 raw float bytes, with no header or version.
        void getStateInformation (juce::MemoryBlock& data) override
        {
            const auto value = gain->get();
            data.append (&value, sizeof (value));
        }

        void setStateInformation (const void* data, int size) override
        {
            // Logged before the size check, so a chunk of the wrong size still shows as "set
            // state" but changes nothing.
            log.calls.add ("set state");

            if (size == (int) sizeof (float))
            {
                float value;
                std::memcpy (&value, data, sizeof (value));
                // Changed without telling the host, which must read it back.
                static_cast<juce::AudioProcessorParameter*> (gain)->setValue (gain->convertTo0to1 (value));
            }
        }

        const juce::String getName() const override { return "Recording"; }
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}

        juce::AudioParameterFloat* gain = nullptr;

    private:
        CallLog& log;
    };

    // Declaring log before instance makes it constructed first and destroyed last, so the
    // processor's destructor can still write "delete" when instance goes.
    class RecordedHost : public testing::Test
    {
    protected:
        CallLog log;
        // HostInstance takes ownership of the processor through the unique_ptr.
        std::unique_ptr<HostInstance> instance = std::make_unique<HostInstance> (std::make_unique<RecordingProcessor> (log));

        // The static_cast holds because this fixture always builds the instance with a
        // RecordingProcessor.
        RecordingProcessor& processor() { return static_cast<RecordingProcessor&> (instance->getProcessor()); }
    };

    // Each sample is (c + 1) * 0.001 * n, so channel 1, sample 10 is 0.02; the channels differ, so
    // a swap or mix-up shows, and sample 0 is always 0.
    juce::AudioBuffer<float> makeRamp (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < numSamples; ++n)
                buffer.setSample (c, n, (float) (c + 1) * 0.001f * (float) n);

        return buffer;
    }

    // An ASSERT here returns only from this helper, so a caller in a loop must check
    // HasFatalFailure to stop early.
    void expectEqualBuffers (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());

        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int n = 0; n < a.getNumSamples(); ++n)
                ASSERT_EQ (a.getSample (c, n), b.getSample (c, n)) << "channel " << c << " sample " << n;
    }
}

//==============================================================================
TEST_F (RecordedHost, InitialiseSetsTheLayoutAndPreparesWithAtLeast1024)
{
    // The instance was asked for 256 but the processor is prepared for 1024, as the log entry
    // below confirms.
    ASSERT_TRUE (instance->initialise (juce::AudioChannelSet::mono(), 48000.0, 256));

    EXPECT_TRUE (instance->isInitialised());
    EXPECT_EQ (processor().getMainBusNumInputChannels(), 1);
    EXPECT_EQ (processor().getMainBusNumOutputChannels(), 1);
    EXPECT_EQ (processor().getSampleRate(), 48000.0);
    EXPECT_EQ (processor().getBlockSize(), 1024);
    EXPECT_EQ (log.calls.joinIntoString (", "), "prepare 48000 1024");
}

TEST_F (RecordedHost, ARefusedLayoutLeavesTheInstanceUninitialised)
{
    // LCR has three channels, which isBusesLayoutSupported rejects, so nothing is prepared and the
    // log stays empty.
    EXPECT_FALSE (instance->initialise (juce::AudioChannelSet::createLCR(), 44100.0));
    EXPECT_FALSE (instance->isInitialised());
    EXPECT_TRUE (log.calls.isEmpty());
}

TEST_F (RecordedHost, LifeRunsReleaseBeforeEachNewPreparationAndBeforeDeletion)
{
    // Expected trace: the first prepare keeps 2048; reconfigure releases and then prepares at
    // 96000 with the 1024 default; the second uninitialise adds no second release; reset logs only
    // "delete".
    ASSERT_TRUE (instance->initialise (juce::AudioChannelSet::stereo(), 44100.0, 2048));
    ASSERT_TRUE (instance->reconfigure (juce::AudioChannelSet::mono(), 96000.0));
    instance->uninitialise();
    instance->uninitialise();
    instance.reset();

    EXPECT_EQ (log.calls.joinIntoString (", "), "prepare 44100 2048, release, prepare 96000 1024, release, delete");
}

TEST_F (RecordedHost, DeletingAnInitialisedInstanceReleasesFirst)
{
    ASSERT_TRUE (instance->initialise (juce::AudioChannelSet::stereo(), 44100.0));
    instance.reset();

    EXPECT_EQ (log.calls.joinIntoString (", "), "prepare 44100 1024, release, delete");
}

TEST_F (RecordedHost, ALongerBlockIsPreparedForOnTheProcessingThreadInsideTheLock)
{
    ASSERT_TRUE (instance->initialise (juce::AudioChannelSet::stereo(), 44100.0));
    log.calls.clear();

    // Of the block sizes 512, 1024, 4096, 2048 and 4096, only the first 4096 exceeds the prepared
    // size and triggers a preparation; the later 2048 and 4096 fit in it.
    std::thread audioThread ([this]
    {
        for (const auto numSamples : { 512, 1024, 4096, 2048, 4096 })
        {
            auto buffer = makeRamp (2, numSamples);
            instance->process (buffer);
        }
    });
    // Read before join, because a joined std::thread reports a default id.
    const auto audioThreadId = audioThread.get_id();
    audioThread.join();

    EXPECT_EQ (log.calls.joinIntoString (", "), "process 512, process 1024, prepare 44100 4096, process 4096, process 2048, process 4096");
    EXPECT_EQ (log.prepareThread, audioThreadId);
    // Shows the longer-block preparation ran while the processing call held the processor's
    // callback lock.
    EXPECT_TRUE (log.callbackLockHeldDuringPrepare);
    EXPECT_EQ (processor().getBlockSize(), 4096);
}

TEST_F (RecordedHost, BypassRunsTheFrameworksBypassedProcessing)
{
    ASSERT_TRUE (instance->initialise (juce::AudioChannelSet::stereo(), 44100.0));
    log.calls.clear();

    instance->setBypassed (true);
    const auto input = makeRamp (2, 256);
    auto buffer = input;
    instance->process (buffer);

    // An empty log means processBlock was skipped; the buffer is compared in full to show it was
    // passed through unchanged.
    EXPECT_TRUE (log.calls.isEmpty());
    expectEqualBuffers (buffer, input);

    instance->setBypassed (false);
    instance->process (buffer);
    EXPECT_EQ (log.calls.joinIntoString (", "), "process 256");
    // Once bypass is off, processBlock runs and clears the block, so the magnitude over all 256
    // samples is exactly 0.
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

TEST_F (RecordedHost, TheHostsBuffersAreCopiedInAndProcessedInPlace)
{
    ASSERT_TRUE (instance->initialise (juce::AudioChannelSet::stereo(), 44100.0));
    instance->setBypassed (true);

    const auto input = makeRamp (2, 64);
    juce::AudioBuffer<float> output (2, 64);
    output.clear();

    // The pointer overload takes separate input and output arrays; with bypass on, the output must
    // equal the input, which shows the input was copied in.
    instance->process (input.getArrayOfReadPointers(), output.getArrayOfWritePointers(), 2, 64);
    expectEqualBuffers (output, input);
}

TEST_F (RecordedHost, ASuspendedProcessorGivesSilence)
{
    ASSERT_TRUE (instance->initialise (juce::AudioChannelSet::stereo(), 44100.0));
    log.calls.clear();

    // A suspended processor is not called at all, and the block comes out silent rather than
    // passed through.
    processor().suspendProcessing (true);
    auto buffer = makeRamp (2, 128);
    instance->process (buffer);

    EXPECT_TRUE (log.calls.isEmpty());
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);
}

TEST_F (RecordedHost, RestoringTheProcessorChunkReadsTheValuesBack)
{
    processor().gain->setValueNotifyingHost (0.25f);
    // The chunk is exactly the processor's 4-byte state.
    const auto chunk = instance->getChunk (HostInstance::processorChunkId());
    ASSERT_EQ (chunk.getSize(), sizeof (float));

    processor().gain->setValueNotifyingHost (0.75f);
    log.calls.clear();

    ASSERT_TRUE (instance->setChunk (HostInstance::processorChunkId(), chunk.getData(), chunk.getSize()));
    EXPECT_EQ (log.calls.joinIntoString (", "), "set state");
    EXPECT_EQ (processor().gain->get(), 0.25f);
    // setStateInformation changed gain without notifying, so this 0.25 shows the instance read the
    // value back into its host record after the restore.
    EXPECT_EQ (instance->getParameters().getHostValue (0), 0.25f);
}

//==============================================================================
TEST (HostChunks, ChunkIdsAndName)
{
    EXPECT_EQ (fourCharCodeToString (HostInstance::processorChunkId()), "juce");
    EXPECT_EQ (fourCharCodeToString (HostInstance::controlsChunkId()), "elck");
    EXPECT_EQ (HostInstance::controlsChunkName(), "Complete Controls State");
}

TEST (HostChunks, ControlsChunkRestoresEveryPublishedValueInANewInstance)
{
    HostInstance source;
    auto& sourceParameters = source.getParameters();
    // 7/19 is style 7 in normalised form; the remaining values are arbitrary normalised positions
    // for the other five parameters.
    const float values[] { 7.0f / 19.0f, 0.25f, 0.5f, 0.125f, 0.0f, 0.875f };

    for (int i = 0; i < 6; ++i)
        sourceParameters.setValue (i, values[i]);

    // Bypass is set through the instance, so the chunk must carry it as well as the six values.
    source.setBypassed (true);
    const auto chunk = source.getChunk (HostInstance::controlsChunkId());

    HostInstance restored;
    ASSERT_TRUE (restored.setChunk (HostInstance::controlsChunkId(), chunk.getData(), chunk.getSize()));

    // The loop runs up to size(), so it also covers the host-owned bypass entry after the six.
    for (int i = 0; i < sourceParameters.size(); ++i)
    {
        EXPECT_EQ (restored.getParameters().getValue (i), sourceParameters.getValue (i)) << sourceParameters.getInfo (i).id;
        EXPECT_EQ (restored.getParameters().getHostValue (i), sourceParameters.getHostValue (i)) << sourceParameters.getInfo (i).id;
    }

    EXPECT_TRUE (restored.isBypassed());

    CorvaneProcessorInspector inspector (dynamic_cast<CorvaneAudioProcessor&> (restored.getProcessor()));
    // The restored style reaches the processor's cache as 7, and a style change is left pending
    // for the processor to act on.
    EXPECT_EQ (inspector.cachedStyle(), 7.0f);
    EXPECT_TRUE (inspector.styleChangePending());
}

TEST (HostChunks, GarbageIsRefusedAndChangesNothing)
{
    // Each entry must be refused as a whole: unreadable bytes, a non-numeric style, a NaN, an
    // unknown id, and a valid mix line followed by an empty style value, which shows that no line
    // is applied unless every line is valid.
    const std::string garbage[] {
        // The explicit length of 7 keeps the embedded zero byte, which the const char* constructor
        // would stop at.
        std::string ("\x01\xff\x00junk", 7),
        "style\tloud\n",
        "style\tnan\n",
        "volume\t0.5\n",
        "mix\t0.25\nstyle\t\n",
    };

    HostInstance instance;
    auto& parameters = instance.getParameters();

    for (const auto& bytes : garbage)
    {
        EXPECT_FALSE (instance.setChunk (HostInstance::controlsChunkId(), bytes.data(), bytes.size())) << bytes;

        // Every parameter must still hold its default after each refusal, including the last case
        // with its valid-looking mix line.
        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_EQ (parameters.getValue (i), parameters.getInfo (i).defaultValue) << bytes;
    }

    const char unknown[] = "mix\t0.5\n";
    // sizeof minus 1 drops the string's terminating zero; the well-formed text is refused only
    // because the chunk id is unknown, and getChunk for that id returns an empty block.
    EXPECT_FALSE (instance.setChunk (0x41424344, unknown, sizeof (unknown) - 1));
    EXPECT_TRUE (instance.getChunk (0x41424344).isEmpty());
}

TEST (HostChunks, ProcessorChunkIsTheProcessorsState)
{
    HostInstance instance;
    auto& processor = instance.getProcessor();

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // With nothing changed yet, the processor chunk must equal the bytes getStateInformation
    // writes.
    EXPECT_EQ (instance.getChunk (HostInstance::processorChunkId()), state);

    // Index 4 is changed through the host before the chunk is taken, so the restore below carries
    // a non-default value.
    instance.getParameters().setValue (4, 0.5f);
    const auto chunk = instance.getChunk (HostInstance::processorChunkId());
    EXPECT_TRUE (instance.setChunk (HostInstance::processorChunkId(), chunk.getData(), chunk.getSize()));

    // The host's record holds what the processor holds after the restore.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (instance.getParameters().getHostValue (i), instance.getParameters().getValue (i));
}

TEST (HostChunks, AProjectRoundTripRendersTheSameOutput)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const auto stereo = juce::AudioChannelSet::stereo();

    // An impulse-response style and every other value away from its default;
    // without lo-fi the output holds no randomness.
    const std::pair<juce::String, float> values[] { { styleParamId, 9.0f }, { strengthParamId, 60.0f }, { lofiParamId, 0.0f },
                                                    { inputParamId, -6.0f }, { mixParamId, 80.0f }, { outputParamId, 3.0f } };

    HostInstance source;
    source.setOffline (true);
    // Offline mode is set before initialise on both instances.
    ASSERT_TRUE (source.initialise (stereo, sampleRate, blockSize));
    auto& sourceParameters = source.getParameters();

    for (const auto& [id, value] : values)
    {
        const auto index = sourceParameters.indexOf (id);
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (sourceParameters.getParameter (index));
        // The plain values are converted with each parameter's own range, so, for example, style 9
        // becomes its normalised position before the host sets it.
        sourceParameters.setValue (index, ranged.convertTo0to1 (value));
    }

    const auto processorChunk = source.getChunk (HostInstance::processorChunkId());
    const auto controlsChunk = source.getChunk (HostInstance::controlsChunkId());

    HostInstance restored;
    restored.setOffline (true);
    ASSERT_TRUE (restored.initialise (stereo, sampleRate, blockSize));
    // The processor chunk is restored before the controls chunk, as a host would apply a saved
    // project.
    ASSERT_TRUE (restored.setChunk (HostInstance::processorChunkId(), processorChunk.getData(), processorChunk.getSize()));
    ASSERT_TRUE (restored.setChunk (HostInstance::controlsChunkId(), controlsChunk.getData(), controlsChunk.getSize()));

    for (int i = 0; i < sourceParameters.size(); ++i)
        EXPECT_EQ (restored.getParameters().getValue (i), sourceParameters.getValue (i)) << sourceParameters.getInfo (i).id;

    // As the render command does: a block of silence takes the style request,
    // the re-preparation installs the response.
    for (auto* instance : { &source, &restored })
    {
        // Both instances get the same preparation: one silent block lets the style request be
        // taken, then the reconfigure loads style 9's response.
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        instance->process (silence);
        ASSERT_TRUE (instance->reconfigure (stereo, sampleRate, blockSize));

        CorvaneProcessorInspector inspector (dynamic_cast<CorvaneAudioProcessor&> (instance->getProcessor()));
        EXPECT_EQ (inspector.loadedStyleIndex(), 9);
    }

    // A fixed seed gives the same noise on every run; each block is copied, so both instances
    // receive identical input.
    juce::Random random (6);

    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> input (2, blockSize);
        fillWithNoise (input, random, 0.5f);

        auto fromSource = input;
        auto fromRestored = input;
        source.process (fromSource);
        restored.process (fromRestored);

        expectEqualBuffers (fromRestored, fromSource);
        // expectEqualBuffers asserts only inside itself, so this check stops the loop at the first
        // block that differs and names it.
        ASSERT_FALSE (HasFatalFailure()) << "block " << block;

        // Block 0 is also compared with the untouched input: a largest difference above 0.01 shows
        // the effect was not passing the signal through unchanged.
        if (block == 0)
        {
            float difference = 0.0f;

            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < blockSize; ++n)
                    difference = juce::jmax (difference, std::abs (fromSource.getSample (c, n) - input.getSample (c, n)));

            EXPECT_GT (difference, 0.01f) << "the effect should change the signal";
        }
    }
}

//==============================================================================
TEST (HostInstanceWithTheProcessor, PreparesTheProcessorForALongerBlock)
{
    HostInstance instance;
    auto& processor = dynamic_cast<CorvaneAudioProcessor&> (instance.getProcessor());
    CorvaneProcessorInspector inspector (processor);

    ASSERT_TRUE (instance.initialise (juce::AudioChannelSet::stereo(), 48000.0));
    // After initialise with no block size, the processor's dry buffer holds 1024 samples; a
    // 3000-sample block grows it to 3000 before processing.
    EXPECT_EQ (inspector.dryBuffer().getNumSamples(), 1024);

    auto buffer = makeRamp (2, 3000);
    instance.process (buffer);

    EXPECT_EQ (inspector.dryBuffer().getNumSamples(), 3000);
    EXPECT_EQ (inspector.currentSampleRate(), 48000.0f);
}

TEST (HostInstanceWithTheProcessor, BypassPassesTheInputThroughUnchanged)
{
    for (const auto numChannels : { 1, 2 })
    {
        HostInstance instance;
        // canonicalChannelSet gives mono for 1 and stereo for 2, so bypass is checked for both
        // supported widths.
        ASSERT_TRUE (instance.initialise (juce::AudioChannelSet::canonicalChannelSet (numChannels), 44100.0));
        instance.setBypassed (true);

        const auto input = makeRamp (numChannels, 512);
        auto buffer = input;
        instance.process (buffer);
        expectEqualBuffers (buffer, input);
    }
}
