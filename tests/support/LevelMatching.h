#pragma once

#include <vector>

// Levels in dB less their mean: two curves compared by shape, whatever their
// overall level.
inline std::vector<double> withoutMean (std::vector<double> levels)
{
    double mean = 0.0;

    for (auto level : levels)
        mean += level / (double) levels.size();

    for (auto& level : levels)
        level -= mean;

    return levels;
}
