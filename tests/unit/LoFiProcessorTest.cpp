/*
 * Tests for LoFiProcessor that drive it through prepare, process and reset and read its private
 * state through CorvaneProcessorInspector::LoFi. SeededLoFi prepares a block and pins its
 * generator to a shared seed, so random draws can be replayed by hand or counted; it can also swap
 * the three low-passes' coefficients to expose the per-sample stage. peekNextInt and
 * nextIntAfterDraws compare generator positions, which turns "how many draws did this call make"
 * into one equality. Many cases run two blocks side by side and compare them bitwise, so each twin
 * must see the same preparation, seeding and call order.
 */
#include "AllocationCounter.h"
#include "CorvaneProcessorInspector.h"
#include "LoFiProcessor.h"
#include "TestBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using Inspector = CorvaneProcessorInspector::LoFi;

    // Shared by SeededLoFi and nextIntAfterDraws; a reference generator can only replay a block's
    // draws if both start from this same value.
    constexpr juce::int64 seed = 0x5eed;

    // Copies an inspected filter's biquad coefficients into a vector, so they can be compared for
    // exact equality with a freshly designed set.
    std::vector<float> coefficientsOf (const Inspector::LowPass& lowPass)
    {
        return { lowPass.state->coefficients.begin(), lowPass.state->coefficients.end() };
    }

    // Same for a designed set such as one from makeLowPass, giving both sides of a comparison the
    // same vector type.
    std::vector<float> coefficientsOf (const Coefficients::Ptr& design)
    {
        return { design->coefficients.begin(), design->coefficients.end() };
    }

    // A prepared block with a known random sequence.
    struct SeededLoFi
    {
        // Seeding comes after prepare, so the first process call starts at the start of the seeded
        // sequence.
        explicit SeededLoFi (double rate = 44100.0, int blockSize = 512)
        {
            loFi.prepare (rate, blockSize);
            inspector.random().setSeed (seed);
        }

        // Makes the block's per-sample stage visible: the two fixed low-passes
        // pass their input unchanged, the top one too unless told otherwise.
        void bypassLowPasses (bool silenceTopLowPass = false)
        {
            // juce's six-value constructor takes b0, b1, b2, a0, a1, a2; with b0 = a0 = 1 and all
            // else 0 the output equals the input, and with b0 = 0 the output is always 0.
            const Coefficients identity (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
            const Coefficients silence (0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);

            *inspector.lowPass12k().state = identity;
            *inspector.lowPass3k().state = identity;
            *inspector.lowPassTop().state = silenceTopLowPass ? silence : identity;
        }

        // Setting current and target together skips the ramp, so the next block's per-block
        // constants are already those of amount a.
        void holdAmountAt (float a) { inspector.amount().setCurrentAndTargetValue (a); }

        LoFiProcessor loFi;
        // Declared after loFi because members are built in declaration order; the inspector binds
        // to an already constructed block.
        Inspector inspector { loFi };
    };

    // Every channel holds the same value, so one input level can be held steady for a whole block.
    juce::AudioBuffer<float> constantBuffer (int numChannels, int numSamples, float value)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);

        return buffer;
    }


    // The generator's position: the next value it would give, without moving it.
    int peekNextInt (juce::Random& random)
    {
        // juce::Random keeps its whole state in a seed that copies with it, so drawing from the
        // copy leaves the original where it was.
        auto copy = random;
        return copy.nextInt();
    }

    // Replays draws floats from the shared seed and returns the int after them; when peekNextInt
    // on a block equals this, the block made exactly that many draws, e.g. 300 samples at two
    // draws each gives nextIntAfterDraws (600).
    int nextIntAfterDraws (int draws)
    {
        juce::Random reference (seed);

        for (int i = 0; i < draws; ++i)
            reference.nextFloat();

        return reference.nextInt();
    }
}

