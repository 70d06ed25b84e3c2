#include "CorvaneAudioProcessor.h"
#include "ResponseLevel.h"
#include "StyleMakeupGains.h"

#include <CorvaneBinaryData.h>

#include <cmath>

void CorvaneAudioProcessor::buildStyleTable()
{
    using namespace CorvaneBinaryData;

    const auto response = [] (const char* data, int size, const char* name)
    {
        return StyleEntry { data, (size_t) size, name };
    };

    const auto equaliser = [] (const char* name)
    {
        return StyleEntry { nullptr, 0, name };
    };

    styleTable = { equaliser ("Classic 1"),
                   equaliser ("Classic 2"),
                   response (classic_3_wav, classic_3_wavSize, "Classic 3"),
                   equaliser ("Classic 4"),
                   equaliser ("Classic 5"),
                   response (ipad_pro_wav, ipad_pro_wavSize, "iPad Pro"),
                   response (iphone_12_pro_wav, iphone_12_pro_wavSize, "iPhone 12 Pro"),
                   response (iphone_12_wav, iphone_12_wavSize, "iPhone 12"),
                   response (iphone_13_mini_wav, iphone_13_mini_wavSize, "iPhone 13 Mini"),
                   response (iphone_13_pro_wav, iphone_13_pro_wavSize, "iPhone 13 Pro"),
                   response (iphone_13_wav, iphone_13_wavSize, "iPhone 13"),
                   response (iphone_se_2015_wav, iphone_se_2015_wavSize, "iPhone SE 2015"),
                   response (iphone_se_2021_wav, iphone_se_2021_wavSize, "iPhone SE 2021"),
                   response (oneplus_6_wav, oneplus_6_wavSize, "OnePlus 6"),
                   response (phone_booth_a_wav, phone_booth_a_wavSize, "Phone Booth A"),
                   response (phone_booth_b_wav, phone_booth_b_wavSize, "Phone Booth B"),
                   response (galaxy_s4_wav, galaxy_s4_wavSize, "Samsung Galaxy S4"),
                   response (galaxy_s9_wav, galaxy_s9_wavSize, "Samsung Galaxy S9"),
                   response (galaxy_s10_wav, galaxy_s10_wavSize, "Samsung Galaxy S10"),
                   response (galaxy_s10_plus_wav, galaxy_s10_plus_wavSize, "Samsung Galaxy S10+") };
}

std::optional<CorvaneAudioProcessor::DecodedResponse>
CorvaneAudioProcessor::decodeStyleImpulseResponse (const char* data, size_t size) const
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
    const auto numChannels = (int) reader->numChannels;

    juce::AudioBuffer<float> decoded (numChannels, length);
    decoded.clear();

    if (! reader->read (&decoded, 0, length, 0, true, true))
        return {};

    const auto fileRate = reader->sampleRate;
    const auto currentRate = (double) currentSampleRate;

    if (std::abs (fileRate - currentRate) <= 1.0)
        return DecodedResponse { std::move (decoded), fileRate };

    // Linear interpolation with positions in double precision, so that every
    // output at a whole input position is that input sample exactly.
    const auto ratio = currentRate / fileRate;
    const auto newLength = (int) std::ceil ((double) length * ratio);

    if (newLength <= 0)
        return {};

    juce::AudioBuffer<float> resampled (numChannels, newLength);
    resampled.clear();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* in = decoded.getReadPointer (channel);
        auto* out = resampled.getWritePointer (channel);

        for (int i = 0; i < newLength; ++i)
        {
            const auto pos = (double) i / ratio;
            const auto k = juce::jmin ((int) pos, length - 1);
            const auto k1 = juce::jmin (k + 1, length - 1);
            const auto diff = in[k1] - in[k];
            out[i] = (float) ((double) diff * (pos - k) + (double) in[k]);
        }
    }

    return DecodedResponse { std::move (resampled), currentRate };
}

bool CorvaneAudioProcessor::loadStyleImpulseResponse (const char* data, size_t size, float makeupGain)
{
    auto response = decodeStyleImpulseResponse (data, size);

    if (! response.has_value())
        return false;

    // Trimmed and normalised as the convolver would do it, then given the
    // makeup gain: while the convolver cross-fades from the previous response
    // to this one, both play at their own style's level.
    auto levelled = ResponseLevel::trimmed (response->buffer);
    const auto factor = ResponseLevel::normalisationFactor (levelled);

    for (int channel = 0; channel < levelled.getNumChannels(); ++channel)
    {
        juce::FloatVectorOperations::multiply (levelled.getWritePointer (channel), factor, levelled.getNumSamples());
        juce::FloatVectorOperations::multiply (levelled.getWritePointer (channel), makeupGain, levelled.getNumSamples());
    }

    convolverHandOver.handOver (convolution,
                                std::move (levelled),
                                response->sampleRate,
                                juce::dsp::Convolution::Stereo::yes,
                                juce::dsp::Convolution::Trim::no,
                                juce::dsp::Convolution::Normalise::no);
    return true;
}

void CorvaneAudioProcessor::selectStyle (int index)
{
    if (index < 0 || index >= numStyles)
        return;

    const auto& entry = styleTable[(size_t) index];

    if (loadStyleImpulseResponse (entry.data, entry.size, juce::Decibels::decibelsToGain (styleMakeupGainDb[index])))
        loadedStyleIndex.store (index);
}
