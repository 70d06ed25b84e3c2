#include "CorvaneAudioProcessor.h"
#include "CorvaneProcessorInspector.h"
#include "ResponseLevel.h"
#include "StateTestHelpers.h"
#include "StyleMakeupGains.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

namespace
{
    constexpr int fileFrames = 22050;

    // A 16-bit WAV at 44100 Hz whose samples differ from frame to frame and
    // between channels, so that misplaced interpolation shows.
    juce::MemoryBlock makeWav (int numChannels, int numFrames = fileFrames, double rate = 44100.0)
    {
        juce::AudioBuffer<float> content (numChannels, numFrames);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numFrames; ++i)
                content.setSample (c, i, (float) ((i * 37 + c * 11) % 201 - 100) / 128.0f);

        juce::MemoryBlock bytes;
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, (unsigned) numChannels, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (content, 0, numFrames);
        writer.reset();
        return bytes;
    }

    const char* bytesOf (const juce::MemoryBlock& block) { return static_cast<const char*> (block.getData()); }

    // Frames that the convolver keeps of a response: it trims what lies below
    // -80 dBFS at both ends.
    int trimmedLength (const juce::AudioBuffer<float>& response)
    {
        const auto threshold = juce::Decibels::decibelsToGain (-80.0f);
        int first = response.getNumSamples(), last = -1;

        for (int c = 0; c < response.getNumChannels(); ++c)
            for (int i = 0; i < response.getNumSamples(); ++i)
                if (std::abs (response.getSample (c, i)) >= threshold)
                {
                    first = juce::jmin (first, i);
                    last = juce::jmax (last, i);
                }

        return last - first + 1;
    }

    class StyleLoading : public ::testing::Test
    {
    protected:
        CorvaneAudioProcessor processor;
        CorvaneProcessorInspector inspector { processor };

        // The convolver builds new responses on its own thread and takes them
        // up while it processes (blocks no longer than it was prepared for).
        void processConvolver()
        {
            juce::AudioBuffer<float> block (2, 256);
            block.clear();
            juce::dsp::AudioBlock<float> audio (block);
            inspector.convolution().process (juce::dsp::ProcessContextReplacing<float> (audio));
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        bool convolverSettlesOn (int expectedSize)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

            while (std::chrono::steady_clock::now() < deadline)
            {
                processConvolver();

                if (inspector.convolution().getCurrentIRSize() == expectedSize)
                    return true;
            }

            return false;
        }

        // Gives a wrongly handed-over response time to reach the convolver.
        void keepProcessingFor (std::chrono::milliseconds duration)
        {
            const auto deadline = std::chrono::steady_clock::now() + duration;

            while (std::chrono::steady_clock::now() < deadline)
                processConvolver();
        }

        // Loads style 5 and waits until the convolver uses it.
        int loadReferenceStyle()
        {
            processor.prepareToPlay (44100.0, 512);
            const auto& entry = inspector.styleEntry (5);
            const auto expected = trimmedLength (inspector.decodeStyleImpulseResponse (entry.data, entry.size)->buffer);
            inspector.selectStyle (5);
            EXPECT_EQ (inspector.loadedStyleIndex(), 5);
            EXPECT_TRUE (convolverSettlesOn (expected));
            return expected;
        }
    };
}

TEST_F (StyleLoading, TableHoldsTheTwentyStylesInOrder)
{
    const char* names[] { "Classic 1", "Classic 2", "Classic 3", "Classic 4", "Classic 5",
                          "iPad Pro", "iPhone 12 Pro", "iPhone 12", "iPhone 13 Mini", "iPhone 13 Pro",
                          "iPhone 13", "iPhone SE 2015", "iPhone SE 2021", "OnePlus 6", "Phone Booth A",
                          "Phone Booth B", "Samsung Galaxy S4", "Samsung Galaxy S9", "Samsung Galaxy S10",
                          "Samsung Galaxy S10+" };
    const float gains[] { 8.38f, 2.46f, 14.9f, 3.75f, 3.12f, 14.59f, 17.01f, 18.95f, 15.54f, 16.0f,
                          13.23f, 19.02f, 22.75f, 21.17f, 16.38f, 11.91f, 20.71f, 24.7f, 23.25f, 22.61f };

    std::set<const char*> responses;

    for (int i = 0; i < 20; ++i)
    {
        const auto& entry = inspector.styleEntry (i);
        EXPECT_EQ (entry.name, juce::String (names[i])) << i;
        EXPECT_EQ (styleMakeupGainDb[i], gains[i]) << i;

        if (i == 0 || i == 1 || i == 3 || i == 4)
        {
            EXPECT_EQ (entry.data, nullptr) << i;
            EXPECT_EQ (entry.size, 0u) << i;
        }
        else
        {
            EXPECT_NE (entry.data, nullptr) << i;
            EXPECT_EQ (entry.size, 88244u) << i;
            responses.insert (entry.data);
        }
    }

    EXPECT_EQ (responses.size(), 16u);
}

