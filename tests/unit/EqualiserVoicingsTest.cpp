/*
 * Checks the processor's per-sample equaliser against biquad designs built independently here. The
 * stages table gives each voicing's filters in signal order, and declarationOrder maps each of the
 * processor's 28 filters, reached through CorvaneProcessorInspector, to a stage and a side. Tests
 * compare coefficients exactly and measure magnitude responses from impulse responses. Other tests
 * run seeded noise through processEqSample and compare two processors' outputs, taking equal
 * outputs as equal filter states. Styles 0, 1, 3 and 4 have voicings; any other style must pass
 * samples through untouched.
 */
#include "AllocationCounter.h"
#include "CorvaneAudioProcessor.h"
#include "CorvaneProcessorInspector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    enum class Section { highPass, peak, lowPass };

    // One filter of a voicing: its style, its position in the chain counting from 1, its kind, its
    // corner or centre frequency and its Q. Peaks also carry their gain in decibels and as a
    // linear factor; both gains are zero for the pass filters.
    struct Stage
    {
        int style, number;
        Section section;
        float frequency, q, gainDb, gainFactor;
    };

    // The four voicings, stages in the order a sample passes them.
    const Stage stages[] {
        { 0, 1, Section::highPass, 505.0f, 0.71f, 0.0f, 0.0f },
        { 0, 2, Section::peak, 677.0f, 3.76f, 7.14f, 2.275097f },
        { 0, 3, Section::peak, 1170.0f, 3.76f, -4.52f, 0.5942922f },
        { 0, 4, Section::peak, 2110.0f, 2.82f, 6.19f, 2.039389f },
        { 0, 5, Section::lowPass, 3120.0f, 0.71f, 0.0f, 0.0f },
        { 1, 1, Section::highPass, 1140.0f, 2.2f, 0.0f, 0.0f },
        { 1, 2, Section::peak, 1200.0f, 3.6f, -1.5f, 0.8413951f },
        { 1, 3, Section::lowPass, 2200.0f, 2.2f, 0.0f, 0.0f },
        { 3, 1, Section::highPass, 910.0f, 2.2f, 0.0f, 0.0f },
        { 3, 2, Section::peak, 1200.0f, 3.6f, -1.5f, 0.8413951f },
        { 3, 3, Section::lowPass, 4260.0f, 2.2f, 0.0f, 0.0f },
        { 4, 1, Section::highPass, 866.2f, 0.707f, 0.0f, 0.0f },
        { 4, 2, Section::peak, 1340.0f, 1.0f, 10.1f, 3.198895f },
        { 4, 3, Section::lowPass, 2110.0f, 0.707f, 0.0f, 0.0f },
    };

    // A linear search by style and position. A missing pair throws, which fails the calling test.
    const Stage& findStage (int style, int number)
    {
        for (const auto& stage : stages)
            if (stage.style == style && stage.number == number)
                return stage;

        throw std::logic_error ("no such stage");
    }

    // Which stage a processor filter implements, and whether it belongs to the right-hand set.
    struct FilterSlot
    {
        int style, stage;
        bool right;
    };

    // The processor's 28 filters in declaration order.
    const FilterSlot declarationOrder[] {
        { 0, 1, false }, { 0, 1, true }, { 0, 2, false }, { 0, 2, true }, { 0, 3, false },
        { 0, 3, true }, { 0, 4, false }, { 0, 4, true }, { 0, 5, false }, { 0, 5, true },
        { 1, 1, false }, { 1, 2, false }, { 1, 3, false }, { 1, 1, true }, { 1, 2, true }, { 1, 3, true },
        { 3, 1, false }, { 3, 2, false }, { 3, 3, false }, { 3, 1, true }, { 3, 2, true }, { 3, 3, true },
        { 4, 1, false }, { 4, 3, false }, { 4, 2, false }, { 4, 1, true }, { 4, 3, true }, { 4, 2, true },
    };

    // The styles with a voicing in the stages table; style 2 has none.
    constexpr int equaliserStyles[] { 0, 1, 3, 4 };

    // Builds reference coefficients with JUCE's IIR helpers. The gain factor is passed separately,
    // so a caller can use either the table's factor or one computed from the decibels.
    Coefficients::Ptr design (const Stage& stage, double rate, float gainFactor)
    {
        switch (stage.section)
        {
            case Section::highPass: return Coefficients::makeHighPass (rate, stage.frequency, stage.q);
            case Section::lowPass:  return Coefficients::makeLowPass (rate, stage.frequency, stage.q);
            case Section::peak:     return Coefficients::makePeakFilter (rate, stage.frequency, stage.q, gainFactor);
        }

        // Not reached for the three enum values; it returns a null pointer.
        return {};
    }

    // Copies the coefficient array so that two designs can be compared exactly, element by
    // element.
    std::vector<float> rawCoefficients (const Coefficients& c)
    {
        return { c.coefficients.begin(), c.coefficients.end() };
    }

    // Uniform values in [-1, 1), with the same sequence for the same seed.
    std::vector<float> noise (int numSamples, juce::int64 seed)
    {
        juce::Random random (seed);
        std::vector<float> samples ((size_t) numSamples);

        for (auto& s : samples)
            s = random.nextFloat() * 2.0f - 1.0f;

        return samples;
    }

    // Feeds samples one at a time through one style and channel; the processor's state advances
    // with every call.
    std::vector<float> run (CorvaneAudioProcessor& processor, const std::vector<float>& input, int style, int channel)
    {
        std::vector<float> output;
        output.reserve (input.size());

        for (auto s : input)
            output.push_back (processor.processEqSample (s, style, channel));

        return output;
    }

    // Compares bits, so -0.0 differs from 0.0 and a NaN can equal itself, neither of which float
    // == allows.
    bool bitwiseEqual (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    // Both processors see the same signal on both sides of every chain.
    void warmUp (CorvaneAudioProcessor& processor)
    {
        // 300 samples from seed 11 go through both sides of every voicing, so filter states are
        // non-zero before any comparison.
        const auto signal = noise (300, 11);

        for (auto style : equaliserStyles)
            for (auto channel : { 0, 1 })
                run (processor, signal, style, channel);
    }

    // Runs one probe through every chain and side; equal results mean equal states.
    std::vector<float> probeAllChains (CorvaneAudioProcessor& processor)
    {
        // A fixed 64-sample probe from seed 23. The probe also advances the states, so both
        // processors must be probed in the same way.
        const auto probe = noise (64, 23);
        std::vector<float> all;

        for (auto style : equaliserStyles)
            for (auto channel : { 0, 1 })
                for (auto s : run (processor, probe, style, channel))
                    all.push_back (s);

        return all;
    }

    struct PreparedProcessor
    {
        // The block size 512 only goes to prepareToPlay; tests call processEqSample directly.
        explicit PreparedProcessor (double rate = 48000.0) { processor.prepareToPlay (rate, 512); }

        CorvaneAudioProcessor processor;
        // Constructed after processor, which it receives by reference.
        CorvaneProcessorInspector inspector { processor };
    };
}