//==============================================================================
TEST (LoFiProcessor, SaturationIsLopsidedAndQuantisingRoundsHalvesAwayFromZero)
{
    // tanh (0.7 * 1.4 * 0.5) / 0.7 and tanh (0.9 * 1.4 * -0.5) / 0.9
    EXPECT_NEAR (LoFiProcessor::asymmetricSaturate (0.5f, 0.4f), 0.6488806f, 1.0e-6f);
    // The negative side uses the larger factor, so it bends sooner and reaches a smaller bound
    // than the positive side.
    EXPECT_NEAR (LoFiProcessor::asymmetricSaturate (-0.5f, 0.4f), -0.6200580f, 1.0e-6f);
    // Zero stays exactly zero whatever the drive, so silence passes through the saturation
    // unchanged.
    EXPECT_EQ (LoFiProcessor::asymmetricSaturate (0.0f, 3.0f), 0.0f);
    // A huge input drives tanh to exactly 1, leaving the bounds 1/0.7 and -1/0.9 that the
    // per-sample bounds case relies on.
    EXPECT_EQ (LoFiProcessor::asymmetricSaturate (1.0e30f, 0.0f), 1.0f / 0.7f);
    EXPECT_EQ (LoFiProcessor::asymmetricSaturate (-1.0e30f, 0.0f), -1.0f / 0.9f);

    // quantise scales by the step count, rounds and scales back: 0.3 * 4 = 1.2 rounds to 1, giving
    // 0.25; -0.375 * 4 = -1.5 rounds away from zero to -2, giving -0.5.
    EXPECT_EQ (LoFiProcessor::quantise (0.5f, 1.0f), 1.0f);
    EXPECT_EQ (LoFiProcessor::quantise (-0.5f, 1.0f), -1.0f);
    EXPECT_EQ (LoFiProcessor::quantise (0.49f, 1.0f), 0.0f);
    EXPECT_EQ (LoFiProcessor::quantise (0.3f, 4.0f), 0.25f);
    EXPECT_EQ (LoFiProcessor::quantise (-0.375f, 4.0f), -0.5f);
}

