#include "StyleResponse.h"
#include "ResponseLevel.h"
#include "ResponseResampler.h"

#include <juce_audio_formats/juce_audio_formats.h>


#include <cmath>
#include <cstring>

namespace
{
    std::optional<StyleResponse> readFile (const char* data, size_t size)
    {
        if (data == nullptr || size == 0)
            return {};

        // A fresh manager per load keeps this free of shared state; the reader
        // takes the stream, which reads the embedded bytes in place.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));

        if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
            return {};

        const auto length = (int) reader->lengthInSamples;

        juce::AudioBuffer<float> decoded ((int) reader->numChannels, length);
        decoded.clear();

        if (! reader->read (&decoded, 0, length, 0, true, true))
            return {};

        return StyleResponse { std::move (decoded), reader->sampleRate };
    }

    bool needsResampling (double fileRate, double currentRate)
    {
        return std::abs (fileRate - currentRate) > 1.0;
    }

    bool sameSamples (const float* a, const float* b, int numSamples)
    {
        return std::memcmp (a, b, sizeof (float) * (size_t) numSamples) == 0;
    }

    // Each channel of the response's audible part at the new rate. Most
    // responses carry the same signal in both channels, which is adapted once.
    juce::AudioBuffer<float> adapted (const juce::AudioBuffer<float>& audible, double fileRate, double currentRate)
    {
        std::vector<std::vector<float>> channels;
        const auto numSamples = audible.getNumSamples();

        for (int channel = 0; channel < audible.getNumChannels(); ++channel)
        {
            if (channel > 0 && sameSamples (audible.getReadPointer (channel), audible.getReadPointer (0), numSamples))
                channels.push_back (channels.front());
            else
                channels.push_back (ResponseResampler::adapt (audible.getReadPointer (channel), numSamples, fileRate, currentRate));
        }

        juce::AudioBuffer<float> result (audible.getNumChannels(), (int) channels.front().size());

        for (int channel = 0; channel < audible.getNumChannels(); ++channel)
            result.copyFrom (channel, 0, channels[(size_t) channel].data(), result.getNumSamples());

        return result;
    }
}

std::optional<StyleResponse> StyleResponse::read (const char* data, size_t size)
{
    return readFile (data, size);
}

std::optional<StyleResponse> StyleResponse::levelled (const char* data, size_t size, double currentRate)
{
    auto file = readFile (data, size);

    if (! file.has_value())
        return {};

    // Measured at the file's rate; the adapted response keeps the file's
    // filter gain, so the same factor levels it at every rate.
    auto audible = ResponseLevel::trimmed (file->buffer);
    const auto factor = ResponseLevel::normalisationFactor (audible);

    if (! needsResampling (file->sampleRate, currentRate))
    {
        audible.applyGain (factor);
        return StyleResponse { std::move (audible), file->sampleRate };
    }

    auto result = adapted (audible, file->sampleRate, currentRate);
    result.applyGain (factor);
    return StyleResponse { std::move (result), currentRate };
}
