/*
 * Tests a rate against the inclusive range; not-a-number fails both comparisons.
 */
#include "SampleRateRange.h"

bool SampleRateRange::serves (double sampleRate) noexcept
{
    return sampleRate >= lowest && sampleRate <= highest;
}