TEST (LoFiProcessor, PreparationDesignsTheLowPassesAndSetsTheRamp)
{
    struct Case { double rate; float topFrequency; int rampLength; };
    // The top corner is 0.45 of the rate (44100 * 0.45 = 19845, 48000 * 0.45 = 21600) and the ramp
    // lasts 0.05 s (2205 and 2400 samples).
    const Case cases[] { { 44100.0, 19845.0f, 2205 }, { 48000.0, 21600.0f, 2400 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        SeededLoFi block (c.rate);
        auto& inspector = block.inspector;

        EXPECT_EQ (inspector.sampleRate(), c.rate);
        EXPECT_EQ (coefficientsOf (inspector.lowPass12k()), coefficientsOf (Coefficients::makeLowPass (c.rate, 12000.0f, 0.8f)));
        EXPECT_EQ (coefficientsOf (inspector.lowPassTop()), coefficientsOf (Coefficients::makeLowPass (c.rate, c.topFrequency, 0.7f)));
        EXPECT_EQ (coefficientsOf (inspector.lowPass3k()), coefficientsOf (Coefficients::makeLowPass (c.rate, 3000.0f, 0.707f)));

        // auto makes a copy, so stepping it below leaves the block's own ramp at 0.
        auto ramp = inspector.amount();
        EXPECT_EQ (ramp.getCurrentValue(), 0.0f);
        EXPECT_FALSE (ramp.isSmoothing());

        ramp.setTargetValue (1.0f);
        int steps = 0;

        // Each getNextValue is one sample; counting them until smoothing stops gives the ramp
        // length in samples.
        while (ramp.isSmoothing())
        {
            ramp.getNextValue();
            ++steps;
        }

        EXPECT_EQ (steps, c.rampLength);
    }
}

TEST (LoFiProcessor, ConstructionGivesTheInitialValues)
{
    LoFiProcessor loFi;
    Inspector inspector (loFi);

    EXPECT_EQ (inspector.holdCounter(), 0);
    EXPECT_EQ (inspector.heldSample(), (std::array<float, 2> { 0.0f, 0.0f }));
    EXPECT_EQ (inspector.wobblePhase1(), 0.0f);
    EXPECT_EQ (inspector.wobblePhase2(), 0.0f);
    EXPECT_EQ (inspector.wobbleRate1(), 0.8f);
    EXPECT_EQ (inspector.wobbleRate2(), 6.5f);
    EXPECT_EQ (inspector.amount().getCurrentValue(), 0.0f);
    // A block that was never prepared still reports 44100 as its rate.
    EXPECT_EQ (inspector.sampleRate(), 44100.0);

    // Every instance has its own sequence.
    LoFiProcessor other;
    // Two default-constructed blocks peek different next values, so their generators start from
    // different seeds.
    EXPECT_NE (peekNextInt (inspector.random()), peekNextInt (Inspector (other).random()));
}

TEST (LoFiProcessor, AmountsUpToATenthOfAPercentChangeNothing)
{
    // Amounts at or below 0.001, including zero and a negative one, must all skip the block
    // entirely.
    for (const auto amount : { 0.001f, 0.0005f, 0.0f, -0.5f })
    {
        SCOPED_TRACE (amount);
        // Both twins get the same warm-up; only gated gets the gated call, so any state that call
        // touched shows up as a difference.
        SeededLoFi gated, reference;

        for (auto* block : { &gated, &reference })
        {
            // Warm-up leaves each block mid-ramp with filter history, moved phases and a moved
            // generator, so "unchanged" is checked on non-trivial state.
            auto warmUp = makeNoise (2, 300, 1, 0.5f);
            block->loFi.process (warmUp, 0.5f);
        }

        const auto input = makeNoise (2, 256, 2, 0.5f);
        auto buffer = input;
        gated.loFi.process (buffer, amount);
        EXPECT_TRUE (isBitwiseEqual (buffer, input));

        auto& g = gated.inspector;
        auto& r = reference.inspector;
        EXPECT_EQ (g.holdCounter(), r.holdCounter());
        EXPECT_EQ (g.heldSample(), r.heldSample());
        EXPECT_EQ (g.wobblePhase1(), r.wobblePhase1());
        EXPECT_EQ (g.wobblePhase2(), r.wobblePhase2());
        EXPECT_EQ (g.amount().getCurrentValue(), r.amount().getCurrentValue());
        EXPECT_EQ (g.amount().getTargetValue(), r.amount().getTargetValue());
        // Equal peeks show the gated call made no random draws.
        EXPECT_EQ (peekNextInt (g.random()), peekNextInt (r.random()));

        // Filter states and ramp carry on as if the call had not happened.
        auto next = makeNoise (2, 256, 3, 0.5f);
        auto nextReference = next;
        gated.loFi.process (next, 0.6f);
        reference.loFi.process (nextReference, 0.6f);
        EXPECT_TRUE (isBitwiseEqual (next, nextReference));
    }

    // The smallest amount above the gate runs.
    SeededLoFi block;
    const auto input = makeNoise (1, 64, 4, 0.5f);
    auto buffer = input;
    // nextafter gives the next float above 0.001, the smallest amount that must change the signal.
    block.loFi.process (buffer, std::nextafter (0.001f, 1.0f));
    EXPECT_FALSE (isBitwiseEqual (buffer, input));
}

TEST (LoFiProcessor, PerSampleStageStaysWithinTheSaturationBounds)
{
    // These are asymmetricSaturate's limits from the first case; with every low-pass passing its
    // input through, the output is the final saturation's and must lie between them.
    constexpr float lower = -1.0f / 0.9f;
    constexpr float upper = 1.0f / 0.7f;
    // Includes a denormal and the float extremes, to show huge or tiny inputs never escape the
    // bounds or turn into NaN, which fails both comparisons.
    const float inputs[] { 0.0f, 1.0e-40f, -1.0e-6f, 0.01f, 0.7f, -0.9f, 1.0f, -1.0f, 37.0f, -1.0e5f,
                           std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest() };

    for (const auto amount : { 0.0011f, 0.05f, 0.2f, 0.45f, 0.8f, 1.0f })
    {
        SCOPED_TRACE (amount);
        SeededLoFi block;
        block.bypassLowPasses();

        const auto check = [&] (const juce::AudioBuffer<float>& buffer)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                for (int n = 0; n < buffer.getNumSamples(); ++n)
                {
                    const auto y = buffer.getSample (c, n);
                    ASSERT_TRUE (y >= lower && y <= upper) << y;
                }
            }
        };

        // Each input held for a block, ramping up from a fresh preparation.
        for (auto input : inputs)
        {
            // The same block runs every input in turn, so its ramp towards amount carries on
            // across these 300-sample blocks.
            auto buffer = constantBuffer (2, 300, input);
            block.loFi.process (buffer, amount);
            check (buffer);
        }

        for (auto gain : { 1.0e-3f, 1.0f, 1.0e3f })
        {
            auto buffer = makeNoise (2, 500, 9, gain);
            block.loFi.process (buffer, amount);
            check (buffer);
        }
    }
}

