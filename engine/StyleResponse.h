#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <optional>

// How an embedded response file becomes what the convolver is handed.
struct StyleResponse
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;

    // The file's channels at the current rate: read from the bytes and, when the
    // two rates differ by more than 1 Hz, resampled with a band-limited
    // resampler to ceil(frames x current / file rate) frames; otherwise at the
    // file's own rate. Nothing for bytes that do not decode into at least one
    // frame and one channel.
    static std::optional<StyleResponse> decode (const char* data, size_t size, double currentRate);

    // As decode, then trimmed and normalised as the convolver would do it, with
    // the energy measured at the file's own rate: a resampled response is scaled
    // by the ratio of the rates, so that it plays at the same level at every
    // rate. Only the style's makeup gain remains to be applied.
    static std::optional<StyleResponse> levelled (const char* data, size_t size, double currentRate);
};
