/*
 * Checks the processor's life outside audio processing: what construction and prepareToPlay store,
 * how parameter changes update cached copies and style requests, and its fixed identity, buses and
 * build settings. Cached values and style state are read through an inspector that wraps the
 * processor. Each test builds a fresh processor and inspector and drives them only through
 * parameter changes, preparation and direct listener calls. Construction must read no parameter,
 * the first preparation takes them all, and a single change stores only its own value. The tests
 * tell these apart by strength's default of 100, which appears only after a preparation.
 */
#include "CorvaneAudioProcessor.h"
#include "CorvaneProcessorInspector.h"
#include "Parameters.h"

#include <gtest/gtest.h>

namespace
{
    // Sets a parameter in plain units the way a host would, through its normalised value with
    // notification, so the processor's listener runs.
    void setPlainValue (CorvaneAudioProcessor& processor, const juce::String& id, float plainValue)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    struct CachedValues
    {
        // Plain-unit copies the processor keeps of each parameter, in parameter order.
        float style, strength, lofi, input, mix, output;
    };

    void expectCached (CorvaneProcessorInspector& inspector, CachedValues expected)
    {
        EXPECT_EQ (inspector.cachedStyle(), expected.style);
        EXPECT_EQ (inspector.cachedStrength(), expected.strength);
        EXPECT_EQ (inspector.cachedLofi(), expected.lofi);
        EXPECT_EQ (inspector.cachedInputDb(), expected.input);
        EXPECT_EQ (inspector.cachedMix(), expected.mix);
        EXPECT_EQ (inspector.cachedOutputDb(), expected.output);
    }
}

TEST (ProcessorLifecycle, ConstructionReadsNoParameter)
{
    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);

    // Before any preparation every cache holds its initial value: zero, except mix at 100, even
    // for strength whose parameter default is 100. The rate starts at 44100, no style is loaded
    // (-1) and the scratch buffers are empty.
    expectCached (inspector, { 0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f });
    EXPECT_EQ (inspector.currentSampleRate(), 44100.0f);
    EXPECT_EQ (inspector.loadedStyleIndex(), -1);
    EXPECT_FALSE (inspector.styleChangePending());
    EXPECT_EQ (inspector.dryBuffer().getNumChannels(), 0);
    EXPECT_EQ (inspector.wetBuffer().getNumSamples(), 0);
}

TEST (ProcessorLifecycle, FirstPreparationTakesTheParameterValues)
{
    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);

    processor.prepareToPlay (44100.0, 512);
    // Preparation reads every parameter, so strength now shows its default of 100.
    expectCached (inspector, { 0.0f, 100.0f, 0.0f, 0.0f, 100.0f, 0.0f });
}

// A change stores its own parameter's value and no other: reading the others
// could store an older view of one that another thread changes at once.
TEST (ProcessorLifecycle, AParameterChangeStoresOnlyItsOwnValue)
{
    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);

    setPlainValue (processor, outputParamId, -6.0f);
    // Only output changed, and strength still reads 0 because nothing has read it yet.
    expectCached (inspector, { 0.0f, 0.0f, 0.0f, 0.0f, 100.0f, -6.0f });

    setPlainValue (processor, styleParamId, 3.0f);
    setPlainValue (processor, lofiParamId, 12.5f);
    expectCached (inspector, { 3.0f, 0.0f, 12.5f, 0.0f, 100.0f, -6.0f });

    processor.prepareToPlay (44100.0, 512);
    // The preparation fills in strength and keeps the values changed before it.
    expectCached (inspector, { 3.0f, 100.0f, 12.5f, 0.0f, 100.0f, -6.0f });
}

TEST (ProcessorLifecycle, RampLengthsFollowTheRate)
{
    // Each ramp lasts a twentieth of a second with the fraction dropped: 44100 / 20 = 2205, and
    // 22050 / 20 = 1102.5, which gives 1102.
    const std::pair<double, int> cases[] { { 44100.0, 2205 }, { 48000.0, 2400 }, { 96000.0, 4800 }, { 22050.0, 1102 } };

    for (const auto& [rate, expected] : cases)
    {
        CorvaneAudioProcessor processor;
        CorvaneProcessorInspector inspector (processor);
        processor.prepareToPlay (rate, 1024);

        // The four smoothers for input gain, output gain, strength and mix all share this length.
        for (auto* smoother : { &inspector.inputGainSmoothed(), &inspector.outputGainSmoothed(),
                                &inspector.strengthSmoothed(), &inspector.mixSmoothed() })
        {
            // Moving the target by one shows the ramp length: one step per sample.
            smoother->setTargetValue (1.0f);
            int steps = 0;

            // Counts getNextValue calls until the smoother reports that it has reached its target.
            while (smoother->isSmoothing())
            {
                smoother->getNextValue();
                ++steps;
            }

            EXPECT_EQ (steps, expected) << "rate " << rate;
        }
    }
}

