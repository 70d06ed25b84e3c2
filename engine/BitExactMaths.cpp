/*
 * Replaces each of the first numValues floats by BitExactMaths::tanh of it.
 */
#include "BitExactMaths.h"

void BitExactMaths::applyTanh (float* values, int numValues) noexcept
{
    for (int i = 0; i < numValues; ++i)
        values[i] = tanh (values[i]);
}
