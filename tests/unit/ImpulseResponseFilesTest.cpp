/*
 * Checks the impulse responses stored in the processor's style table against a JSON table of
 * device voicings. The suite loads the voicings once and pairs each one with the style entries of
 * the same name. For each pair that matches, it decodes the entry's stereo 16-bit samples. The
 * tests then check the exact file header and an early full-scale peak, and that only booth
 * voicings differ between ears. They also check third-octave levels against each target curve,
 * pairwise spectral differences, the absence of DC, and a decay within the length budget.
 */
#include "CorvaneAudioProcessor.h"
#include "CorvaneProcessorInspector.h"
#include "LevelMatching.h"
#include "StyleMakeupGains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// The committed responses against the generator's table of device voicings:
// their exact file form, their target curves, how they differ from each other
// and how they end.
namespace
{
    // 44 header bytes plus 22050 frames of 4 bytes (two 16-bit samples) gives 88244.
    constexpr int fileBytes = 88244;
    constexpr int frames = 22050;
    constexpr double rate = 44100.0;
    // 2^15 = 32768 points hold the whole 22050-frame response with zero padding, giving bins about
    // 1.35 Hz apart at 44100 Hz.
    constexpr int fftOrder = 15;
    constexpr int fftSize = 1 << fftOrder;

    struct Voicing
    {
        juce::String name;
        float makeupDb;
        std::vector<std::pair<double, double>> curve;
        int lowOrder, highOrder;
        bool booth;
    };

    // Reads the table from the source tree. Each row gives a name, a makeup gain in dB, low and
    // high slope orders, and curve points as (Hz, dB) pairs; booth is true whenever the key is
    // present, whatever its value.
    std::vector<Voicing> loadVoicings()
    {
        const juce::File file (juce::String (CORVANE_SOURCE_DIR) + "/tools/device_voicings.json");
        const auto rows = juce::JSON::parse (file.loadFileAsString());
        std::vector<Voicing> voicings;

        for (const auto& row : *rows.getArray())
        {
            Voicing v { row["name"].toString(), (float) (double) row["makeup_db"], {},
                        (int) row["low_order"], (int) row["high_order"], row.hasProperty ("booth") };

            for (const auto& point : *row["curve"].getArray())
                v.curve.emplace_back ((double) point[0], (double) point[1]);

            voicings.push_back (std::move (v));
        }

        return voicings;
    }

    // Straight lines on a log-frequency axis, the given slopes beyond the ends.
    double curveDb (const Voicing& v, double f)
    {
        // The floor of 1e-3 Hz keeps log2 finite for bin 0.
        const auto x = std::log2 (std::max (f, 1.0e-3));
        const auto& first = v.curve.front();
        const auto& last = v.curve.back();

        // Below the first point the level falls by 6.0206 dB per octave per order; with lowOrder
        // 2, one octave below gives the first level minus 12.04 dB.
        if (f < first.first)
            return first.second - 6.0206 * v.lowOrder * (std::log2 (first.first) - x);

        if (f > last.first)
            return last.second - 6.0206 * v.highOrder * (x - std::log2 (last.first));

        // Inside the curve, levels are interpolated linearly in log2 frequency between the two
        // points that bracket f.
        for (size_t i = 1; i < v.curve.size(); ++i)
        {
            const auto& [f1, l1] = v.curve[i];

            if (f <= f1)
            {
                const auto& [f0, l0] = v.curve[i - 1];
                return l0 + (l1 - l0) * (x - std::log2 (f0)) / (std::log2 (f1) - std::log2 (f0));
            }
        }

        // Reached when the curve has a single point and f equals its frequency.
        return last.second;
    }

    std::vector<double> bandCentres()
    {
        std::vector<double> centres;

        // 1000 * 2^(n/3) for n from -7 to 9 gives 17 bands, the lowest near 198.4 Hz and the
        // highest exactly 8000 Hz.
        for (int n = -7; n <= 9; ++n)   // 198 Hz to 8 kHz
            centres.push_back (1000.0 * std::pow (2.0, n / 3.0));

        return centres;
    }

    // Third-octave levels (dB) of a power spectrum given per transform bin.
    std::vector<double> bandLevels (const std::vector<double>& power)
    {
        std::vector<double> levels;

        for (auto centre : bandCentres())
        {
            // Edges sit a sixth of an octave either side; the lowest band is about 46 Hz wide, so
            // it holds about 34 bins and count is never zero.
            const auto lo = centre * std::pow (2.0, -1.0 / 6.0);
            const auto hi = centre * std::pow (2.0, 1.0 / 6.0);
            double sum = 0.0;
            int count = 0;

            for (size_t k = 0; k < power.size(); ++k)
            {
                const auto f = (double) k * rate / fftSize;

                if (f >= lo && f < hi)
                {
                    sum += power[k];
                    ++count;
                }
            }

            // Mean power per bin in the band, in dB, so bands with more bins are not louder for
            // that reason alone.
            levels.push_back (10.0 * std::log10 (sum / count));
        }

        return levels;
    }

