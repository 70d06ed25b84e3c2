#include "BitExactMaths.h"
#include "FloatBits.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
    // Runs the array form (vector body and scalar tail alike), and the single
    // form if asked, and reports the first inputs whose result differs in any
    // bit from the C library's.
    std::vector<std::uint32_t> mismatchesAgainstLibrary (const std::vector<float>& inputs, bool alsoSingle)
    {
        auto results = inputs;
        BitExactMaths::applyTanh (results.data(), (int) results.size());

        std::vector<std::uint32_t> mismatches;

        for (size_t i = 0; i < inputs.size() && mismatches.size() < 10; ++i)
        {
            if (bitsOf (results[i]) != bitsOf (::tanhf (inputs[i]))
                || (alsoSingle && bitsOf (BitExactMaths::tanh (inputs[i])) != bitsOf (results[i])))
                mismatches.push_back (bitsOf (inputs[i]));
        }

        return mismatches;
    }

    // A thousand steps either side of each value where the algorithm changes
    // path, of both signs: the thresholds of tanh itself and, halved, those of
    // the expm1 it evaluates at twice the input.
    std::vector<float> neighbourhoodsOfThePathBoundaries()
    {
        const float ln2 = 0.693147182f;

        const std::vector<float> centres {
            0.0f,
            std::numeric_limits<float>::denorm_min(),
            std::numeric_limits<float>::min(),
            std::ldexp (1.0f, -55),   // tanh(x) is x(1 + x) below
            std::ldexp (1.0f, -26),   // expm1 returns its argument below 2^-25
            ln2 / 4.0f,               // expm1 reduces beyond ln2 / 2
            1.5f * ln2 / 2.0f,        // one ln2 or k of them
            1.0f,                     // tanh switches between expm1(2|x|) and expm1(-2|x|)
            22.5f * ln2 / 2.0f,       // 2^-k no longer representable next to 1
            56.5f * ln2 / 2.0f,       // k beyond 56
            22.0f,                    // tanh is 1 from here
            std::numeric_limits<float>::max(),
        };

        std::vector<float> values;

        for (const auto centre : centres)
        {
            for (const auto sign : { 1.0f, -1.0f })
            {
                const auto centreBits = bitsOf (std::abs (centre));

                for (std::uint32_t step = 0; step <= 1000; ++step)
                {
                    for (const auto bits : { centreBits + step, centreBits - step })
                    {
                        if (bits <= 0x7f800000u)
                            values.push_back (sign * floatOf (bits));
                    }
                }
            }
        }

        return values;
    }
}

namespace
{
// Every 257th bit pattern: a prime step, so every low-bit pattern of the
// mantissa is met, as are NaN payloads, infinities and denormals.
template <typename Check>
void sweepAllFloats (Check&& check)
{
    constexpr std::uint64_t step = 257;
    constexpr std::uint64_t piece = 1 << 16;

    std::vector<float> inputs;
    inputs.reserve (piece / step + 1);

    for (std::uint64_t start = 0; start < (1ull << 32); start += piece)
    {
        inputs.clear();

        for (auto bits = start + (step - start % step) % step; bits < start + piece; bits += step)
            inputs.push_back (floatOf ((std::uint32_t) bits));

        if (! check (inputs))
            return;
    }
}
}

TEST (BitExactMaths, TanhMatchesTheLibraryAcrossASweepOfAllFloats)
{
    sweepAllFloats ([] (const std::vector<float>& inputs)
    {
        const auto mismatches = mismatchesAgainstLibrary (inputs, false);
        EXPECT_TRUE (mismatches.empty()) << "first differing input bits: 0x" << std::hex << mismatches.front();
        return mismatches.empty();
    });
}

TEST (BitExactMaths, RoundingMatchesTheLibraryAcrossASweepOfAllFloats)
{
    sweepAllFloats ([] (const std::vector<float>& inputs)
    {
        auto results = inputs;

        for (auto& value : results)
            value = BitExactMaths::roundHalfAwayFromZero (value);

        for (size_t i = 0; i < inputs.size(); ++i)
        {
            if (bitsOf (results[i]) != bitsOf (::roundf (inputs[i])))
            {
                ADD_FAILURE() << "first differing input bits: 0x" << std::hex << bitsOf (inputs[i]);
                return false;
            }
        }

        return true;
    });
}

TEST (BitExactMaths, RoundingKeepsHalvesSignsAndSpecialValuesAsTheLibraryDoes)
{
    struct Case
    {
        float input;
        float expected;
    };

    const auto infinity = std::numeric_limits<float>::infinity();

    const Case cases[] {
        { 0.5f, 1.0f },      { -0.5f, -1.0f },
        { 2.5f, 3.0f },      { -2.5f, -3.0f },
        { 0.49999997f, 0.0f },
        { -0.3f, -0.0f },    { -0.0f, -0.0f },
        { 8388607.5f, 8388608.0f }, // the last floats with a fraction
        { 16777215.0f, 16777215.0f },
        { infinity, infinity }, { -infinity, -infinity },
        { std::numeric_limits<float>::denorm_min(), 0.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (bitsOf (BitExactMaths::roundHalfAwayFromZero (c.input)), bitsOf (c.expected)) << c.input;
        EXPECT_EQ (bitsOf (::roundf (c.input)), bitsOf (c.expected)) << c.input;
    }

    // A NaN keeps its payload and comes out quiet.
    EXPECT_EQ (bitsOf (BitExactMaths::roundHalfAwayFromZero (floatOf (0xff800123u))), 0xffc00123u);
}

TEST (BitExactMaths, TanhMatchesTheLibraryAroundEveryChangeOfPath)
{
    const auto inputs = neighbourhoodsOfThePathBoundaries();

    EXPECT_TRUE (mismatchesAgainstLibrary (inputs, true).empty());

    // The block runs with denormals flushed: then both agree as well.
    juce::ScopedNoDenormals noDenormals;
    EXPECT_TRUE (mismatchesAgainstLibrary (inputs, true).empty());
}

TEST (BitExactMaths, TanhKeepsSpecialValuesAsTheLibraryDoes)
{
    const auto infinity = std::numeric_limits<float>::infinity();

    struct Case
    {
        std::uint32_t input;
        std::uint32_t expected;
    };

    const Case cases[] {
        { bitsOf (0.0f), bitsOf (0.0f) },
        { bitsOf (-0.0f), bitsOf (-0.0f) },
        { bitsOf (infinity), bitsOf (1.0f) },
        { bitsOf (-infinity), bitsOf (-1.0f) },
        { bitsOf (22.0f), bitsOf (1.0f) },
        { bitsOf (-100.0f), bitsOf (-1.0f) },
        { 0x7fc01234u, 0x7fc01234u }, // quiet NaN keeps its payload
        { 0xffc00001u, 0xffc00001u }, // and its sign
        { 0x7f800001u, 0x7fc00001u }, // signalling NaN comes out quietened
    };

    for (const auto& c : cases)
    {
        std::vector<float> value { floatOf (c.input) };
        BitExactMaths::applyTanh (value.data(), 1);

        EXPECT_EQ (bitsOf (value[0]), c.expected) << std::hex << "input 0x" << c.input;
        EXPECT_EQ (bitsOf (::tanhf (floatOf (c.input))), c.expected) << std::hex << "input 0x" << c.input;
    }
}
