// A style sounds the same at every sample rate: its response, band by band,
// and its loudness on real speech, against the same style at 48 kHz.

#include "StyleRendering.h"
#include "ThirdOctaveBands.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    using StyleRendering::Style;

    constexpr double referenceRate = 48000.0;

    std::vector<Style> responseStyles()
    {
        std::vector<Style> styles;

        for (const auto& style : StyleRendering::allStyles())
            if (style.isResponse)
                styles.push_back (style);

        return styles;
    }

    // The style's response to a unit impulse over one second, as its mean power
    // gain in each band, dB (the first channel: the booths' two differ only in
    // their panes).
    std::vector<double> responseBands (const Style& style, double rate)
    {
        juce::AudioBuffer<float> impulse (1, (int) rate);
        impulse.clear();
        impulse.setSample (0, 0, 1.0f);
        const auto response = StyleRendering::render (style, impulse, rate);
        return ThirdOctaveBands::levels (response.getReadPointer (0), response.getNumSamples(), rate);
    }

    struct StyleAtRate
    {
        std::vector<double> bands;   // dB per band
        double speechOffset = 0.0;   // LU against the same speech dry
    };

    StyleAtRate measure (const Style& style, double rate, const juce::AudioBuffer<float>& speech, double dry)
    {
        return { responseBands (style, rate),
                 StyleRendering::integratedLoudness (StyleRendering::render (style, speech, rate), rate) - dry };
    }

    // Measured once, for every rate to be compared with.
    const std::map<int, StyleAtRate>& atReferenceRate()
    {
        static const auto measured = []
        {
            std::map<int, StyleAtRate> result;
            const auto speech = StyleRendering::readSpeech (referenceRate);
            const auto dry = StyleRendering::integratedLoudness (speech, referenceRate);

            for (const auto& style : responseStyles())
                result[style.index] = measure (style, referenceRate, speech, dry);

            return result;
        }();

        return measured;
    }

    class StyleAtEveryRate : public testing::TestWithParam<double> {};
}

TEST_P (StyleAtEveryRate, KeepsItsResponseWithinOneDecibelAndItsSpeechLoudnessWithinHalfALoudnessUnit)
{
    const auto rate = GetParam();
    const auto speech = StyleRendering::readSpeech (rate);
    ASSERT_GT (speech.getNumSamples(), 0);
    const auto dry = StyleRendering::integratedLoudness (speech, rate);

    // Whole bands from the one at 100 Hz up to 0.8 of the Nyquist frequency, at most 16 kHz.
    const auto top = juce::jmin (0.8 * rate / 2.0, 16000.0);
    const auto centres = ThirdOctaveBands::centres();

    for (const auto& style : responseStyles())
    {
        SCOPED_TRACE (style.name);
        const auto& reference = atReferenceRate().at (style.index);
        const auto here = measure (style, rate, speech, dry);

        for (size_t band = 0; band < centres.size(); ++band)
        {
            if (centres[band] > 99.0 && ThirdOctaveBands::high (centres[band]) <= top)
            {
                EXPECT_NEAR (here.bands[band], reference.bands[band], 1.0) << juce::roundToInt (centres[band]) << " Hz band";
            }
        }

        EXPECT_NEAR (here.speechOffset, reference.speechOffset, 0.5);
        std::printf ("%-20s %6.0f Hz: speech %+6.2f LU (%+6.2f at 48 kHz)\n", style.name.toRawUTF8(), rate,
                     here.speechOffset, reference.speechOffset);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, StyleAtEveryRate, testing::Values (22050.0, 44100.0, 88200.0, 96000.0, 192000.0),
                          [] (const testing::TestParamInfo<double>& paramInfo)
                          {
                              return std::to_string ((int) paramInfo.param) + "Hz";
                          });