TEST (LoFiProcessor, FullAmountRunsWithItsBlockConstants)
{
    // The per-sample stage at a steady amount of 1, written out with its
    // constants: drive 3, hold 10, 65536/21 steps, noise 0.03, wobble depths
    // 0.005 and 0.002, saturation drive 0.2, soft clip and final saturation.
    struct FullAmountModel
    {
        juce::Random random { seed };
        float phase1 = 0.0f, phase2 = 0.0f;
        int counter = 0;
        float held[2] {};

        void run (juce::AudioBuffer<float>& buffer)
        {
            // Radians per sample for 1 Hz at 44100, the rate SeededLoFi prepares with by default.
            constexpr float w = 6.2831855f / 44100.0f;

            for (int n = 0; n < buffer.getNumSamples(); ++n)
            {
                // Two draws per sample pick the wobble rates, 0.8 to 0.9 Hz and 6.5 to 7 Hz.
                const auto r1 = random.nextFloat();
                const auto r2 = random.nextFloat();
                phase1 += (r1 * 0.1f + 0.8f) * w;
                phase2 += (r2 * 0.5f + 6.5f) * w;
                // One subtraction is enough to wrap, as each step adds far less than a full turn.
                phase1 = phase1 >= 6.2831855f ? phase1 - 6.2831855f : phase1;
                phase2 = phase2 >= 6.2831855f ? phase2 - 6.2831855f : phase2;
                const auto mod = (std::sin (phase2) * 0.002f + 1.0f) * (std::sin (phase1) * 0.005f + 1.0f);

                // Starting at 0, samples 0 to 9 keep the held value and sample 10 captures; the
                // counter then restarts at 1, so a capture follows every 10 samples after that.
                const auto take = counter >= 10;
                counter = take ? 1 : counter + 1;

                for (int c = 0; c < buffer.getNumChannels(); ++c)
                {
                    // Driven by 3 into the saturation and divided by 3 after, so the level is kept
                    // while the curve bends harder.
                    auto y = LoFiProcessor::asymmetricSaturate (mod * buffer.getSample (c, n) * 3.0f, 0.2f) / 3.0f;
                    held[c] = take ? y : held[c];
                    // Quantising to 65536/21 steps, rounding as quantise does.
                    y = std::round (held[c] * (65536.0f / 21.0f)) / (65536.0f / 21.0f);
                    // One draw per channel per sample, after the two wobble draws, so a sample
                    // costs 2 + channels draws.
                    const auto r = random.nextFloat();
                    // r + r - 1 maps a draw in [0, 1) to [-1, 1), scaled to noise of 0.03.
                    y += (r + r - 1.0f) * 0.03f;
                    y = std::tanh (y * 1.4f) / 1.4f;
                    buffer.setSample (c, n, LoFiProcessor::asymmetricSaturate (y, 0.4f));
                }
            }
        }
    };

    SeededLoFi block;
    block.bypassLowPasses();
    // Holding at 1 makes the first block already use the full-amount constants the model
    // hard-codes.
    block.holdAmountAt (1.0f);
    FullAmountModel model;

    for (int i = 0; i < 4; ++i)
    {
        // 257 is not a multiple of 10, so the hold counter and held samples have to carry
        // correctly across block edges.
        const auto input = makeNoise (2, 257, 100 + i, 0.8f);
        auto output = input;
        auto expected = input;
        block.loFi.process (output, 1.0f);
        model.run (expected);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < input.getNumSamples(); ++n)
                ASSERT_FLOAT_EQ (output.getSample (c, n), expected.getSample (c, n)) << "block " << i << ", channel " << c << ", sample " << n;
    }

    // After 4 * 257 = 1028 samples the block's counter matches the model's.
    EXPECT_EQ (block.inspector.holdCounter(), model.counter);
}

