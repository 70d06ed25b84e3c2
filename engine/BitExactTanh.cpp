/*
 * Replaces each of the first numValues floats by its compute result, none when numValues is not
 * positive.
 */
#include "BitExactTanh.h"

void BitExactTanh::applyInPlace (float* values, int numValues) noexcept
{
    for (int i = 0; i < numValues; ++i)
        values[i] = compute (values[i]);
}
