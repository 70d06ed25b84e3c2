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

    // The content as a WAV file in memory.
    juce::MemoryBlock toWav (const juce::AudioBuffer<float>& content, double rate, int bitsPerSample)
    {
        juce::MemoryBlock bytes;
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, (unsigned) content.getNumChannels(),
                                   bitsPerSample, {}, 0));
        writer->writeFromAudioSampleBuffer (content, 0, content.getNumSamples());
        writer.reset();
        return bytes;
    }

    // A 16-bit WAV at 44100 Hz whose samples differ from frame to frame and
    // between channels, so that misplaced interpolation shows.
    juce::MemoryBlock makeWav (int numChannels, int numFrames = fileFrames, double rate = 44100.0)
    {
        juce::AudioBuffer<float> content (numChannels, numFrames);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numFrames; ++i)
                content.setSample (c, i, (float) ((i * 37 + c * 11) % 201 - 100) / 128.0f);

        return toWav (content, rate, 16);
    }

    const char* bytesOf (const juce::MemoryBlock& block) { return static_cast<const char*> (block.getData()); }

    class StyleLoading : public ::testing::Test
    {
    protected:
        CorvaneAudioProcessor processor;
        CorvaneProcessorInspector inspector { processor };

        // The worker builds responses on its own thread; the stage takes them
        // up as blocks run (here of the default style, an equaliser one).
        void processBlock()
        {
            juce::AudioBuffer<float> block (2, 256);
            block.clear();
            juce::MidiBuffer midi;
            processor.processBlock (block, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        bool convolverSettlesOn (int expectedSize)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

            while (std::chrono::steady_clock::now() < deadline)
            {
                processBlock();

                if (inspector.responseSize() == expectedSize && ! inspector.responseHandOverInFlight())
                    return true;
            }

            return false;
        }

        // Runs until nothing is on its way any more (a failed request included).
        bool handOverSettles()
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

            while (std::chrono::steady_clock::now() < deadline)
            {
                processBlock();

                if (! inspector.responseHandOverInFlight())
                    return true;
            }

            return false;
        }

        void prepare (double rate = 44100.0)
        {
            processor.setRateAndBufferSizeDetails (rate, 512);
            processor.prepareToPlay (rate, 512);
        }

        // Frames of a style's response at the prepared rate, as handed over.
        int handedLength (int index)
        {
            const auto& entry = inspector.styleEntry (index);
            return inspector.levelledResponse (entry.data, entry.size)->buffer.getNumSamples();
        }

        // Loads style 5 and waits until the convolver uses it.
        int loadReferenceStyle()
        {
            prepare();
            const auto expected = handedLength (5);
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

    for (int i = 0; i < 50; ++i)
        processBlock();

    EXPECT_FALSE (inspector.responseHandOverInFlight());
    EXPECT_EQ (inspector.responseSize(), loadedSize);
}

TEST_F (StyleLoading, EveryResponseStyleLoadsAndIsRemembered)
{
    prepare();

    for (int index = 0; index < 20; ++index)
    {
        if (index == 0 || index == 1 || index == 3 || index == 4)
            continue;

        inspector.selectStyle (index);
        EXPECT_EQ (inspector.loadedStyleIndex(), index);
        ASSERT_TRUE (convolverSettlesOn (handedLength (index))) << index;

        // The file as the worker reads it, before it is levelled.
        const auto& entry = inspector.styleEntry (index);
        const auto file = StyleResponse::read (entry.data, entry.size);
        ASSERT_TRUE (file.has_value());
        EXPECT_EQ (file->buffer.getNumChannels(), 2);
        EXPECT_EQ (file->buffer.getNumSamples(), fileFrames);
        EXPECT_EQ (file->sampleRate, 44100.0);

        const auto* playing = inspector.playingConvolver();
        ASSERT_NE (playing, nullptr);
        EXPECT_EQ (playing->getHandedChannels(), 2) << index;
        EXPECT_EQ (playing->getHandedRate(), 44100.0) << index;
    }
}

// Bytes the worker cannot decode come back as a failed request: the convolver
// keeps the response it plays, and the style that response belongs to stays
// the loaded one. No bytes at all are refused at once.
TEST_F (StyleLoading, BytesThatDoNotDecodeLeaveTheConvolverAndTheLoadedStyleAsTheyWere)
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

    struct Case { const char* what; const char* data; size_t size; bool handedToTheWorker; };
    const Case cases[] { { "null", nullptr, 0, false },
                         { "null with a size", nullptr, 100, false },
                         { "empty", &zero, 0, false },
                         { "damaged RIFF tag", bytesOf (damagedTag), damagedTag.getSize(), true },
                         { "damaged WAVE tag", bytesOf (damagedFormat), damagedFormat.getSize(), true },
                         { "header only", bytesOf (headerOnly), headerOnly.getSize(), true },
                         { "no frames", bytesOf (noFrames), noFrames.getSize(), true },
                         { "garbage", bytesOf (garbage), garbage.getSize(), true } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (inspector.loadStyleImpulseResponse (c.data, c.size), c.handedToTheWorker) << c.what;
        EXPECT_FALSE (inspector.levelledResponse (c.data, c.size).has_value()) << c.what;
        EXPECT_TRUE (handOverSettles()) << c.what;
        EXPECT_EQ (inspector.responseSize(), loadedSize) << c.what;
    }

    // A row of the table whose bytes do not decode, asked for as a user would.
    constexpr int iPhone12 = 7;
    inspector.setStyleBytes (iPhone12, bytesOf (garbage), garbage.getSize());
    processor.getValueTreeState().getParameter ("style")->setValueNotifyingHost (
        processor.getValueTreeState().getParameter ("style")->convertTo0to1 ((float) iPhone12));
    processBlock();
    EXPECT_TRUE (handOverSettles());
    EXPECT_EQ (inspector.responseSize(), loadedSize);
    EXPECT_EQ (inspector.loadedStyleIndex(), 5);
}