// Each peak of the processor's chains lifts or cuts its own centre frequency
// by its gain factor (the decibel rule applied to its gain), on both sides.
TEST (EqualiserVoicings, EveryPeakHasItsGainFactorAtItsCentre)
{
    constexpr double rate = 48000.0;
    PreparedProcessor prepared (rate);
    const auto filters = prepared.inspector.eqFilters();

    for (size_t i = 0; i < filters.size(); ++i)
    {
        const auto& slot = declarationOrder[i];
        const auto& stage = findStage (slot.style, slot.stage);

        if (stage.section != Section::peak)
            continue;

        SCOPED_TRACE ("style " + std::to_string (stage.style) + ", stage " + std::to_string (stage.number));
        // The table's factor must match the decibel rule to within a relative 3e-7.
        EXPECT_NEAR (juce::Decibels::decibelsToGain (stage.gainDb), stage.gainFactor, stage.gainFactor * 3.0e-7f);

        // A peak's magnitude at its centre frequency is its gain factor. For example, 7.14 dB at
        // 677 Hz gives about 2.275.
        const auto atCentre = filters[i]->coefficients->getMagnitudeForFrequency (stage.frequency, rate);
        EXPECT_NEAR (atCentre, stage.gainFactor, stage.gainFactor * 1.0e-5);
    }
}

TEST (EqualiserVoicings, EveryFilterHoldsItsStagesDesignInDeclarationOrder)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        PreparedProcessor prepared (rate);
        const auto filters = prepared.inspector.eqFilters();

        for (size_t i = 0; i < filters.size(); ++i)
        {
            SCOPED_TRACE ("rate " + std::to_string (rate) + ", filter " + std::to_string (i));

            if (i > 0)
            {
                // Addresses rising with the index show that eqFilters returns the filters in the
                // order they lie in the processor, which is the order declarationOrder assumes.
                EXPECT_LT ((const char*) filters[i - 1], (const char*) filters[i]);
            }

            const auto& slot = declarationOrder[i];
            const auto& stage = findStage (slot.style, slot.stage);
            // The reference is designed at the same rate, with the factor computed from the
            // decibels, and must match the processor's coefficients bit for bit.
            const auto expected = design (stage, rate, juce::Decibels::decibelsToGain (stage.gainDb));

            EXPECT_EQ (rawCoefficients (*filters[i]->coefficients), rawCoefficients (*expected));
        }

        // Each filter has a coefficient object of its own.
        for (size_t i = 0; i < filters.size(); ++i)
            for (size_t j = i + 1; j < filters.size(); ++j)
                EXPECT_NE (filters[i]->coefficients.get(), filters[j]->coefficients.get());
    }
}