    struct Response
    {
        const Voicing* voicing;
        const char* bytes;
        size_t size;
        std::vector<int> left, right;

        // Needs channel to hold all frames samples, which setup decodes only for entries of
        // exactly fileBytes; samples are scaled by 1/32768, and the buffer is twice fftSize as the
        // JUCE transform needs, leaving fftSize / 2 + 1 magnitudes from 0 Hz to Nyquist.
        std::vector<double> magnitude (const std::vector<int>& channel) const
        {
            juce::dsp::FFT fft (fftOrder);
            std::vector<float> data (2 * fftSize, 0.0f);

            for (int i = 0; i < frames; ++i)
                data[(size_t) i] = (float) channel[(size_t) i] / 32768.0f;

            fft.performFrequencyOnlyForwardTransform (data.data(), true);
            return { data.begin(), data.begin() + fftSize / 2 + 1 };
        }

        // Power averaged over both ears, third-octave smoothed.
        std::vector<double> levels() const
        {
            const auto l = magnitude (left);
            const auto r = magnitude (right);
            std::vector<double> power (l.size());

            for (size_t k = 0; k < power.size(); ++k)
                power[k] = 0.5 * (l[k] * l[k] + r[k] * r[k]);

            return bandLevels (power);
        }

        // The target curve in dB is turned into power per bin and passed through the same band
        // averaging, so measured and target levels line up band for band.
        std::vector<double> targetLevels() const
        {
            std::vector<double> power (fftSize / 2 + 1);

            for (size_t k = 0; k < power.size(); ++k)
                power[k] = std::pow (10.0, curveDb (*voicing, (double) k * rate / fftSize) / 10.0);

            return bandLevels (power);
        }

        // Frames up to the last sample at or above -80 dBFS: what the
        // convolver's trim keeps.
        int effectiveLength() const
        {
            // Scans back from the end for the last frame where either ear has magnitude 4 or more;
            // a response that never reaches 4 gives 0.
            for (int i = frames - 1; i >= 0; --i)
                if (std::abs (left[(size_t) i]) >= 4 || std::abs (right[(size_t) i]) >= 4)
                    return i + 1;

            return 0;
        }
    };

    class ImpulseResponseFiles : public ::testing::Test
    {
    protected:
        // Runs once for the suite; the vectors are held through static pointers and freed in
        // TearDownTestSuite, and each Response points into voicings, which is not changed after
        // this loop.
        static void SetUpTestSuite()
        {
            voicings = new std::vector<Voicing> (loadVoicings());
            responses = new std::vector<Response>();

            CorvaneAudioProcessor processor;
            CorvaneProcessorInspector inspector (processor);

            // Each voicing is checked against all 20 style entries: a voicing with no matching
            // name adds nothing, and one matching several entries adds one Response per match.
            for (const auto& v : *voicings)
                for (int index = 0; index < 20; ++index)
                {
                    const auto& entry = inspector.styleEntry (index);

                    if (entry.name != v.name)
                        continue;

                    Response r { &v, entry.data, entry.size, {}, {} };

                    for (int i = 0; i < frames && entry.size == fileBytes; ++i)
                    {
                        // Frames start after the 44-byte header, 4 bytes each: left then right,
                        // low byte first; the int16_t cast restores the sign, so bytes 0x00 0x80
                        // give -32768.
                        const auto* frame = reinterpret_cast<const unsigned char*> (entry.data) + 44 + 4 * i;
                        r.left.push_back ((int16_t) (frame[0] | (frame[1] << 8)));
                        r.right.push_back ((int16_t) (frame[2] | (frame[3] << 8)));
                    }

                    responses->push_back (std::move (r));
                }
        }

        static void TearDownTestSuite()
        {
            delete responses;
            delete voicings;
        }

        static std::vector<Voicing>* voicings;
        static std::vector<Response>* responses;
    };

    std::vector<Voicing>* ImpulseResponseFiles::voicings = nullptr;
    std::vector<Response>* ImpulseResponseFiles::responses = nullptr;
}

TEST_F (ImpulseResponseFiles, EveryResponseStyleHasAVoicingWithItsMakeupGain)
{
    // 16 voicings and 16 responses mean every voicing matched exactly one style entry.
    ASSERT_EQ (voicings->size(), 16u);
    ASSERT_EQ (responses->size(), 16u);

    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);

    for (int index = 0; index < 20; ++index)
        for (const auto& v : *voicings)
        {
            if (v.name == inspector.styleEntry (index).name)
            {
                // Exact float equality: the JSON makeup value, converted to float, must equal the
                // processor's table entry for that style index.
                EXPECT_EQ (v.makeupDb, styleMakeupGainDb[index]) << v.name;
            }
        }
}

