#include "BitExactTanh.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    float floatOf (std::uint32_t bits)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    // Runs the array form (vector body and scalar tail alike), and the single
    // form if asked, and reports the first inputs whose result differs in any
    // bit from the C library's.
    std::vector<std::uint32_t> mismatchesAgainstLibrary (const std::vector<float>& inputs, bool alsoSingle)
    {
        auto results = inputs;
        BitExactTanh::applyInPlace (results.data(), (int) results.size());

        std::vector<std::uint32_t> mismatches;

        for (size_t i = 0; i < inputs.size() && mismatches.size() < 10; ++i)
        {
            if (bitsOf (results[i]) != bitsOf (::tanhf (inputs[i]))
                || (alsoSingle && bitsOf (BitExactTanh::compute (inputs[i])) != bitsOf (results[i])))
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

TEST (BitExactTanh, MatchesTheLibraryAcrossASweepOfAllFloats)
{
    // Every 131st bit pattern: a prime step, so every low-bit pattern of the
    // mantissa is met, as are NaN payloads, infinities and denormals.
    constexpr std::uint64_t step = 131;
    constexpr std::uint64_t piece = 1 << 16;

    std::vector<float> inputs;
    inputs.reserve (piece / step + 1);

    for (std::uint64_t start = 0; start < (1ull << 32); start += piece)
    {
        inputs.clear();

        for (auto bits = start + (step - start % step) % step; bits < start + piece; bits += step)
            inputs.push_back (floatOf ((std::uint32_t) bits));

        const auto mismatches = mismatchesAgainstLibrary (inputs, false);
        ASSERT_TRUE (mismatches.empty()) << "first differing input bits: 0x" << std::hex << mismatches.front();
    }
}

TEST (BitExactTanh, MatchesTheLibraryAroundEveryChangeOfPath)
{
    const auto inputs = neighbourhoodsOfThePathBoundaries();

    EXPECT_TRUE (mismatchesAgainstLibrary (inputs, true).empty());

    // The block runs with denormals flushed: then both agree as well.
    juce::ScopedNoDenormals noDenormals;
    EXPECT_TRUE (mismatchesAgainstLibrary (inputs, true).empty());
}

TEST (BitExactTanh, KeepsSpecialValuesAsTheLibraryDoes)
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
        BitExactTanh::applyInPlace (value.data(), 1);

        EXPECT_EQ (bitsOf (value[0]), c.expected) << std::hex << "input 0x" << c.input;
        EXPECT_EQ (bitsOf (::tanhf (floatOf (c.input))), c.expected) << std::hex << "input 0x" << c.input;
    }
}
