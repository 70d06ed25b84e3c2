#include "AllocationCounter.h"
#include "Parameters.h"
#include "ProcessorDriver.h"
#include "StyleMakeupGains.h"
#include "TestBuffers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
        const auto emptySize = driver.inspector.responseSize();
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

// A host may hand a processor prepared for mono a block with two channels. The
// convolver holds one channel of state then, and installing a new response
// crossfades only that one: it must never be given the second.
TEST (BlockProcessing, AMonoProcessorTakesTwoChannelBlocksOnAResponseStyle)
{
    ProcessorDriver driver (1);
    driver.setPlainValue (styleParamId, (float) iPhone12);
    driver.setPlainValue (mixParamId, 50.0f);
    driver.prepare (48000.0, 512);

    const auto silentSize = driver.inspector.responseSize();
    auto changed = false;
    auto finite = true;

    // Across the installation of the new response and the crossfade after it.
    for (int block = 0; block < 400 && finite; ++block)
    {
        auto buffer = makeNoise (2, 512, 100 + block);
        driver.process (buffer);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                finite = finite && std::isfinite (buffer.getSample (c, n));

        changed = changed || driver.inspector.responseSize() != silentSize;

        if (! changed)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    EXPECT_TRUE (changed);
    EXPECT_TRUE (finite);
    EXPECT_EQ (driver.inspector.loadedStyleIndex(), iPhone12);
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

// The equaliser styles through whole blocks, against their chains sample by
// sample with the block's own glue (makeup gain, full strength, full mix, 0 dB
// gains), at block sizes from 1 to 4096. The block path runs each filter over
// the whole block and then zeroes every filter state that ends the block within
// 1e-8 of zero; the sample path never does. At a normal level no state comes
// that close and the two agree to the bit. At -100 dBFS (a peak of 1e-5) the
// states pass through that band all the time: each zeroing moves a state by
// less than 1e-8 (-160 dBFS), but with blocks of one sample every state may be
// zeroed at every sample, and the chains' peaks (up to +10.1 dB), the makeup
// gain (up to 8.46 dB) and the filters' ringing carry each step on. Over 16
// noise signals the largest difference was 1.05e-6 (style 0 in blocks of one
// sample), 3.7e-7 in blocks of 64 and 9.3e-8 in blocks of 4096. Allowed: 2e-6,
// that is -114 dBFS, 20 percent of the signal's peak, far below hearing.
TEST (BlockProcessing, EqualiserStylesInBlocksMatchTheirChainsSampleBySample)
{
    constexpr int length = 8192;

    struct Level { const char* name; float peak; float tolerance; };
    const Level levels[] { { "normal", 0.5f, 0.0f }, { "-100 dBFS", 1.0e-5f, 2.0e-6f } };

    for (const auto style : { 0, 1, 3, 4 })
    {
        for (const auto blockSize : { 1, 64, 4096 })
        {
            for (const auto& level : levels)
            {
                SCOPED_TRACE ("style " + std::to_string (style) + ", blocks of " + std::to_string (blockSize) + ", " + level.name);

                ProcessorDriver driver;
                driver.setPlainValue (styleParamId, (float) style);
                driver.prepare (48000.0, 4096);
                driver.settle (4096);

                CorvaneAudioProcessor reference;
                reference.prepareToPlay (48000.0, 4096);

                auto signal = makeNoise (2, length, style * 10 + blockSize);
                signal.applyGain (level.peak);
                auto expected = signal;

                {
                    const juce::ScopedNoDenormals noDenormals;
                    const auto makeupGain = juce::Decibels::decibelsToGain (styleMakeupGainDb[style]);

                    for (int c = 0; c < 2; ++c)
                    {
                        for (int n = 0; n < length; ++n)
                        {
                            const auto x = signal.getSample (c, n);
                            const auto w = reference.processEqSample (x, style, c) * makeupGain;
                            const auto blended = (w - x) * 1.0f + x;
                            expected.setSample (c, n, (blended - x) * 1.0f + x);
                        }
                    }
                }

                for (int start = 0; start < length; start += blockSize)
                {
                    juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, length - start));
                    driver.process (block);
                }

                float largestDifference = 0.0f;

                for (int c = 0; c < 2; ++c)
                    for (int n = 0; n < length; ++n)
                        largestDifference = juce::jmax (largestDifference, std::abs (signal.getSample (c, n) - expected.getSample (c, n)));

                EXPECT_LE (largestDifference, level.tolerance);
            }
        }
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

// A response style's request replaced by an equaliser style's before a block
// took it is asked for again when the response style comes back.
TEST (StyleHandOver, AResponseStyleThatComesBackBeforeItsRequestIsTakenIsLoaded)
{
    ProcessorDriver driver;
    driver.prepare();

    const std::vector<int> cases[] { { iPhone13, 0, iPhone13 },
                                     { phoneBoothA, 1, phoneBoothA },
                                     { iPhone13, 0, 3, iPhone13 },
                                     { iPhone13, 0, phoneBoothA, 4, iPhone13 } };

    for (const auto& changes : cases)
    {
        driver.setPlainValue (styleParamId, (float) iPhone12);
        driver.processConstant (0.0f, 512);
        ASSERT_EQ (driver.inspector.loadedStyleIndex(), iPhone12);

        for (const auto style : changes)
            driver.setPlainValue (styleParamId, (float) style);

        driver.processConstant (0.0f, 512);
        driver.processConstant (0.0f, 512);
        EXPECT_EQ (driver.inspector.loadedStyleIndex(), changes.back()) << "after " << changes.size() << " changes";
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
        const auto silentSize = driver.inspector.responseSize();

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

// A style change in real time allocates nothing on the audio thread: not the
// block that takes the request, nor those that take up the new convolver and
// cross-fade to it, nor those that leave the convolver for a chain and come
// back to it. The worker builds and frees everything.
TEST (BlockProcessingRealTime, StyleChangesAllocateNothing)
{
    ProcessorDriver driver;
    driver.setPlainValue (styleParamId, (float) iPhone12);
    driver.prepare (48000.0, 512);
    ASSERT_TRUE (driver.waitForResponseChange (0));
    driver.settle();

    auto buffer = makeNoise (2, 512, 10);
    juce::MidiBuffer midi;
    std::int64_t allocations = 0;
    auto lastResponseStyle = iPhone12;

    for (const auto style : { phoneBoothA, 3, phoneBoothA, iPhone13, 0, iPhone12, phoneBoothA })
    {
        driver.setPlainValue (styleParamId, (float) style);

        if (style != 0 && style != 3)
            lastResponseStyle = style;

        // Until the new convolver is taken up and cross-faded to, or the
        // cleared one is back.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

        for (int i = 0; i < 4 || (driver.inspector.responseHandOverInFlight() && std::chrono::steady_clock::now() < deadline); ++i)
        {
            {
                const AllocationCounter counter;
                driver.processor.processBlock (buffer, midi);
                allocations += counter.getCount();
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        EXPECT_EQ (driver.inspector.loadedStyleIndex(), lastResponseStyle);
        EXPECT_FALSE (driver.inspector.responseHandOverInFlight()) << "style " << style;
    }

    EXPECT_EQ (allocations, 0);
}