TEST (LoFiProcessor, FirstSamplesAfterAResetCarryTheHeldZero)
{
    // After a first block that ramps from 0 (no hold yet), the second block's
    // hold length is amount * 9 + 1; until the first capture its samples carry
    // the held zero plus a little noise.
    struct Case { int firstBlockLength; int heldSamples; };
    // Hold lengths come out rounded down: 512 samples ramp the amount to 512/2205 ≈ 0.232, and
    // 0.232 * 9 + 1 ≈ 3.09 gives 3 held samples.
    const Case cases[] { { 100, 1 }, { 512, 3 }, { 1024, 5 }, { 2000, 9 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.firstBlockLength);
        SeededLoFi block;
        block.loFi.reset();
        block.bypassLowPasses();

        auto first = constantBuffer (2, c.firstBlockLength, 0.5f);
        block.loFi.process (first, 1.0f);
        // The first block ramps up from 0 and still leaves its counter at 0, so no capture
        // happened during it.
        EXPECT_EQ (block.inspector.holdCounter(), 0);

        auto second = constantBuffer (2, 32, 0.5f);
        block.loFi.process (second, 1.0f);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int n = 0; n < c.heldSamples; ++n)
                EXPECT_LT (std::abs (second.getSample (ch, n)), 0.05f) << "sample " << n;

            for (int n = c.heldSamples; n < second.getNumSamples(); ++n)
                EXPECT_GT (second.getSample (ch, n), 0.3f) << "sample " << n;
        }
    }
}

TEST (LoFiProcessor, TopLowPassRunsOnlyWhileTheFinalAmountIsAboveAFifth)
{
    // With the top low-pass silenced, a block comes out silent exactly when it ran.
    const auto topLowPassRan = [] (SeededLoFi& block, float amount, int length = 64)
    {
        auto buffer = constantBuffer (2, length, 0.5f);
        block.loFi.process (buffer, amount);
        // With the top low-pass silenced, exactly zero magnitude means it ran on this block.
        return buffer.getMagnitude (0, length) == 0.0f;
    };

    const std::pair<float, bool> steadyAmounts[] {
        { 0.2f, false }, { std::nextafter (0.2f, 1.0f), true }, { 0.15f, false }, { 0.5f, true }, { 1.0f, true } };

    for (const auto& [amount, runs] : steadyAmounts)
    {
        SeededLoFi block;
        block.bypassLowPasses (true);
        block.holdAmountAt (amount);
        EXPECT_EQ (topLowPassRan (block, amount), runs) << amount;
    }

    // A ramp up over 2205 samples in blocks of 100: the fifth block ends at 500/2205.
    SeededLoFi block;
    block.bypassLowPasses (true);

    // Block 4 ends at 400/2205 ≈ 0.181 and block 5 at 500/2205 ≈ 0.227, so the decision follows
    // the amount at the block's end.
    for (int i = 1; i <= 25; ++i)
        EXPECT_EQ (topLowPassRan (block, 1.0f, 100), i >= 5) << "block " << i;

    // And down towards 0.002: the eighteenth block is the first to end at 0.2 or less.
    for (int i = 1; i <= 25; ++i)
        EXPECT_EQ (topLowPassRan (block, 0.002f, 100), i < 18) << "block " << i;
}

