#include "StyleRendering.h"

#include <gtest/gtest.h>

#include <cstdio>

// The loudness of every impulse-response style against the dry signal at
// default settings: the eight alsa-utils voice recordings, one after the
// other, through both channels.
namespace
{
    // The makeup gains were calibrated on this speech at 44.1 kHz, where the
    // response is used at its own rate; at 48 kHz the adapted response is the
    // same filter. 0.1 LU leaves room for rounding the gains to 0.01 dB and for
    // the meter's gating, which moves in steps of about 0.04 LU, and still
    // catches a makeup gain or a response level off by a tenth of a dB.
    constexpr double calibratedLU = 0.1;

    // A user switching styles need not ride the output gain.
    constexpr double matchedLU = 1.0;

    class StyleLoudness : public ::testing::TestWithParam<double> {};
}

TEST_P (StyleLoudness, EveryResponseStyleMatchesDrySpeech)
{
    const auto rate = GetParam();
    const auto speech = StyleRendering::readSpeech (rate);
    ASSERT_GT (speech.getNumSamples(), 0);

    const auto dry = StyleRendering::integratedLoudness (speech, rate);

    if (rate == StyleRendering::recordingRate)
    {
        EXPECT_NEAR (dry, -18.26, 0.005) << "the recordings as alsa-utils installs them";
    }

    int checked = 0;

    for (const auto& style : StyleRendering::allStyles())
    {
        if (! style.isResponse)
            continue;

        SCOPED_TRACE (style.name);
        const auto offset = StyleRendering::integratedLoudness (StyleRendering::render (style, speech, rate), rate) - dry;
        std::printf ("%-20s %5.1f kHz %+7.3f LU\n", style.name.toRawUTF8(), rate / 1000.0, offset);
        EXPECT_LE (std::abs (offset), matchedLU);
        EXPECT_LE (std::abs (offset), calibratedLU);

        ++checked;
    }

    EXPECT_EQ (checked, 16);
}

INSTANTIATE_TEST_SUITE_P (, StyleLoudness, ::testing::Values (44100.0, 48000.0),
                          [] (const auto& rate) { return std::to_string ((int) rate.param) + "Hz"; });
