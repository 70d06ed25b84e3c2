#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// True when two floats differ by no more than the rounding of one float
// operation on the larger magnitude, whatever their signs. The framework's own
// test scales its tolerance by the larger value rather than by its magnitude,
// so it finds no two distinct negative values approximately equal.
inline bool isApproximatelyEqual (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);

    return difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}