TEST (EqualiserVoicings, MagnitudeResponsesMatchTheProductOfTheirSections)
{
    constexpr double rate = 48000.0;
    // The transform below sums only these 16384 samples of the impulse response.
    constexpr int length = 16384;

    std::vector<double> probeFrequencies;

    // Probe frequencies rise by a factor of 1.25 from 40 Hz (40, 50, 62.5, ...) up to just below
    // 20 kHz. Each stage's own frequency is added, so every peak is also measured at its centre.
    for (double f = 40.0; f < 20000.0; f *= 1.25)
        probeFrequencies.push_back (f);

    for (const auto& stage : stages)
        probeFrequencies.push_back (stage.frequency);

    for (auto style : equaliserStyles)
    {
        for (auto channel : { 0, 1 })
        {
            SCOPED_TRACE ("style " + std::to_string (style) + ", channel " + std::to_string (channel));

            PreparedProcessor prepared (rate);
            std::vector<float> impulse (length, 0.0f);
            impulse[0] = 1.0f;
            const auto response = run (prepared.processor, impulse, style, channel);

            for (auto f : probeFrequencies)
            {
                std::complex<double> measured;

                // A direct discrete-time Fourier transform of the impulse response, evaluated at
                // frequency f.
                for (int n = 0; n < length; ++n)
                    measured += (double) response[(size_t) n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f * n / rate);

                double expected = 1.0;

                // Sections in series multiply their responses, so the expected magnitude is the
                // product of the magnitudes of that style's sections.
                for (const auto& stage : stages)
                    if (stage.style == style)
                        expected *= design (stage, rate, stage.gainFactor)->getMagnitudeForFrequency (f, rate);

                SCOPED_TRACE (f);
                // An absolute 1e-4 plus a relative 0.1 percent allows for both deep cuts and large
                // boosts.
                EXPECT_NEAR (std::abs (measured), expected, 1.0e-4 + expected * 1.0e-3);
            }
        }
    }
}

TEST (EqualiserVoicings, EqualInputOnBothChannelsGivesEqualOutput)
{
    PreparedProcessor prepared;
    const auto input = noise (2000, 5);

    for (auto style : equaliserStyles)
    {
        // Interleaved as a block's channels would be run.
        for (auto s : input)
        {
            // Left and right are called in turn for each sample, so any state the two sides shared
            // would make their outputs differ.
            const auto left = prepared.processor.processEqSample (s, style, 0);
            const auto right = prepared.processor.processEqSample (s, style, 1);
            ASSERT_TRUE (bitwiseEqual (left, right)) << "style " << style;
        }
    }
}

TEST (EqualiserVoicings, EvenChannelsUseTheLeftSetAndOddChannelsTheRight)
{
    const auto input = noise (500, 7);
    const auto probe = noise (100, 8);

    for (auto style : equaliserStyles)
    {
        SCOPED_TRACE (style);

        PreparedProcessor mono, reference;
        // Only mono's left set sees the input.
        run (mono.processor, input, style, 0);

        // The right set has seen nothing: it answers like a fresh one.
        EXPECT_EQ (run (mono.processor, probe, style, 1), run (reference.processor, probe, style, 1));

        // Channels 2 and 3 share the states of channels 0 and 1.
        run (reference.processor, input, style, 2);
        // reference ran the input on channel 2 and mono on channel 0, so equal probe outputs show
        // that both wrote the same left state. Channel 3 on mono must then answer like channel 1
        // on reference, since both right sets are untouched.
        EXPECT_EQ (run (mono.processor, probe, style, 0), run (reference.processor, probe, style, 0));
        EXPECT_EQ (run (mono.processor, probe, style, 3), run (reference.processor, probe, style, 1));
    }
}