TEST (LoFiProcessor, EachSampleDrawsTwiceAndOncePerChannelWhileNoiseIsOn)
{
    constexpr int numSamples = 300;

    for (const auto numChannels : { 1, 2 })
    {
        SCOPED_TRACE (numChannels);

        // Right after preparation the block constants are those of amount 0: no noise.
        SeededLoFi fresh;
        auto buffer = makeNoise (numChannels, numSamples, 1, 0.5f);
        fresh.loFi.process (buffer, 1.0f);
        // Only the two wobble draws per sample: 2 * 300 = 600.
        EXPECT_EQ (peekNextInt (fresh.inspector.random()), nextIntAfterDraws (2 * numSamples));

        SeededLoFi noisy;
        noisy.holdAmountAt (0.5f);
        noisy.loFi.process (buffer, 0.5f);
        // Noise adds one draw per channel per sample: (2 + 1) * 300 for mono and (2 + 2) * 300 for
        // stereo.
        EXPECT_EQ (peekNextInt (noisy.inspector.random()), nextIntAfterDraws ((2 + numChannels) * numSamples));
    }

    // Without noise, channel 0 sees the same wobble in mono and in stereo; with
    // noise, the second channel's draws move the sequence on.
    const auto channelZero = [] (int numChannels, float amount)
    {
        SeededLoFi block;
        block.holdAmountAt (amount);
        auto buffer = makeNoise (numChannels, numSamples, 1, 0.5f);
        // The held starting amount sets the block constants, so a start of 0 keeps noise off even
        // though the target is 1.
        block.loFi.process (buffer, 1.0f);
        return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
    };

    // With noise off only the wobble draws happen, which do not depend on the channel count.
    EXPECT_EQ (channelZero (1, 0.0f), channelZero (2, 0.0f));
    EXPECT_NE (channelZero (1, 1.0f), channelZero (2, 1.0f));
}

TEST (LoFiProcessor, ChannelsBeyondTheSecondPassThroughUntouched)
{
    // wide carries four channels and stereo only the first two of the same input; both process
    // identically otherwise.
    SeededLoFi wide, stereo;
    wide.holdAmountAt (0.7f);
    stereo.holdAmountAt (0.7f);

    for (int i = 0; i < 3; ++i)
    {
        const auto input = makeNoise (4, 200, 50 + i, 0.8f);
        auto buffer = input;
        wide.loFi.process (buffer, 1.0f);

        juce::AudioBuffer<float> firstTwo (2, 200);
        firstTwo.copyFrom (0, 0, input, 0, 0, 200);
        firstTwo.copyFrom (1, 0, input, 1, 0, 200);
        stereo.loFi.process (firstTwo, 1.0f);

        EXPECT_TRUE (isBitwiseEqual (buffer, 0, firstTwo, 0));
        EXPECT_TRUE (isBitwiseEqual (buffer, 1, firstTwo, 1));
        // Channels 2 and 3 come back bitwise equal to the input.
        EXPECT_TRUE (isBitwiseEqual (buffer, 2, input, 2));
        EXPECT_TRUE (isBitwiseEqual (buffer, 3, input, 3));
    }

    // Equal positions show the extra channels made no draws.
    EXPECT_EQ (peekNextInt (wide.inspector.random()), peekNextInt (stereo.inspector.random()));
}

TEST (LoFiProcessor, ResetClearsEverythingButTheGeneratorsSequence)
{
    SeededLoFi used;
    auto warmUp = makeNoise (2, 3000, 1, 0.5f);
    used.loFi.process (warmUp, 0.9f);

    const auto drawsSoFar = 2 * 3000; // the first block after preparation draws no noise
    used.loFi.reset();

    auto& inspector = used.inspector;
    EXPECT_EQ (inspector.holdCounter(), 0);
    EXPECT_EQ (inspector.heldSample(), (std::array<float, 2> { 0.0f, 0.0f }));
    EXPECT_EQ (inspector.wobblePhase1(), 0.0f);
    EXPECT_EQ (inspector.wobblePhase2(), 0.0f);
    EXPECT_EQ (inspector.amount().getCurrentValue(), 0.0f);
    EXPECT_EQ (inspector.amount().getTargetValue(), 0.0f);
    EXPECT_FALSE (inspector.amount().isSmoothing());
    // Reset leaves the generator exactly where the warm-up left it.
    EXPECT_EQ (peekNextInt (inspector.random()), nextIntAfterDraws (drawsSoFar));

    // Filter states are clear: it now runs like a fresh block at the same place in the sequence.
    SeededLoFi fresh;

    // Advancing a fresh block by the same count puts both at the same place in the sequence, so
    // only filter and ramp state could differ.
    for (int i = 0; i < drawsSoFar; ++i)
        fresh.inspector.random().nextFloat();

    for (int i = 0; i < 3; ++i)
    {
        auto a = makeNoise (2, 1000, 2 + i, 0.5f);
        auto b = a;
        used.loFi.process (a, 0.9f);
        fresh.loFi.process (b, 0.9f);
        EXPECT_TRUE (isBitwiseEqual (a, b)) << "block " << i;
    }
}