TEST_F (StyleLoading, OneChannelFileIsHandedOverWithOneChannel)
{
    prepare();
    const auto wav = makeWav (1);
    const auto response = inspector.levelledResponse (bytesOf (wav), wav.getSize());

    ASSERT_TRUE (response.has_value());
    EXPECT_EQ (response->buffer.getNumChannels(), 1);
    EXPECT_TRUE (inspector.loadStyleImpulseResponse (bytesOf (wav), wav.getSize()));
    ASSERT_TRUE (convolverSettlesOn (response->buffer.getNumSamples()));
    EXPECT_EQ (inspector.playingConvolver()->getHandedChannels(), 1);
}

TEST_F (StyleLoading, RestoredStyleIsLoadedAtTheNextBlock)
{
    using namespace StateTestHelpers;

    constexpr int iPadPro = 5;

    restore (processor, makeState (document (child ("style", "5.0"))));
    EXPECT_TRUE (inspector.styleChangePending());
    EXPECT_EQ (inspector.pendingStyle(), iPadPro);

    prepare();
    EXPECT_EQ (inspector.loadedStyleIndex(), -1);
    const auto expected = handedLength (iPadPro);

    // The convolver's size tells the rows apart only if no other row has it.
    for (int index = 0; index < 20; ++index)
    {
        if (index != iPadPro && inspector.styleEntry (index).data != nullptr)
        {
            ASSERT_NE (handedLength (index), expected) << index;
        }
    }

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
        int handedFrames;  // what the convolver is handed
        double handedRate;
    };

    // Every frame audible (at or above -80 dBFS in some channel), so that the
    // whole file is the response the convolver keeps.
    juce::MemoryBlock makeAudibleWav()
    {
        juce::AudioBuffer<float> content (2, fileFrames);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < fileFrames; ++i)
                content.setSample (c, i, (float) std::cos (0.05 * i + c) * (0.5f + 0.4f * (float) ((i + c) % 3)));

        return toWav (content, 44100.0, 16);
    }

    class StyleHandedFrames : public ::testing::TestWithParam<RateCase> {};
}

