#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <optional>

// How an embedded response file becomes what the convolver is handed.
struct StyleResponse
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;

    // The file's channels at its own rate, as decoded. Nothing for bytes that
    // do not decode into at least one frame and one channel.
    static std::optional<StyleResponse> read (const char* data, size_t size);

    // The file trimmed and normalised as the framework's convolver would do it,
    // with the energy measured at the file's own rate. Within 1 Hz of the
    // file's rate it stays at that rate; at any other it is rebuilt for the
    // current rate as the same filter (ResponseResampler), at the same level.
    // Only the style's makeup gain remains to be applied.
    static std::optional<StyleResponse> levelled (const char* data, size_t size, double currentRate);
};