TEST_F (StyleLoading, EqualiserRowsAndIndicesOutsideTheTableChangeNothing)
{
    const auto loadedSize = loadReferenceStyle();

    for (auto index : { 0, 1, 3, 4 })
    {
        const auto& entry = inspector.styleEntry (index);
        EXPECT_FALSE (inspector.loadStyleImpulseResponse (entry.data, entry.size)) << index;
        inspector.selectStyle (index);
        EXPECT_EQ (inspector.loadedStyleIndex(), 5) << index;
    }

    for (auto index : { -1, 20, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        inspector.selectStyle (index);
        EXPECT_EQ (inspector.loadedStyleIndex(), 5) << index;
    }

    keepProcessingFor (std::chrono::milliseconds (200));
    EXPECT_EQ (inspector.convolution().getCurrentIRSize(), loadedSize);
}

TEST_F (StyleLoading, EveryResponseStyleLoadsAndIsRemembered)
{
    for (int index = 0; index < 20; ++index)
    {
        if (index == 0 || index == 1 || index == 3 || index == 4)
            continue;

        inspector.selectStyle (index);
        EXPECT_EQ (inspector.loadedStyleIndex(), index);

        const auto& entry = inspector.styleEntry (index);
        const auto response = inspector.decodeStyleImpulseResponse (entry.data, entry.size);
        ASSERT_TRUE (response.has_value());
        EXPECT_EQ (response->buffer.getNumChannels(), 2);
        EXPECT_EQ (response->buffer.getNumSamples(), fileFrames);
        EXPECT_EQ (response->sampleRate, 44100.0);
    }
}

TEST_F (StyleLoading, BytesThatDoNotDecodeLeaveTheConvolverAsItWas)
{
    const auto loadedSize = loadReferenceStyle();
    const auto wav = makeWav (2);

    juce::MemoryBlock damagedTag (wav);
    damagedTag[0] = 'X';

    juce::MemoryBlock damagedFormat (wav);
    damagedFormat[8] = 'X';

    juce::MemoryBlock headerOnly (wav.getData(), 20);

    juce::MemoryBlock noFrames = makeWav (2, 0);

    juce::MemoryBlock garbage (4096);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) ((i * 131) & 0xff);

    const char zero = 0;

    struct Case { const char* what; const char* data; size_t size; };
    const Case cases[] { { "null", nullptr, 0 },
                         { "null with a size", nullptr, 100 },
                         { "empty", &zero, 0 },
                         { "damaged RIFF tag", bytesOf (damagedTag), damagedTag.getSize() },
                         { "damaged WAVE tag", bytesOf (damagedFormat), damagedFormat.getSize() },
                         { "header only", bytesOf (headerOnly), headerOnly.getSize() },
                         { "no frames", bytesOf (noFrames), noFrames.getSize() },
                         { "garbage", bytesOf (garbage), garbage.getSize() } };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (inspector.loadStyleImpulseResponse (c.data, c.size)) << c.what;
        EXPECT_FALSE (inspector.decodeStyleImpulseResponse (c.data, c.size).has_value()) << c.what;
    }

    keepProcessingFor (std::chrono::milliseconds (200));
    EXPECT_EQ (inspector.convolution().getCurrentIRSize(), loadedSize);
    EXPECT_EQ (inspector.loadedStyleIndex(), 5);
}

TEST_F (StyleLoading, OneChannelFileIsHandedOverWithOneChannel)
{
    const auto wav = makeWav (1);
    const auto response = inspector.decodeStyleImpulseResponse (bytesOf (wav), wav.getSize());

    ASSERT_TRUE (response.has_value());
    EXPECT_EQ (response->buffer.getNumChannels(), 1);
    EXPECT_EQ (response->buffer.getNumSamples(), fileFrames);
    EXPECT_TRUE (inspector.loadStyleImpulseResponse (bytesOf (wav), wav.getSize()));
}

TEST_F (StyleLoading, RestoredStyleIsLoadedAtTheNextBlock)
{
    using namespace StateTestHelpers;

    constexpr int iPadPro = 5;
    const auto& entry = inspector.styleEntry (iPadPro);
    const auto expected = trimmedLength (inspector.decodeStyleImpulseResponse (entry.data, entry.size)->buffer);

    // The convolver's size tells the rows apart only if no other row trims to it.
    for (int index = 0; index < 20; ++index)
    {
        const auto& other = inspector.styleEntry (index);

        if (index != iPadPro && other.data != nullptr)
        {
            ASSERT_NE (trimmedLength (inspector.decodeStyleImpulseResponse (other.data, other.size)->buffer), expected) << index;
        }
    }

    restore (processor, makeState (document (child ("style", "5.0"))));
    EXPECT_TRUE (inspector.styleChangePending());
    EXPECT_EQ (inspector.pendingStyle(), iPadPro);

    processor.setRateAndBufferSizeDetails (44100.0, 512);
    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (inspector.loadedStyleIndex(), -1);

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    EXPECT_EQ (inspector.loadedStyleIndex(), iPadPro);
    EXPECT_EQ (processor.getStyleName (inspector.loadedStyleIndex()), "iPad Pro");
    EXPECT_FALSE (inspector.styleChangePending());
    EXPECT_TRUE (convolverSettlesOn (expected));
}