TEST (ProcessorLifecycle, SmoothersStartAtZeroAndAPreparationStartsNoRamp)
{
    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);

    processor.prepareToPlay (48000.0, 256);

    for (auto* smoother : { &inspector.inputGainSmoothed(), &inspector.outputGainSmoothed(),
                            &inspector.strengthSmoothed(), &inspector.mixSmoothed() })
    {
        // All four start at zero and hold no ramp after preparation, even though strength and mix
        // default to 100.
        EXPECT_EQ (smoother->getCurrentValue(), 0.0f);
        EXPECT_EQ (smoother->getTargetValue(), 0.0f);
        EXPECT_FALSE (smoother->isSmoothing());
    }

    inspector.mixSmoothed().setTargetValue (1.0f);
    inspector.mixSmoothed().getNextValue();
    // The mix ramp is left one step in; the new preparation ends it at its target of 1 rather than
    // restarting it or resetting it to zero.
    processor.prepareToPlay (44100.0, 256);

    EXPECT_EQ (inspector.mixSmoothed().getCurrentValue(), 1.0f);
    EXPECT_FALSE (inspector.mixSmoothed().isSmoothing());
}

TEST (ProcessorLifecycle, CurrentSampleRateHoldsThePreparedRate)
{
    for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        CorvaneAudioProcessor processor;
        CorvaneProcessorInspector inspector (processor);
        processor.prepareToPlay (rate, 512);
        // The rate is stored as a float, and each of these rates converts to it exactly.
        EXPECT_EQ ((double) inspector.currentSampleRate(), rate);
    }
}

TEST (ProcessorLifecycle, ScratchBuffersAreReallocatedOnlyWhenTheirSizeChanges)
{
    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);

    // The scratch buffers take two channels and the prepared block size.
    processor.prepareToPlay (48000.0, 512);
    ASSERT_EQ (inspector.dryBuffer().getNumChannels(), 2);
    ASSERT_EQ (inspector.dryBuffer().getNumSamples(), 512);

    const auto* dry = inspector.dryBuffer().getReadPointer (0);
    const auto* wet = inspector.wetBuffer().getReadPointer (0);

    // releaseResources frees neither buffer, and preparing again at the same size, even at another
    // rate, keeps the same storage.
    processor.releaseResources();
    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (inspector.dryBuffer().getReadPointer (0), dry);
    EXPECT_EQ (inspector.wetBuffer().getReadPointer (0), wet);

    // A new block size resizes both buffers.
    processor.prepareToPlay (44100.0, 1024);
    EXPECT_EQ (inspector.dryBuffer().getNumSamples(), 1024);
    EXPECT_EQ (inspector.wetBuffer().getNumSamples(), 1024);
}

TEST (ProcessorLifecycle, APreparationKeepsTheStyleMembers)
{
    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);

    // Sets the loaded style directly to see whether preparation touches it. Two preparations at
    // different rates neither reset it nor raise a request.
    inspector.setLoadedStyleIndex (7);
    processor.prepareToPlay (44100.0, 512);
    processor.prepareToPlay (96000.0, 512);

    EXPECT_EQ (inspector.loadedStyleIndex(), 7);
    EXPECT_FALSE (inspector.styleChangePending());
}

//==============================================================================
TEST (StyleRequests, AChangeRaisesARequestOnlyWhenTheIndexDiffersFromTheLoadedOne)
{
    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);

    // Nothing is loaded yet (index -1), so style 6 differs, raises a request for 6, and the cache
    // takes 6 as well.
    setPlainValue (processor, styleParamId, 6.0f);
    EXPECT_TRUE (inspector.styleChangePending());
    EXPECT_EQ (inspector.pendingStyle(), 6);
    EXPECT_EQ (inspector.cachedStyle(), 6.0f);

    inspector.clearStyleRequest();
    // Clearing the request and marking 6 as loaded imitates a finished load, so the next change,
    // to 0, differs again.
    inspector.setLoadedStyleIndex (6);
    setPlainValue (processor, styleParamId, 0.0f);
    EXPECT_TRUE (inspector.styleChangePending());
    EXPECT_EQ (inspector.pendingStyle(), 0);

    inspector.clearStyleRequest();
    // The value equals the loaded index, so no request is raised, yet the cached style still
    // updates.
    setPlainValue (processor, styleParamId, 6.0f);
    EXPECT_FALSE (inspector.styleChangePending());
    EXPECT_EQ (inspector.cachedStyle(), 6.0f);
}

