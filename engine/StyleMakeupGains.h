#pragma once

// Gain in dB applied to the processed signal of each style, by style index.
inline constexpr float styleMakeupGainDb[20] {
    8.38f, 2.46f, 8.46f, 3.75f, 3.12f,
    13.3f, 14.13f, 17.31f, 13.06f, 13.19f,
    11.05f, 19.53f, 21.97f, 21.14f, 2.2f,
    -0.68f, 18.77f, 34.71f, 30.47f, 27.83f
};