TEST_F (ImpulseResponseFiles, HaveExactlyTheStereoSixteenBitForm)
{
    const unsigned char header[44] { 'R', 'I', 'F', 'F', 0xac, 0x58, 0x01, 0x00, 'W', 'A', 'V', 'E',
                                     'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0,
                                     0x44, 0xac, 0x00, 0x00, 0x10, 0xb1, 0x02, 0x00, 4, 0, 16, 0,
                                     'd', 'a', 't', 'a', 0x88, 0x58, 0x01, 0x00 };
    int identical = 0;

    for (const auto& r : *responses)
    {
        SCOPED_TRACE (r.voicing->name);
        ASSERT_EQ (r.size, (size_t) fileBytes);
        // The first 44 bytes must match this header byte for byte.
        EXPECT_EQ (std::memcmp (r.bytes, header, sizeof (header)), 0);

        bool fullScale = false;

        // The first 22 frames, about 0.5 ms, must include a full-scale sample in either ear.
        for (size_t i = 0; i < 22; ++i)
            for (auto s : { r.left[i], r.right[i] })
                fullScale = fullScale || s == 32767 || s == -32768;

        EXPECT_TRUE (fullScale);

        if (r.voicing->booth)
        {
            EXPECT_NE (r.left, r.right);
        }
        else
        {
            EXPECT_EQ (r.left, r.right);
        }

        identical += r.left == r.right ? 1 : 0;
    }

    // Fourteen responses with identical ears leaves two that differ, which must be the booth ones.
    EXPECT_EQ (identical, 14);
}

TEST_F (ImpulseResponseFiles, FollowTheirTargetCurvesWithinTwoDecibels)
{
    for (const auto& r : *responses)
    {
        SCOPED_TRACE (r.voicing->name);
        const auto measured = r.levels();
        const auto target = r.targetLevels();
        std::vector<double> difference;

        for (size_t i = 0; i < measured.size(); ++i)
            difference.push_back (measured[i] - target[i]);

        // Removing the mean difference ignores the overall level, so each band's shape may stray
        // at most 2 dB from the target.
        for (auto d : withoutMean (difference))
            EXPECT_LE (std::abs (d), 2.0);
    }
}

TEST_F (ImpulseResponseFiles, DifferFromEachOtherByMoreThanOneAndAHalfDecibels)
{
    std::vector<std::vector<double>> levels;

    for (const auto& r : *responses)
        levels.push_back (r.levels());

    for (size_t a = 0; a < levels.size(); ++a)
        for (size_t b = a + 1; b < levels.size(); ++b)
        {
            std::vector<double> difference;

            for (size_t i = 0; i < levels[a].size(); ++i)
                difference.push_back (levels[a][i] - levels[b][i]);

            double sum = 0.0;

            for (auto d : withoutMean (difference))
                sum += d * d;

            // The RMS of the mean-removed band differences must reach 1.5 dB for each of the 120
            // pairs among 16 responses.
            EXPECT_GE (std::sqrt (sum / (double) difference.size()), 1.5)
                << (*responses)[a].voicing->name << " and " << (*responses)[b].voicing->name;
        }
}

TEST_F (ImpulseResponseFiles, CarryNoDirectCurrent)
{
    for (const auto& r : *responses)
    {
        for (const auto* channel : { &r.left, &r.right })
        {
            SCOPED_TRACE (r.voicing->name);
            const auto magnitude = r.magnitude (*channel);
            const auto largest = *std::max_element (magnitude.begin(), magnitude.end());

            // Gain at 0 Hz against the largest gain, at least 60 dB down.
            EXPECT_LT (std::abs (magnitude[0]), largest * 1.0e-3);
        }
    }
}

TEST_F (ImpulseResponseFiles, DecaySmoothlyWithinTheirLengthBudget)
{
    for (const auto& r : *responses)
    {
        SCOPED_TRACE (r.voicing->name);
        const auto length = r.effectiveLength();
        // Booth responses may last 0.45 * 44100 = 19845 frames; all others must end within 4096
        // frames, about 93 ms.
        const auto budget = r.voicing->booth ? (int) (0.45 * rate) : 4096;

        EXPECT_GT (length, 64);
        EXPECT_LE (length, budget);

        // No cut-off: the last 5 ms before the end are already below -66 dBFS.
        double energy = 0.0;
        // 220 frames is about 5 ms at 44100 Hz.
        const int window = 220;

        for (int i = length - window; i < length; ++i)
            for (const auto* channel : { &r.left, &r.right })
                energy += std::pow ((double) (*channel)[(size_t) i] / 32768.0, 2.0);

        // Mean power per sample over both ears, 2 * 220 samples, in dB relative to full scale.
        EXPECT_LT (10.0 * std::log10 (energy / (2 * window)), -66.0);
    }
}
