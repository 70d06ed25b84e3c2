#include "AllocationCounter.h"
#include "Parameters.h"
#include "ProcessorDriver.h"
#include "TestBuffers.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int iPhone12 = 7;
    constexpr int iPhone13 = 10;
    constexpr int phoneBoothA = 14;

    void expectAllSamples (const juce::AudioBuffer<float>& buffer, float expected)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                ASSERT_EQ (buffer.getSample (c, n), expected) << "channel " << c << ", sample " << n;
    }

}

//==============================================================================
TEST (BlockProcessing, MixZeroGivesTheInputTimesTheOutputGainWhateverElseIsSet)
{
    for (const auto style : { 0, iPhone12 })
    {
        ProcessorDriver driver;
        driver.setPlainValue (styleParamId, (float) style);
        driver.setPlainValue (inputParamId, 12.0f);
        driver.setPlainValue (lofiParamId, 60.0f);
        driver.setPlainValue (mixParamId, 0.0f);
        driver.setPlainValue (outputParamId, -6.0f);
        driver.prepare();
        driver.settle();

        auto buffer = makeNoise (2, 512, 1);
        auto expected = buffer;
        expected.applyGain (juce::Decibels::decibelsToGain (-6.0f));

        driver.process (buffer);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                ASSERT_EQ (buffer.getSample (c, n), expected.getSample (c, n)) << "style " << style;
    }
}

TEST (BlockProcessing, FullMixWithoutStrengthOrLofiGivesTheInputTimesBothGains)
{
    ProcessorDriver driver;
    driver.setPlainValue (styleParamId, (float) iPhone12);
    driver.setPlainValue (strengthParamId, 0.0f);
    driver.setPlainValue (inputParamId, 6.0f);
    driver.setPlainValue (outputParamId, -3.0f);
    driver.prepare();
    driver.settle();

    auto buffer = makeNoise (2, 512, 2);
    const auto input = buffer;
    const auto gain = juce::Decibels::decibelsToGain (6.0f) * juce::Decibels::decibelsToGain (-3.0f);

    driver.process (buffer);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 512; ++n)
            ASSERT_NEAR (buffer.getSample (c, n), input.getSample (c, n) * gain, 1.0e-6f);
}

TEST (BlockProcessing, ZeroDecibelGainsAreExactlyOne)
{
    ProcessorDriver driver;
    driver.setPlainValue (strengthParamId, 0.0f);
    driver.prepare();
    driver.settle();

    auto buffer = makeNoise (2, 512, 3);
    const auto input = buffer;
    driver.process (buffer);

    EXPECT_TRUE (isBitwiseEqual (buffer, input));
}

TEST (BlockProcessing, TheLofiBlockRunsOnlyAboveOneTenthOfAPercent)
{
    const auto render = [] (float lofiPercent)
    {
        ProcessorDriver driver;
        driver.setPlainValue (lofiParamId, lofiPercent);
        driver.setPlainValue (strengthParamId, 0.0f);
        driver.prepare();
        EXPECT_EQ (driver.inspector.cachedLofi() * 0.01f > 0.001f, lofiPercent > 0.1f);

        auto first = makeNoise (2, 512, 4);
        driver.process (first);
        auto second = makeNoise (2, 512, 5);
        driver.process (second);
        return second;
    };

    const auto without = render (0.0f);
    EXPECT_TRUE (isBitwiseEqual (render (0.10f), without));
    EXPECT_FALSE (isBitwiseEqual (render (0.11f), without));
}

TEST (BlockProcessing, TheFirstBlockFadesInOverTheRampWithEachSmootherAdvancedOncePerSample)
{
    ProcessorDriver driver;
    driver.setPlainValue (mixParamId, 0.0f);
    driver.setPlainValue (outputParamId, 6.0f);
    driver.prepare (44100.0, 4096);

    const auto target = juce::Decibels::decibelsToGain (6.0f);
    const auto out = driver.processConstant (0.5f, 2205);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (out.getSample (c, 0), 0.5f * (target / 2205.0f));
        EXPECT_LT (out.getSample (c, 2203), 0.5f * target);
        EXPECT_EQ (out.getSample (c, 2204), 0.5f * target);
    }

    // Stereo: one step per sample, not per sample and channel.
    for (auto* smoother : { &driver.inspector.inputGainSmoothed(), &driver.inspector.outputGainSmoothed(),
                            &driver.inspector.strengthSmoothed(), &driver.inspector.mixSmoothed() })
        EXPECT_FALSE (smoother->isSmoothing());

    EXPECT_EQ (driver.inspector.strengthSmoothed().getCurrentValue(), 1.0f);
}