//==============================================================================
namespace
{
    struct RateCase
    {
        double currentRate;
        int frames;
        double handedRate;
    };

    // A response that starts at full scale on its first frame, as the embedded
    // ones do, with no gain at 0 Hz: a first-order high-pass around 200 Hz,
    // d[n] - (1 - p) p^n, which a resampler that cuts off what it rings before
    // the first frame fills in at the bottom.
    constexpr double pole = 0.97;
    constexpr int responseFrames = 4000;

    juce::MemoryBlock makeHighPassWav()
    {
        juce::AudioBuffer<float> content (2, fileFrames);
        content.clear();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < responseFrames; ++i)
                content.setSample (c, i, (float) ((i == 0 ? 1.0 : 0.0) - (1.0 - pole) * std::pow (pole, i)) * (c == 0 ? 0.9f : 0.6f));

        juce::MemoryBlock bytes;
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (content, 0, fileFrames);
        writer.reset();
        return bytes;
    }

    // The magnitude in dB of a channel as a filter at its rate.
    double gainDb (const juce::AudioBuffer<float>& response, int channel, double frequency, double rate)
    {
        double re = 0.0, im = 0.0;

        for (int i = 0; i < response.getNumSamples(); ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
            re += response.getSample (channel, i) * std::cos (phase);
            im -= response.getSample (channel, i) * std::sin (phase);
        }

        return 10.0 * std::log10 (re * re + im * im);
    }

    class StyleResampling : public ::testing::TestWithParam<RateCase> {};
}

// The frame count follows the current rate by ceil(frames x ratio); within
// 1 Hz of the file's rate the file is handed over as it is. At any other rate
// the response is the same filter, band by band up to 0.8 of the lower Nyquist
// frequency, its deep cut at the bottom included.
TEST_P (StyleResampling, FollowsTheCurrentRateAsTheSameFilter)
{
    const auto param = GetParam();
    const auto wav = makeHighPassWav();

    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);
    const auto original = inspector.decodeStyleImpulseResponse (bytesOf (wav), wav.getSize());
    ASSERT_TRUE (original.has_value());

    processor.prepareToPlay (param.currentRate, 512);
    ASSERT_EQ ((double) inspector.currentSampleRate(), param.currentRate);

    const auto response = inspector.decodeStyleImpulseResponse (bytesOf (wav), wav.getSize());
    ASSERT_TRUE (response.has_value());
    const auto& out = response->buffer;

    EXPECT_EQ (response->sampleRate, param.handedRate);
    ASSERT_EQ (out.getNumChannels(), 2);
    ASSERT_EQ (out.getNumSamples(), param.frames);

    if (param.handedRate == 44100.0)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < fileFrames; ++i)
                ASSERT_EQ (out.getSample (c, i), original->buffer.getSample (c, i)) << "channel " << c << " frame " << i;

        return;
    }

    // What the convolver keeps of the file at its own rate: the frames from
    // the first to the last at or above -80 dBFS.
    const auto kept = ResponseLevel::trimmed (original->buffer);
    const auto top = 0.8 * 0.5 * juce::jmin (44100.0, param.handedRate);

    // Rebuilt as a minimum-phase response, it keeps the magnitude within a
    // few tenths of a dB where this one, cut short at its end, is not quite
    // minimum phase; cutting off what a band-limited interpolation rings
    // before the first frame would move the bottom by several dB.
    for (int c = 0; c < 2; ++c)
        for (auto frequency : { 20.0, 50.0, 100.0, 300.0, 1000.0, 3000.0, top })
            EXPECT_NEAR (gainDb (out, c, frequency, param.handedRate), gainDb (kept, c, frequency, 44100.0), 0.5)
                << "channel " << c << ", " << frequency << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Rates, StyleResampling,
                          ::testing::Values (RateCase { 44100.0, 22050, 44100.0 },
                                             RateCase { 44101.0, 22050, 44100.0 },
                                             RateCase { 44099.5, 22050, 44100.0 },
                                             RateCase { 44102.0, 22051, 44102.0 },
                                             RateCase { 48000.0, 24001, 48000.0 },
                                             RateCase { 96000.0, 48001, 96000.0 },
                                             RateCase { 192000.0, 96001, 192000.0 },
                                             RateCase { 88200.0, 44100, 88200.0 },
                                             RateCase { 32000.0, 16000, 32000.0 },
                                             RateCase { 22050.0, 11025, 22050.0 },
                                             RateCase { 11025.0, 5513, 11025.0 },
                                             RateCase { 8000.0, 4000, 8000.0 }));
