#pragma once

// Gain in dB applied to the processed signal of each style, by style index.
// The response styles' gains bring speech through each response to the dry
// loudness; tools/device_voicings.json carries the same figures next to the
// voicings they were calibrated for, and a unit test holds the two equal.
inline constexpr float styleMakeupGainDb[20] {
    8.38f, 2.46f, 14.9f, 3.75f, 3.12f,
    14.59f, 17.01f, 18.95f, 15.54f, 16.0f,
    13.23f, 19.02f, 22.75f, 21.17f, 16.38f,
    11.91f, 20.71f, 24.7f, 23.25f, 22.61f
};