TEST (BlockProcessing, AnEmptyBlockTakesTheRequestAndSetsTargetsButMovesNothing)
{
    ProcessorDriver driver;
    driver.prepare();
    driver.setPlainValue (styleParamId, (float) iPhone12);
    driver.setPlainValue (inputParamId, 12.0f);

    juce::AudioBuffer<float> empty (2, 0);
    driver.process (empty);

    EXPECT_FALSE (driver.inspector.styleChangePending());
    EXPECT_EQ (driver.inspector.loadedStyleIndex(), iPhone12);
    EXPECT_EQ (driver.inspector.inputGainSmoothed().getCurrentValue(), 0.0f);
    EXPECT_EQ (driver.inspector.inputGainSmoothed().getTargetValue(), juce::Decibels::decibelsToGain (12.0f));
    EXPECT_EQ (driver.inspector.mixSmoothed().getCurrentValue(), 0.0f);
}

TEST (BlockProcessing, ALongerBlockGrowsTheScratchBuffersAndIsProcessedAsAnyOther)
{
    ProcessorDriver driver;
    driver.setPlainValue (mixParamId, 0.0f);
    driver.prepare (44100.0, 512);
    driver.settle();

    auto buffer = makeNoise (2, 3000, 6);
    const auto input = buffer;
    driver.process (buffer);

    EXPECT_EQ (driver.inspector.dryBuffer().getNumSamples(), 3000);
    EXPECT_EQ (driver.inspector.wetBuffer().getNumSamples(), 3000);
    EXPECT_TRUE (isBitwiseEqual (buffer, input));
}

// The convolver is prepared for the promised block size at most; a longer block
// must reach it in pieces it can take, and sound as the same audio in short blocks.
TEST (BlockProcessing, ABlockLongerThanPromisedPassesTheConvolverInPiecesItCanTake)
{
    const auto prepareLoaded = [] (ProcessorDriver& driver)
    {
        driver.setPlainValue (styleParamId, (float) phoneBoothA);
        driver.prepare (48000.0, 64);
        const auto emptySize = driver.inspector.convolution().getCurrentIRSize();
        driver.processConstant (0.0f, 64);
        EXPECT_TRUE (driver.waitForResponseChange (emptySize, 64));

        for (int done = 0; done < 48000; done += 64)
            driver.processConstant (0.0f, 64);
    };

    ProcessorDriver longBlocks, shortBlocks;
    prepareLoaded (longBlocks);
    prepareLoaded (shortBlocks);

    auto whole = makeNoise (2, 3000, 8);
    auto inPieces = whole;
    longBlocks.process (whole);

    for (int start = 0; start < inPieces.getNumSamples(); start += 64)
    {
        const auto numSamples = juce::jmin (64, inPieces.getNumSamples() - start);
        juce::AudioBuffer<float> block (inPieces.getArrayOfWritePointers(), 2, start, numSamples);
        shortBlocks.process (block);
    }

    const auto peak = juce::jmax (inPieces.getMagnitude (0, 0, 3000), inPieces.getMagnitude (1, 0, 3000));
    ASSERT_GT (peak, 0.01f);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 3000; ++n)
            ASSERT_NEAR (whole.getSample (c, n), inPieces.getSample (c, n), 1.0e-5f * peak) << "channel " << c << ", sample " << n;
}

// The host's buffer may carry more channels than the layout; the copies must
// not run past the scratch buffers.
TEST (BlockProcessing, MoreChannelsThanPreparedGrowTheScratchBuffers)
{
    for (const auto style : { 0, iPhone12 })
    {
        ProcessorDriver driver;
        driver.setPlainValue (styleParamId, (float) style);
        driver.setPlainValue (lofiParamId, 50.0f);
        driver.setPlainValue (mixParamId, 50.0f);
        driver.prepare (44100.0, 512);

        auto buffer = makeNoise (4, 256, 7);
        driver.process (buffer);

        EXPECT_EQ (driver.inspector.dryBuffer().getNumChannels(), 4);
        EXPECT_EQ (driver.inspector.wetBuffer().getNumChannels(), 4);
        EXPECT_EQ (driver.inspector.dryBuffer().getNumSamples(), 512);

        for (int c = 0; c < 4; ++c)
            for (int n = 0; n < 256; ++n)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, n)));
    }
}

TEST (BlockProcessing, MonoRunsTheLeftSideOfTheEqualiser)
{
    for (const auto style : { 0, 1, 3, 4 })
    {
        ProcessorDriver mono (1), stereo (2);

        for (auto* driver : { &mono, &stereo })
        {
            driver->setPlainValue (styleParamId, (float) style);
            driver->prepare();
        }

        auto monoBlock = makeNoise (1, 1024, 8);
        auto stereoBlock = makeNoise (2, 1024, 9);
        stereoBlock.copyFrom (0, 0, monoBlock, 0, 0, 1024);

        mono.process (monoBlock);
        stereo.process (stereoBlock);

        for (int n = 0; n < 1024; ++n)
            ASSERT_EQ (monoBlock.getSample (0, n), stereoBlock.getSample (0, n)) << "style " << style;
    }
}