TEST (LoFiProcessor, ATargetWithinRoundingOfTheCurrentOneLeavesTheRampAlone)
{
    SeededLoFi nudged, steady;

    for (auto* block : { &nudged, &steady })
    {
        auto buffer = makeNoise (2, 100, 1, 0.5f);
        block->loFi.process (buffer, 0.8f);
    }

    auto a = makeNoise (2, 100, 2, 0.5f);
    auto b = a;
    // One float above the running target still gives bitwise the same output and amount as
    // repeating the target.
    nudged.loFi.process (a, std::nextafter (0.8f, 1.0f));
    steady.loFi.process (b, 0.8f);

    EXPECT_TRUE (isBitwiseEqual (a, b));
    EXPECT_EQ (nudged.inspector.amount().getCurrentValue(), steady.inspector.amount().getCurrentValue());
}

TEST (LoFiProcessor, FirstBlockAfterPreparationAllocatesNothing)
{
    for (const auto numChannels : { 1, 2 })
    {
        LoFiProcessor loFi;
        loFi.prepare (48000.0, 512);
        auto buffer = makeNoise (numChannels, 512, 1, 0.5f);

        AllocationCounter counter;
        loFi.process (buffer, 1.0f);
        // A second call is included so that any allocation put off until after the first block is
        // counted too.
        loFi.process (buffer, 1.0f);
        EXPECT_EQ (counter.getCount(), 0) << numChannels << " channels";
    }
}

TEST (LoFiProcessor, LowRatesKeepTheLowPassesStable)
{
    // 12 kHz lies above Nyquist here; that corner stops at the top low-pass's.
    for (const auto rate : { 22050.0, 16000.0 })
    {
        SCOPED_TRACE (rate);
        SeededLoFi block (rate);
        // 0.45 is rounded to float before multiplying, the same way the top corner is derived.
        const auto top = (float) (rate * (double) 0.45f);

        // At 22050 Nyquist is 11025, below 12 kHz, so this filter takes the top corner of 9922.5
        // instead.
        EXPECT_EQ (coefficientsOf (block.inspector.lowPass12k()), coefficientsOf (Coefficients::makeLowPass (rate, top, 0.8f)));

        for (int i = 0; i < 20; ++i)
        {
            // Twenty blocks of noise at gain 4 must stay below 2, so neither filter runs away.
            auto buffer = makeNoise (2, 1024, i, 4.0f);
            block.loFi.process (buffer, 1.0f);
            EXPECT_LT (buffer.getMagnitude (0, 1024), 2.0f);
        }
    }
}

TEST (LoFiProcessor, ProcessorPreparesAndReleasesItsBlock)
{
    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);
    // Wraps the processor's own LoFiProcessor, so what the processor does to it can be read back.
    Inspector loFi (inspector.loFi());

    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (loFi.sampleRate(), 48000.0);
    EXPECT_EQ (coefficientsOf (loFi.lowPassTop()), coefficientsOf (Coefficients::makeLowPass (48000.0, 21600.0f, 0.7f)));

    auto buffer = makeNoise (2, 256, 1, 0.5f);
    // Called on the block directly rather than through the processor, only to move its ramp off 0.
    inspector.loFi().process (buffer, 1.0f);
    inspector.loFi().process (buffer, 1.0f);
    EXPECT_NE (loFi.amount().getCurrentValue(), 0.0f);

    // Releasing resources resets the block: amount, hold counter and wobble phase read 0 again.
    processor.releaseResources();
    EXPECT_EQ (loFi.amount().getCurrentValue(), 0.0f);
    EXPECT_EQ (loFi.holdCounter(), 0);
    EXPECT_EQ (loFi.wobblePhase1(), 0.0f);
}