TEST (StyleRequests, OtherParametersRaiseNoRequest)
{
    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);

    // A value of 3 would be a valid style index, yet on any other parameter it raises no request.
    for (const auto* id : { &strengthParamId, &lofiParamId, &inputParamId, &mixParamId, &outputParamId })
        setPlainValue (processor, *id, 3.0f);

    EXPECT_FALSE (inspector.styleChangePending());
}

TEST (StyleRequests, TheListenerRoundsButDoesNotLimitTheIndex)
{
    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);

    // Calling the listener directly skips the parameter's range. This shows that 25.4 becomes 25,
    // past the top style of 19, and that halves round up, as 4.5 gives 5.
    processor.parameterChanged (styleParamId, 25.4f);
    EXPECT_EQ (inspector.pendingStyle(), 25);

    processor.parameterChanged (styleParamId, 4.5f);
    EXPECT_EQ (inspector.pendingStyle(), 5);
}

//==============================================================================
TEST (Identity, FixedOverrides)
{
    CorvaneAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Corvane");
    // Two seconds of tail and no reported latency.
    EXPECT_EQ (processor.getTailLengthSeconds(), 2.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

// One fixed program, named only for the formats whose hosts list it by name.
TEST (Identity, OneProgramNamedUnderVst3AndLv2Only)
{
    using Processor = juce::AudioProcessor;

    // Only VST3 and LV2 give the single program a name; the other wrapper types get an empty one.
    const std::pair<Processor::WrapperType, const char*> cases[] = {
        { Processor::wrapperType_Undefined, "" },
        { Processor::wrapperType_AAX, "" },
        { Processor::wrapperType_Standalone, "" },
        { Processor::wrapperType_VST3, "Default" },
        { Processor::wrapperType_LV2, "Default" },
    };

    for (const auto& [wrapperType, name] : cases)
    {
        // As a wrapper makes its processor.
        Processor::setTypeOfNextNewPlugin (wrapperType);
        CorvaneAudioProcessor processor;
        // Reset straight away so processors made later in the run are not created under this
        // wrapper type.
        Processor::setTypeOfNextNewPlugin (Processor::wrapperType_Undefined);
        ASSERT_EQ (processor.wrapperType, wrapperType);
        SCOPED_TRACE (Processor::getWrapperTypeDescription (wrapperType));

        EXPECT_EQ (processor.getNumPrograms(), 1);

        // Out-of-range indices 5 and -1 read the same name as 0. Selecting any index keeps program
        // 0, and renaming changes nothing.
        for (const auto index : { 0, 5, -1 })
        {
            EXPECT_EQ (processor.getProgramName (index), name);
            processor.setCurrentProgram (index);
            EXPECT_EQ (processor.getCurrentProgram(), 0);
            processor.changeProgramName (index, "renamed");
            EXPECT_EQ (processor.getProgramName (index), name);
        }
    }
}

TEST (Identity, BusesAreNamedAndStereoByDefault)
{
    CorvaneAudioProcessor processor;

    // Exactly one input and one output bus, both stereo and enabled by default, named Input and
    // Output.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST (Identity, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    using Set = juce::AudioChannelSet;

    struct Case { Set in, out; bool accepted; };
    // Only matching mono or stereo pairs are accepted. A disabled input, a change in channel count
    // and any layout wider than stereo are rejected.
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::stereo(), Set::createLCR(), false },
        { Set::create5point1(), Set::stereo(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    CorvaneAudioProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Identity, BuildSettings)
{
    EXPECT_STREQ (JucePlugin_Name, "Corvane");
    EXPECT_STREQ (JucePlugin_Desc, "Corvane");
    EXPECT_STREQ (JucePlugin_Manufacturer, "Trelkin");
    EXPECT_EQ (JucePlugin_ManufacturerCode, 0x546b6c6e); // 'Tkln'
    EXPECT_EQ (JucePlugin_PluginCode, 0x4372766e);       // 'Crvn'
    EXPECT_STREQ (JucePlugin_VersionString, "1.1.5");
    // The version code packs 1.1.5 as 1 × 65536 + 1 × 256 + 5 = 65797.
    EXPECT_EQ (JucePlugin_VersionCode, 65797);
    EXPECT_EQ (JucePlugin_AAXCategory, 0x2040);
    EXPECT_EQ (JucePlugin_IsSynth, 0);
    EXPECT_EQ (JucePlugin_WantsMidiInput, 0);
    EXPECT_EQ (JucePlugin_ProducesMidiOutput, 0);
    EXPECT_EQ (JucePlugin_IsMidiEffect, 0);
    EXPECT_EQ (JucePlugin_AAXDisableBypass, 0);
    EXPECT_EQ (JucePlugin_AAXDisableMultiMono, 0);
}