TEST (BlockProcessing, DenormalInputWithNoMixGivesExactZeros)
{
    ProcessorDriver driver;
    driver.setPlainValue (mixParamId, 0.0f);
    driver.prepare();
    driver.settle();

    const auto out = driver.processConstant (1.0e-40f, 512);
    expectAllSamples (out, 0.0f);
}

//==============================================================================
TEST (StyleHandOver, ARequestRaisedBeforePreparationIsTakenAtTheFirstBlock)
{
    ProcessorDriver driver;
    driver.setPlainValue (styleParamId, (float) iPhone12);
    EXPECT_TRUE (driver.inspector.styleChangePending());

    driver.prepare (48000.0, 512);
    EXPECT_EQ (driver.inspector.loadedStyleIndex(), -1);

    driver.processConstant (0.0f, 512);
    EXPECT_EQ (driver.inspector.loadedStyleIndex(), iPhone12);
    EXPECT_FALSE (driver.inspector.styleChangePending());
}

TEST (StyleHandOver, LeavingForAnEqualiserStyleAndComingBackLoadsNothingNew)
{
    ProcessorDriver driver;
    driver.prepare();
    driver.setPlainValue (styleParamId, (float) iPhone12);
    driver.processConstant (0.0f, 512);
    ASSERT_EQ (driver.inspector.loadedStyleIndex(), iPhone12);

    // With a block in between, and without one.
    driver.setPlainValue (styleParamId, 0.0f);
    EXPECT_TRUE (driver.inspector.styleChangePending());
    driver.processConstant (0.0f, 512);
    driver.setPlainValue (styleParamId, (float) iPhone12);
    EXPECT_FALSE (driver.inspector.styleChangePending());

    driver.setPlainValue (styleParamId, 3.0f);
    driver.setPlainValue (styleParamId, (float) iPhone12);
    EXPECT_EQ (driver.inspector.pendingStyle(), 3);

    driver.processConstant (0.0f, 512);
    EXPECT_EQ (driver.inspector.loadedStyleIndex(), iPhone12);
    EXPECT_FALSE (driver.inspector.styleChangePending());
    EXPECT_EQ (driver.inspector.styleInFlight(), -1);
}

TEST (StyleHandOver, AChangeBackToTheLoadedStyleWhileAnotherIsPendingWins)
{
    ProcessorDriver driver;
    driver.prepare();
    driver.setPlainValue (styleParamId, (float) iPhone12);
    driver.processConstant (0.0f, 512);

    struct Case
    {
        std::vector<int> changes;
    };

    // Each ends on the loaded style while some other response is on its way.
    const Case cases[] { { { iPhone13, iPhone12 } },
                         { { iPhone13, 0, iPhone12 } },
                         { { phoneBoothA, iPhone13, iPhone12 } },
                         { { iPhone13, iPhone13, iPhone12 } } };

    for (const auto& testCase : cases)
    {
        for (const auto style : testCase.changes)
            driver.setPlainValue (styleParamId, (float) style);

        EXPECT_TRUE (driver.inspector.styleChangePending());
        EXPECT_EQ (driver.inspector.pendingStyle(), iPhone12);

        driver.processConstant (0.0f, 512);
        EXPECT_EQ (driver.inspector.loadedStyleIndex(), iPhone12);
        EXPECT_EQ (driver.inspector.styleInFlight(), -1);
    }
}

//==============================================================================
TEST (BlockProcessingRealTime, APreparedProcessorWithItsStyleLoadedAllocatesNothing)
{
    struct Setting
    {
        int style;
        float lofi;
    };

    for (const auto setting : { Setting { 0, 0.0f }, Setting { iPhone12, 0.0f }, Setting { phoneBoothA, 0.0f },
                                Setting { 4, 100.0f }, Setting { iPhone13, 100.0f } })
    {
        ProcessorDriver driver;
        driver.prepare (48000.0, 512);
        const auto silentSize = driver.inspector.convolution().getCurrentIRSize();

        driver.setPlainValue (styleParamId, (float) setting.style);
        driver.setPlainValue (lofiParamId, setting.lofi);

        if (setting.style == iPhone12 || setting.style == phoneBoothA || setting.style == iPhone13)
        {
            ASSERT_TRUE (driver.waitForResponseChange (silentSize));
        }

        driver.settle();

        auto buffer = makeNoise (2, 512, 10);
        juce::MidiBuffer midi;

        AllocationCounter counter;

        for (int i = 0; i < 20; ++i)
        {
            driver.processor.processBlock (buffer, midi);

            // Shorter blocks too: only longer ones may grow the buffers.
            juce::AudioBuffer<float> shorter (buffer.getArrayOfWritePointers(), 2, 100);
            driver.processor.processBlock (shorter, midi);
        }

        EXPECT_EQ (counter.getCount(), 0) << "style " << setting.style << ", lo-fi " << setting.lofi;
    }
}
