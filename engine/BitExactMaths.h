#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

// Single-precision functions that return exactly what the C library's tanhf
// and roundf give on our platform (for tanh the classic fdlibm float
// algorithm, no FMA), for every input including zeros, tiny values,
// infinities and NaN payloads.
//
// The library functions cost a call and branches per value. Here every path
// is computed and the right one selected, so loops over arrays of floats
// vectorise. Each path keeps the library's operations in the library's order:
// rearranging any of them changes the last bit of some results.
class BitExactMaths
{
public:
    static inline float tanh (float x) noexcept;

    // Nearest whole number, halves away from zero.
    static inline float roundHalfAwayFromZero (float x) noexcept;

    // Replaces every value in place by its tanh.
    static void applyTanh (float* values, int numValues) noexcept;

private:
    static std::int32_t bitsOf (float x) noexcept
    {
        std::int32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    static float floatOf (std::int32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    // Branch-free choices: an all-ones mask picks the first value. Plain
    // conditionals here get turned into jumps that stop the vectoriser.
    static std::int32_t maskOf (bool condition) noexcept { return -(std::int32_t) condition; }

    static std::int32_t choose (std::int32_t mask, std::int32_t a, std::int32_t b) noexcept
    {
        return (a & mask) | (b & ~mask);
    }

    static float choose (std::int32_t mask, float a, float b) noexcept
    {
        return floatOf (choose (mask, bitsOf (a), bitsOf (b)));
    }

    static inline float expm1 (float x) noexcept;
};

// exp(x) - 1, valid only where tanh uses it: x in (-2, -2^-54] or [2, 44).
// There x is reduced to r = x - k ln2 (ln2 split in two parts so k ln2 is
// exact enough), expm1(r) comes from a rational approximation, and the result
// is scaled back by adding k to the exponent. The k = 1 case and the huge and
// non-finite arguments of a general expm1 never occur in that domain.
float BitExactMaths::expm1 (float x) noexcept
{
    constexpr float ln2High = 6.9313812256e-01f;    // 0x3f317180: trailing zeros, so k * ln2High is exact
    constexpr float ln2Low = 9.0580006145e-06f;     // 0x3717f7d1
    constexpr float inverseLn2 = 1.4426950216e+00f; // 0x3fb8aa3b
    constexpr float q1 = -3.3333335072e-02f;        // 0xbd088889
    constexpr float q2 = 1.5873016091e-03f;         // 0x3ad00d01
    constexpr float q3 = -7.9365076090e-05f;        // 0xb8a670cd
    constexpr float q4 = 4.0082177293e-06f;         // 0x36867e54
    constexpr float q5 = -2.0109921195e-07f;        // 0xb457edbb

    const auto bits = bitsOf (x);
    const auto magnitudeBits = bits & 0x7fffffff;
    const auto negative = maskOf (bits < 0);

    const auto belowHalfLn2 = maskOf (magnitudeBits <= 0x3eb17218);
    const auto belowOneAndAHalfLn2 = maskOf (magnitudeBits < 0x3f851592);

    const auto roundedK = (std::int32_t) (inverseLn2 * x + choose (negative, -0.5f, 0.5f));
    const auto k = choose (belowHalfLn2, 0, choose (belowOneAndAHalfLn2, choose (negative, -1, 1), roundedK));

    const auto kAsFloat = (float) k;
    const auto high = x - kAsFloat * ln2High;
    const auto low = kAsFloat * ln2Low;
    const auto reduced = high - low;
    const auto correction = (high - reduced) - low;
    const auto r = choose (belowHalfLn2, x, reduced);

    const auto halfR = 0.5f * r;
    const auto halfRSquared = r * halfR;
    const auto r1 = 1.0f + halfRSquared * (q1 + halfRSquared * (q2 + halfRSquared * (q3 + halfRSquared * (q4 + halfRSquared * q5))));
    const auto t = 3.0f - r1 * halfR;
    const auto e = halfRSquared * ((r1 - t) / (6.0f - r * t));

    const auto resultUnreduced = r - (r * e - halfRSquared);

    const auto ec = (r * (e - correction) - correction) - halfRSquared;
    const auto resultKMinusOne = 0.5f * (r - ec) - 0.5f;

    // Scaling by 2^k is an integer add on the exponent field.
    const auto exponentShift = (std::int32_t) ((std::uint32_t) k << 23);
    const auto twoToMinusK = floatOf ((std::int32_t) ((std::uint32_t) (0x7f - k) << 23));

    const auto wide = 1.0f - (ec - r);
    const auto resultWide = floatOf (bitsOf (wide) + exponentShift) - 1.0f;

    const auto middle = (1.0f - twoToMinusK) - (ec - r);
    const auto resultMiddle = floatOf (bitsOf (middle) + exponentShift);

    const auto upper = (r - (ec + twoToMinusK)) + 1.0f;
    const auto resultUpper = floatOf (bitsOf (upper) + exponentShift);

    auto result = resultWide;
    result = choose (maskOf (k >= 2) & maskOf (k <= 22), resultMiddle, result);
    result = choose (maskOf (k >= 23) & maskOf (k <= 56), resultUpper, result);
    result = choose (maskOf (k == -1), resultKMinusOne, result);
    result = choose (maskOf (k == 0), resultUnreduced, result);

    // Below 2^-25, expm1(x) rounds to x.
    return choose (maskOf (magnitudeBits < 0x33000000), x, result);
}

float BitExactMaths::tanh (float x) noexcept
{
    const auto bits = bitsOf (x);
    const auto magnitudeBits = bits & 0x7fffffff;
    const auto magnitude = floatOf (magnitudeBits);

    const auto belowSaturation = maskOf (magnitudeBits < 0x41b00000); // |x| < 22, and neither infinite nor NaN
    const auto atLeastOne = maskOf (magnitudeBits >= 0x3f800000);

    // Beyond 22 (and for NaN) the result does not use expm1: feed it a harmless value instead.
    const auto m = choose (belowSaturation, magnitude, 1.0f);
    const auto t = expm1 (choose (atLeastOne, m + m, -2.0f * m));

    // 1 - 2 / (t + 2) from above one, -t / (t + 2) below: one division serves both.
    const auto quotient = choose (atLeastOne, 2.0f, -t) / (t + 2.0f);
    const auto z = choose (belowSaturation, choose (atLeastOne, 1.0f - quotient, quotient), 1.0f);

    auto result = floatOf (bitsOf (z) ^ (bits & std::numeric_limits<std::int32_t>::min())); // the sign of x
    result = choose (maskOf (magnitudeBits < 0x24000000), x * (1.0f + x), result); // |x| < 2^-55, zeros included
    result = choose (maskOf (magnitudeBits > 0x7f800000), x + x, result);          // NaN, quietened, payload kept
    return result;
}

float BitExactMaths::roundHalfAwayFromZero (float x) noexcept
{
    const auto bits = bitsOf (x);
    const auto magnitudeBits = bits & 0x7fffffff;
    const auto sign = bits & std::numeric_limits<std::int32_t>::min();

    // From 2^23 on every float is whole; the conversion below must not see those.
    const auto hasFraction = maskOf (magnitudeBits < 0x4b000000);
    const auto magnitude = floatOf (magnitudeBits & hasFraction);
    const auto truncated = (float) (std::int32_t) magnitude;
    const auto rounded = truncated + floatOf (maskOf (magnitude - truncated >= 0.5f) & bitsOf (1.0f));
    const auto withSign = floatOf (bitsOf (rounded) | sign);

    // Infinities and NaN come back as x + x, as the library gives them: NaN quietened.
    const auto whole = choose (maskOf (magnitudeBits >= 0x7f800000), x + x, x);
    return choose (hasFraction, withSign, whole);
}