// What the worker hands the convolver follows the current rate: within 1 Hz of
// the file's rate, the file's frames at the file's rate; at any other rate,
// ceil(frames x ratio) frames followed by the minimum-phase tail's faded
// extension of min(a quarter of those, ceil(128 x ratio)) frames, at the
// current rate.
TEST_P (StyleHandedFrames, FollowTheCurrentRate)
{
    const auto param = GetParam();
    const auto wav = makeAudibleWav();

    CorvaneAudioProcessor processor;
    CorvaneProcessorInspector inspector (processor);
    processor.setRateAndBufferSizeDetails (param.currentRate, 512);
    processor.prepareToPlay (param.currentRate, 512);

    ASSERT_TRUE (inspector.loadStyleImpulseResponse (bytesOf (wav), wav.getSize()));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (inspector.responseHandOverInFlight() && std::chrono::steady_clock::now() < deadline)
    {
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    const auto* handed = inspector.playingConvolver();
    ASSERT_NE (handed, nullptr);
    EXPECT_EQ (handed->getHandedFrames(), param.handedFrames);
    EXPECT_EQ (handed->getHandedRate(), param.handedRate);
    EXPECT_EQ (handed->getHandedChannels(), 2);
}

INSTANTIATE_TEST_SUITE_P (Rates, StyleHandedFrames,
                          ::testing::Values (RateCase { 44100.0, 22050, 44100.0 },
                                             RateCase { 44101.0, 22050, 44100.0 },
                                             RateCase { 44099.5, 22050, 44100.0 },
                                             RateCase { 44102.0, 22051 + 129, 44102.0 },
                                             RateCase { 48000.0, 24001 + 140, 48000.0 },
                                             RateCase { 96000.0, 48001 + 279, 96000.0 },
                                             RateCase { 192000.0, 96001 + 558, 192000.0 },
                                             RateCase { 88200.0, 44100 + 256, 88200.0 },
                                             RateCase { 32000.0, 16000 + 93, 32000.0 },
                                             RateCase { 22050.0, 11025 + 64, 22050.0 },
                                             RateCase { 11025.0, 5513 + 32, 11025.0 },
                                             RateCase { 8000.0, 4000 + 24, 8000.0 }));

//==============================================================================
namespace
{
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

        return toWav (content, 44100.0, 24);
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

    class StyleResampling : public ::testing::TestWithParam<double> {};
}

// At any rate the levelled response is the same filter as the file at its own
// rate, band by band up to 0.8 of the lower Nyquist frequency, its deep cut at
// the bottom included, and at the same level.
TEST_P (StyleResampling, KeepsTheFileAsTheSameFilter)
{
    const auto rate = GetParam();
    const auto wav = makeHighPassWav();

    const auto original = StyleResponse::levelled (bytesOf (wav), wav.getSize(), 44100.0);
    const auto response = StyleResponse::levelled (bytesOf (wav), wav.getSize(), rate);
    ASSERT_TRUE (original.has_value());
    ASSERT_TRUE (response.has_value());
    ASSERT_EQ (response->buffer.getNumChannels(), 2);

    const auto top = 0.8 * 0.5 * juce::jmin (44100.0, response->sampleRate);

    // Rebuilt as a minimum-phase response, it keeps the magnitude within a
    // few tenths of a dB where this one, cut short at its end, is not quite
    // minimum phase; cutting off what a band-limited interpolation rings
    // before the first frame would move the bottom by several dB.
    for (int c = 0; c < 2; ++c)
        for (auto frequency : { 20.0, 50.0, 100.0, 300.0, 1000.0, 3000.0, top })
            EXPECT_NEAR (gainDb (response->buffer, c, frequency, response->sampleRate),
                         gainDb (original->buffer, c, frequency, 44100.0), 0.5)
                << "channel " << c << ", " << frequency << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Rates, StyleResampling,
                          ::testing::Values (44102.0, 48000.0, 96000.0, 192000.0, 88200.0, 32000.0, 22050.0, 11025.0, 8000.0));