TEST (EqualiserVoicings, OtherStylesPassTheSampleThroughAndTouchNoState)
{
    // Negative zero, a denormal, a large negative value, infinity and NaN, so the bitwise check
    // shows that each sample comes back unchanged.
    const float samples[] { 0.5f, -0.0f, 1.0e-40f, -3.0e38f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN() };
    // Styles without a voicing, including negative values and the lowest int, run on channels 0 to
    // 2.
    const int otherStyles[] { 2, 5, 6, 10, 19, -1, 20, 1000, std::numeric_limits<int>::min() };

    PreparedProcessor touched, untouched;
    warmUp (touched.processor);
    warmUp (untouched.processor);

    for (auto style : otherStyles)
        for (auto channel : { 0, 1, 2 })
            for (auto s : samples)
                EXPECT_TRUE (bitwiseEqual (touched.processor.processEqSample (s, style, channel), s)) << "style " << style;

    // Both processors were warmed up the same way, so equal probe outputs mean the pass-through
    // calls changed no filter state.
    EXPECT_EQ (probeAllChains (touched.processor), probeAllChains (untouched.processor));
}

TEST (EqualiserVoicings, SilenceStaysExactlyZeroAfterPreparation)
{
    PreparedProcessor prepared;
    warmUp (prepared.processor);
    // Preparing again, at a different rate, after warm-up must clear every state, so silence comes
    // out as exact zeros rather than decaying tails.
    prepared.processor.prepareToPlay (44100.0, 512);

    const std::vector<float> silence (1000, 0.0f);

    for (auto style : equaliserStyles)
        for (auto channel : { 0, 1 })
            for (auto s : run (prepared.processor, silence, style, channel))
                ASSERT_EQ (s, 0.0f) << "style " << style << ", channel " << channel;
}

TEST (EqualiserVoicings, RedesignAtTheSameRateChangesNoCoefficientAndNoState)
{
    PreparedProcessor redesigned, reference;
    warmUp (redesigned.processor);
    warmUp (reference.processor);

    std::vector<std::vector<float>> before;

    for (auto* filter : redesigned.inspector.eqFilters())
        before.push_back (rawCoefficients (*filter->coefficients));

    // Redesigning at the rate already prepared must keep every coefficient bit for bit and must
    // not reset states; the probe against an untouched twin checks the latter.
    redesigned.processor.updateEqCoefficients();

    const auto filters = redesigned.inspector.eqFilters();

    for (size_t i = 0; i < filters.size(); ++i)
        EXPECT_EQ (rawCoefficients (*filters[i]->coefficients), before[i]) << "filter " << i;

    EXPECT_EQ (probeAllChains (redesigned.processor), probeAllChains (reference.processor));
}

TEST (EqualiserVoicings, ALeftChainResumesFromItsStateWhenItsStyleReturns)
{
    const auto first = noise (400, 1);
    const auto meanwhile = noise (400, 2);
    const auto after = noise (400, 3);

    PreparedProcessor switching, staying;

    // Channel 0 runs style 0, then style 3 and a style with no voicing. Style 0's left state must
    // still be where the first run left it.
    run (switching.processor, first, 0, 0);
    run (switching.processor, meanwhile, 3, 0);
    run (switching.processor, meanwhile, 7, 0);

    run (staying.processor, first, 0, 0);

    EXPECT_EQ (run (switching.processor, after, 0, 0), run (staying.processor, after, 0, 0));
}

TEST (EqualiserVoicings, FirstSamplesAfterPreparationAllocateNothing)
{
    for (const auto rate : { 44100.0, 96000.0 })
    {
        CorvaneAudioProcessor processor;
        processor.prepareToPlay (rate, 512);

        // Counts allocations from here on. The first call into each chain after preparation must
        // allocate nothing.
        AllocationCounter counter;

        for (auto style : equaliserStyles)
            for (auto channel : { 0, 1 })
                processor.processEqSample (0.25f, style, channel);

        EXPECT_EQ (counter.getCount(), 0) << "rate " << rate;
    }
}

TEST (EqualiserVoicings, LowRatesKeepEveryDesignStable)
{
    // The highest corners would sit above Nyquist here.
    for (const auto rate : { 8000.0, 6000.0 })
    {
        PreparedProcessor prepared (rate);

        for (auto* filter : prepared.inspector.eqFilters())
        {
            // For a biquad with a0 normalised to 1, these two checks are the stability triangle:
            // |a2| < 1 and |a1| < 1 + a2.
            const auto* c = filter->coefficients->getRawCoefficients(); // b0 b1 b2 a1 a2, a0 = 1
            EXPECT_LT (std::abs (c[4]), 1.0f);
            EXPECT_LT (std::abs (c[3]), 1.0f + c[4]);
        }

        std::vector<float> impulse (4000, 0.0f);
        impulse[0] = 1.0f;

        for (auto style : equaliserStyles)
        {
            const auto response = run (prepared.processor, impulse, style, 0);
            // After 4000 samples, the impulse response of a stable chain must have decayed below
            // 1e-6.
            EXPECT_LT (std::abs (response.back()), 1.0e-6f) << "style " << style << " at " << rate;
        }
    }
}
