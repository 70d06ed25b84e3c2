/*
 * Tests a command-line renderer by giving it argument lists and checking its exit code, its
 * one-line error text and the WAV file it writes. Each test gets a fresh temporary folder. Inputs
 * are written into it, either as synthetic WAVs or as FLAC and Ogg Vorbis files that the framework
 * encodes and the test then cuts or patches byte by byte. Each run captures standard output and
 * error in string streams and reads the output back with the framework's readers. Helpers find
 * sample chunks, FLAC frames and Ogg pages, so a file can be cut at an exact point and the frame
 * count the error should report can be derived from the same bytes.
 */
#include "RenderCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
    class RenderCommandTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A random 64-bit hex suffix keeps repeated or parallel runs from sharing a folder;
            // TearDown removes it with everything in it.
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("corvane-render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
            // If the folder cannot be made, the test stops here rather than writing files
            // somewhere else.
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        // A WAV of a decaying sine, in 16-bit PCM.
        juce::File writeInput (const juce::String& name, int numChannels, int numSamples, double sampleRate = 44100.0)
        {
            auto target = file (name);
            // A JUCE FileOutputStream opened on an existing file writes at its end, so the old
            // file is removed first to avoid appending to it.
            target.deleteFile();
            juce::AudioBuffer<float> buffer (numChannels, numSamples);

            // Channel c is a sine advancing 0.05 * (c + 1) radians per sample, so the channels
            // differ. Its amplitude starts at 0.5 and decays by exp(-0.0001 n): at n = 10000 the
            // envelope is 0.5 * e^-1, about 0.18.
            for (int c = 0; c < numChannels; ++c)
                for (int n = 0; n < numSamples; ++n)
                    buffer.setSample (c, n, 0.5f * std::sin (0.05f * (float) n * (float) (c + 1)) * std::exp (-0.0001f * (float) n));

            // The writer owns the stream and is destroyed on return, which finishes the header
            // before the caller reads the file.
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
                new juce::FileOutputStream (target), sampleRate, (unsigned int) numChannels, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
            return target;
        }

        int run (const juce::StringArray& arguments)
        {
            // Both streams are emptied, so after a run err holds only that run's text; the tests
            // count its newlines.
            out.str ({});
            err.str ({});
            // A new command for each run, so no state carries from one run to the next.
            RenderCommand command (out, err);
            return command.run (arguments);
        }

        // What a read returns; the zero and empty defaults stand for a file no reader accepted.
        struct Audio
        {
            juce::AudioBuffer<float> buffer;
            double sampleRate = 0;
            unsigned int bitsPerSample = 0;
            bool floatingPoint = false;
        };

        static Audio read (const juce::File& source)
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));
            Audio audio;

            // Returning the empty Audio makes channel and length checks fail instead of
            // dereferencing a null reader.
            if (reader == nullptr)
                return audio;

            audio.buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            // Reads every frame into both the left and right channel slots from the start of the
            // buffer.
            reader->read (&audio.buffer, 0, (int) reader->lengthInSamples, 0, true, true);
            audio.sampleRate = reader->sampleRate;
            audio.bitsPerSample = reader->bitsPerSample;
            audio.floatingPoint = reader->usesFloatingPointData;
            return audio;
        }

        // The bytes of a 16-bit, 48 kHz file of the format holding the buffer,
        // as the framework writes it.
        juce::MemoryBlock encode (juce::AudioFormat&& format, const juce::AudioBuffer<float>& buffer)
        {
            // A scratch file, deleted before use so nothing is appended to old bytes, and deleted
            // after so the folder's file count does not change.
            const auto whole = file ("whole");
            whole.deleteFile();

            {
                // The surrounding braces end the writer before the file is loaded, so its header
                // and last frames are on disk.
                std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
                    new juce::FileOutputStream (whole), 48000.0, (unsigned int) buffer.getNumChannels(), 16, {}, 0));
                // EXPECT rather than ASSERT, because the function returns a value; a null writer
                // is recorded and the bytes of whatever file exists are returned.
                EXPECT_NE (writer, nullptr) << format.getFormatName();

                if (writer != nullptr)
                    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
            }

            juce::MemoryBlock bytes;
            whole.loadFileAsData (bytes);
            whole.deleteFile();
            return bytes;
        }

        // Mono noise: it leaves a compressed file many frames and pages to cut.
        static juce::AudioBuffer<float> noise (int numFrames)
        {
            juce::AudioBuffer<float> buffer (1, numFrames);
            // A fixed seed gives the same samples, and so the same compressed frame and page
            // layout, on every run; values lie in [-0.25, 0.25).
            juce::Random random (1);

            for (int n = 0; n < numFrames; ++n)
                buffer.setSample (0, n, 0.5f * random.nextFloat() - 0.25f);

            return buffer;
        }

        // A 16-bit stereo file of the format, cut right after the header that
        // still claims every frame, plus that many bytes of its samples.
        juce::File writeCutShort (const juce::String& name, juce::AudioFormat&& format, int numFrames, int bytesKept)
        {
            juce::AudioBuffer<float> buffer (2, numFrames);
            // The samples are silence; only the header and the byte count matter here.
            buffer.clear();
            const auto bytes = encode (std::move (format), buffer);
            // Stereo 16-bit is 4 bytes per frame: keeping 1001 bytes leaves 250 whole frames (1001
            // / 4 = 250.25) under a header that claims every frame.
            const auto size = samplesStart (bytes) + (size_t) bytesKept;
            // jmin keeps a bytesKept past the end of the file from reading beyond the encoded
            // bytes.
            return writeBytes (name, juce::MemoryBlock (bytes.getData(), juce::jmin (size, bytes.getSize())));
        }

        // Where each frame of a mono FLAC file starts. After the metadata blocks
        // every frame begins with the same four bytes (the sync code, then the
        // codes of the block size, rate, channels and depth), save perhaps the
        // shorter last one.
        static std::vector<size_t> flacFrameStarts (const juce::MemoryBlock& bytes)
        {
            // Skips the four-byte stream marker; the metadata blocks follow it.
            size_t offset = 4;

            for (auto lastBlock = false; ! lastBlock && offset + 4 <= bytes.getSize();)
            {
                // The top bit of a metadata block header marks the last block.
                lastBlock = (bytes[offset] & 0x80) != 0;
                // Each block is a 4-byte header and a body whose length is the 24-bit big-endian
                // value in header bytes 1 to 3.
                offset += 4 + (size_t) (juce::uint8) bytes[offset + 1] * 65536 + (size_t) (juce::uint8) bytes[offset + 2] * 256
                        + (size_t) (juce::uint8) bytes[offset + 3];
            }

            // No room for even one frame header after the metadata.
            if (offset + 4 > bytes.getSize())
            {
                ADD_FAILURE() << "no FLAC frame";
                return {};
            }

            // Uses the first frame's four bytes as the pattern and collects every later place they
            // appear.
            return startsOf (bytes, juce::MemoryBlock (bytes.begin() + offset, 4), offset);
        }

        // The frames in each block of a FLAC file but perhaps the last, from its
        // stream information.
        static int flacBlockSize (const juce::MemoryBlock& bytes)
        {
            // The 16-bit big-endian field at bytes 8 and 9, just after the stream marker and the
            // first block header, which is where the stream information starts.
            return (juce::uint8) bytes[8] * 256 + (juce::uint8) bytes[9];
        }

        // Where each page of an Ogg file starts: at its capture pattern.
        static std::vector<size_t> oggPageStarts (const juce::MemoryBlock& bytes)
        {
            // Every occurrence of the capture pattern counts as a page start.
            return startsOf (bytes, juce::MemoryBlock ("OggS", 4), 0);
        }

        // The frames decoded by the end of the Ogg page that starts at the offset.
        static juce::int64 oggGranulePosition (const juce::MemoryBlock& bytes, size_t pageStart)
        {
            // The granule position sits at offset 6 in a page header, after the capture pattern,
            // the version byte and the header-type byte, as a little-endian 64-bit value.
            return (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes.begin() + pageStart + 6);
        }

        static std::vector<size_t> startsOf (const juce::MemoryBlock& bytes, const juce::MemoryBlock& pattern, size_t from)
        {
            std::vector<size_t> starts;

            // Checks every offset from `from` on, overlaps included; if the bytes are shorter than
            // the pattern the result is empty.
            for (auto i = from; i + pattern.getSize() <= bytes.getSize(); ++i)
                if (std::memcmp (bytes.begin() + i, pattern.getData(), pattern.getSize()) == 0)
                    starts.push_back (i);

            return starts;
        }

        static juce::MemoryBlock bytesBefore (const juce::MemoryBlock& bytes, size_t end)
        {
            // The first `end` bytes; `end` must not exceed the size of the block.
            return { bytes.getData(), end };
        }

        // Where the samples start: after a WAV file's "data" header, or after an
        // AIFF file's "SSND" header with its offset and block size.
        static size_t samplesStart (const juce::MemoryBlock& bytes)
        {
            const auto* data = static_cast<const char*> (bytes.getData());

            for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
            {
                // Skips the four-byte id and the four-byte chunk size. The size field therefore
                // starts 4 bytes before the returned offset, which the huge-claim case uses.
                if (std::memcmp (data + i, "data", 4) == 0)
                    return i + 8;

                // Skips the id, the size, and the four-byte offset and block-size fields.
                if (std::memcmp (data + i, "SSND", 4) == 0)
                    return i + 16;
            }

            ADD_FAILURE() << "no sample chunk";
            // With no sample chunk found, a caller that cuts at this position keeps the whole
            // file.
            return bytes.getSize();
        }

        juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            const auto target = file (name);
            EXPECT_TRUE (target.replaceWithData (bytes.getData(), bytes.getSize()));
            return target;
        }

        // Hidden ones included: a temporary file left behind counts.
        int numFilesInFolder() const { return folder.getNumberOfChildFiles (juce::File::findFiles, "*"); }

        juce::File folder;
        // Filled by each run and cleared at the start of the next.
        std::ostringstream out, err;
    };
}

TEST_F (RenderCommandTest, WritesFloatWavWithTheInputsRateAndChannelsAndTheTail)
{
    // Both channel counts write to the same input and output paths; each run replaces the output.
    for (const auto channels : { 1, 2 })
    {
        const auto input = writeInput ("in.wav", channels, 10000, 48000.0);
        const auto output = file ("out.wav");

        ASSERT_EQ (run ({ input.getFullPathName(), output.getFullPathName(), "--style", "iPhone 12" }), 0) << err.str();
        auto audio = read (output);
        EXPECT_EQ (audio.buffer.getNumChannels(), channels);
        // The 10000 input frames plus a tail of 96000 frames, which at 48 kHz is two seconds.
        EXPECT_EQ (audio.buffer.getNumSamples(), 10000 + 96000);
        EXPECT_EQ (audio.sampleRate, 48000.0);
        // The output is 32-bit float even though the input is 16-bit PCM.
        EXPECT_EQ (audio.bitsPerSample, 32u);
        EXPECT_TRUE (audio.floatingPoint);

        // The second run leaves out the tail and must write nothing to standard error.
        ASSERT_EQ (run ({ input.getFullPathName(), output.getFullPathName(), "--no-tail" }), 0) << err.str();
        EXPECT_EQ (read (output).buffer.getNumSamples(), 10000);
        EXPECT_TRUE (err.str().empty());
    }
}

// Primed and re-prepared before the file: no fade-in, the same on every run.
TEST_F (RenderCommandTest, TheFirstSampleCarriesTheFullEffectOnEveryRun)
{
    const auto input = writeInput ("in.wav", 2, 4000);
    const auto inputAudio = read (input);

    // Mix 0 with +6 dB output gain: the dry path scaled exactly, so the first samples show whether
    // any fade-in is applied.
    ASSERT_EQ (run ({ input.getFullPathName(), file ("dry.wav").getFullPathName(), "--mix", "0", "--output", "6", "--no-tail" }), 0) << err.str();
    const auto dry = read (file ("dry.wav"));
    const auto gain = juce::Decibels::decibelsToGain (6.0f);

    // Exact float equality, not a tolerance: the first four samples of channel 1 must be the input
    // times the gain.
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ (dry.buffer.getSample (1, n), inputAudio.buffer.getSample (1, n) * gain);

    // One style given by number and one by name.
    for (const auto* style : { "0", "Phone Booth B" })
    {
        // An odd block size of 333; two runs must match sample for sample over the whole file.
        ASSERT_EQ (run ({ input.getFullPathName(), file ("a.wav").getFullPathName(), "--style", style, "--block", "333" }), 0) << err.str();
        ASSERT_EQ (run ({ input.getFullPathName(), file ("b.wav").getFullPathName(), "--style", style, "--block", "333" }), 0) << err.str();
        const auto a = read (file ("a.wav"));
        const auto b = read (file ("b.wav"));

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < a.buffer.getNumSamples(); ++n)
                ASSERT_EQ (a.buffer.getSample (c, n), b.buffer.getSample (c, n)) << style << ", sample " << n;
    }
}

TEST_F (RenderCommandTest, BadInputGetsOneLineNamingTheProblemAndLeavesNoFile)
{
    const auto input = writeInput ("in.wav", 1, 1000).getFullPathName();
    const auto surround = writeInput ("surround.wav", 6, 1000).getFullPathName();
    const auto notAudio = file ("notes.txt");
    notAudio.replaceWithText ("not audio");
    const auto output = file ("out.wav").getFullPathName();

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };

    // File problems exit with 1 and argument errors with 2; each message is a substring that the
    // single error line must contain.
    const Case cases[] {
        { { file ("missing.wav").getFullPathName(), output }, 1, "no such file" },
        { { notAudio.getFullPathName(), output }, 1, "not a readable WAV, AIFF, FLAC or Ogg Vorbis file" },
        { { surround, output }, 1, "has 6 channels; only mono and stereo are supported" },
        { { input, input }, 1, "is the input file" },
        { { input, folder.getChildFile ("no/such/folder/out.wav").getFullPathName() }, 1, "does not exist" },
        { { input, output, "--style", "Nokia 3310" }, 2, "unknown style 'Nokia 3310'; valid styles are 0 to 19 or one of: " },
        { { input, output, "--style", "20" }, 2, "outside the style range 0 to 19" },
        { { input, output, "--style", "2.5" }, 2, "outside the style range 0 to 19" },
        { { input, output, "--mix", "150" }, 2, "--mix 150: outside the range 0 to 100 %" },
        { { input, output, "--strength", "-1" }, 2, "--strength -1: outside the range 0 to 100 %" },
        { { input, output, "--lofi", "101" }, 2, "--lofi 101: outside the range 0 to 100 %" },
        { { input, output, "--input", "-30" }, 2, "--input -30: outside the range -24 to 24 dB" },
        { { input, output, "--output", "24.5" }, 2, "--output 24.5: outside the range -24 to 24 dB" },
        { { input, output, "--output", "loud" }, 2, "--output loud: not a number" },
        { { input, output, "--block", "0" }, 2, "--block 0: expected a whole number of samples from 1 to 65536" },
        { { input, output, "--mix" }, 2, "--mix needs a value" },
        { { input, output, "--fast" }, 2, "unknown option --fast" },
        { { input }, 2, "expected an input and an output file" },
    };

    for (const auto& testCase : cases)
    {
        EXPECT_EQ (run (testCase.arguments), testCase.exitCode) << testCase.message;
        const auto error = err.str();
        EXPECT_NE (error.find (testCase.message), std::string::npos) << error;
        // Exactly one newline: a single line of error text.
        EXPECT_EQ (std::count (error.begin(), error.end(), '\n'), 1) << error;
        // rfind from position 0 returning 0 means the text starts with the program's prefix.
        EXPECT_EQ (error.rfind ("corvane-render: ", 0), 0u) << error;
        EXPECT_FALSE (file ("out.wav").exists()) << testCase.message;
    }

    // Only in.wav, surround.wav and notes.txt remain, so no run left a temporary or partial file.
    EXPECT_EQ (numFilesInFolder(), 3);
}

// A file is rendered only as it is: one that holds fewer frames than its
// header or stream claims, or an Ogg stream that stops before its end, or
// samples the reader cannot take, or a rate the plug-in does not serve, fails
// with a message naming the file and what is wrong, and leaves an existing
// output as it was.
TEST_F (RenderCommandTest, FilesThatCannotBeRenderedAsTheyAreAreRefusedWithTheOutputKept)
{
    // The data chunk claims 0xFFFFFFF0 bytes and holds 19200.
    auto hugeClaim = writeCutShort ("huge-claim.wav", juce::WavAudioFormat(), 4800, 19200);
    {
        juce::MemoryBlock bytes;
        hugeClaim.loadFileAsData (bytes);
        // The data chunk's four-byte size field sits just before the samples.
        const auto sizeField = samplesStart (bytes) - 4;
        const juce::uint32 claim = 0xFFFFFFF0;
        // 0xFFFFFFF0 bytes at 4 bytes per stereo 16-bit frame is 1073741820 frames; the 19200
        // bytes kept hold 4800.
        bytes.copyFrom (&claim, (int) sizeField, 4);
        writeBytes ("huge-claim.wav", bytes);
    }

    // Two channels of 64-bit float, ten frames.
    juce::MemoryOutputStream float64;
    float64.write ("RIFF", 4);
    // RIFF size: "WAVE", the fmt chunk (8 + 16 bytes), the data header (8) and 160 sample bytes.
    float64.writeInt (4 + 24 + 8 + 160);
    float64.write ("WAVEfmt ", 8);
    float64.writeInt (16);
    // Format tag 3 is IEEE float, followed by 2 channels and 48000 Hz.
    float64.writeShort (3);
    float64.writeShort (2);
    float64.writeInt (48000);
    // Byte rate and block align use 16 bytes per frame: two channels of 8-byte samples.
    float64.writeInt (48000 * 16);
    float64.writeShort (16);
    float64.writeShort (64);
    float64.write ("data", 4);
    float64.writeInt (160);

    // Twenty doubles, two channels by ten frames, fill the 160 bytes the header claims.
    for (int i = 0; i < 20; ++i)
        float64.writeDouble (0.25);

    // Cuts at and into a frame or page in the middle of a compressed file, and
    // an Ogg file that lacks a page there.
    const auto flac = encode (juce::FlacAudioFormat(), noise (192000));
    const auto flacFrames = flacFrameStarts (flac);
    // Cutting before the middle frame leaves flacCut whole frames, each of the block size, so the
    // expected count is their product.
    const auto flacCut = flacFrames.size() / 2;
    const auto flacHolds = juce::String ((juce::int64) flacCut * flacBlockSize (flac));
    const auto ogg = encode (juce::OggVorbisAudioFormat(), noise (192000));
    const auto oggPages = oggPageStarts (ogg);
    const auto oggCut = oggPages.size() / 2;
    // The granule position of the last whole page before the cut; a cut inside the next page
    // leaves the same count, so both Ogg cut cases expect it.
    const auto oggHolds = juce::String (oggGranulePosition (ogg, oggPages[oggCut - 1]));
    auto oggWithoutPage = bytesBefore (ogg, oggPages[oggCut]);
    // Drops page oggCut whole but keeps the pages after it, so the stream still reaches its end
    // while frames are missing.
    oggWithoutPage.append (ogg.begin() + oggPages[oggCut + 1], ogg.getSize() - oggPages[oggCut + 1]);

    struct Case
    {
        juce::File input;
        juce::String message;
    };

    const Case cases[] {
        { writeCutShort ("cut-short.wav", juce::WavAudioFormat(), 48000, 1001), "its header claims 48000 frames, the file holds 250 " },
        { writeCutShort ("header-only.wav", juce::WavAudioFormat(), 48000, 0), "its header claims 48000 frames, the file holds 0 " },
        { hugeClaim, "its header claims 1073741820 frames, the file holds 4800 " },
        { writeCutShort ("cut-short.aiff", juce::AiffAudioFormat(), 48000, 1001), "its header claims 48000 frames, the file holds 250 " },
        { writeBytes ("cut-at-frame.flac", bytesBefore (flac, flacFrames[flacCut])), "its header claims 192000 frames, the file holds " + flacHolds + " " },
        { writeBytes ("cut-in-frame.flac", bytesBefore (flac, flacFrames[flacCut] + 100)), "its header claims 192000 frames, the file holds " + flacHolds + " " },
        { writeBytes ("cut-at-page.ogg", bytesBefore (ogg, oggPages[oggCut])), "its stream stops after " + oggHolds + " frames without the page that ends it " },
        { writeBytes ("cut-in-page.ogg", bytesBefore (ogg, oggPages[oggCut] + 100)), "its stream stops after " + oggHolds + " frames without the page that ends it " },
        { writeBytes ("page-missing.ogg", oggWithoutPage), "its stream claims 192000 frames, the file holds " },
        { writeBytes ("float64.wav", float64.getMemoryBlock()), ": 64-bit float WAV is not supported" },
        { writeInput ("1-hz.wav", 1, 1000, 1.0), " has a sample rate of 1 Hz; rates from 1000 to 1000000 Hz are supported" },
        { writeInput ("999-hz.wav", 1, 1000, 999.0), " has a sample rate of 999 Hz; rates from 1000 to 1000000 Hz are supported" },
        { writeInput ("1000001-hz.wav", 1, 1000, 1000001.0), " has a sample rate of 1000001 Hz; rates from 1000 to 1000000 Hz are supported" },
    };

    const auto output = file ("out.wav");
    // Known content that every failing case must leave untouched.
    output.replaceWithText ("precious");
    // Counted after every input exists, so a leftover temporary file from any run changes the
    // count.
    const auto numFiles = numFilesInFolder();

    for (const auto& testCase : cases)
    {
        const auto name = testCase.input.getFileName().toStdString();
        EXPECT_EQ (run ({ testCase.input.getFullPathName(), output.getFullPathName() }), 1) << name;
        const auto error = err.str();
        EXPECT_EQ (error.rfind ("corvane-render: ", 0), 0u) << error;
        EXPECT_EQ (std::count (error.begin(), error.end(), '\n'), 1) << error;
        // The message must quote the input's full path in single quotes.
        EXPECT_NE (error.find ("'" + testCase.input.getFullPathName().toStdString() + "'"), std::string::npos) << error;
        EXPECT_NE (error.find (testCase.message.toStdString()), std::string::npos) << error;
        EXPECT_EQ (output.loadFileAsString(), "precious") << name;
        EXPECT_EQ (numFilesInFolder(), numFiles) << name;
    }
}

// The framework's FLAC and Ogg Vorbis readers decode ahead of what they are
// asked for, so short reads are normal for them: a whole file renders every
// frame, and so does a FLAC file whose header leaves its length open.
TEST_F (RenderCommandTest, WholeCompressedFilesRenderEveryFrame)
{
    auto lengthOpen = encode (juce::FlacAudioFormat(), noise (48000));
    // The stream information's 36-bit total: the low four bits of byte 21 and bytes 22 to 25.
    lengthOpen[21] = (char) (lengthOpen[21] & 0xf0);
    // Together with the masked byte 21, this zeroes the total, which in FLAC means the length is
    // not stated.
    std::fill (lengthOpen.begin() + 22, lengthOpen.begin() + 26, 0);

    // With --no-tail, each output must hold exactly the 48000 frames that were encoded.
    for (const auto& input : { writeBytes ("whole.flac", encode (juce::FlacAudioFormat(), noise (48000))),
                               writeBytes ("whole.ogg", encode (juce::OggVorbisAudioFormat(), noise (48000))),
                               writeBytes ("length-open.flac", lengthOpen) })
    {
        ASSERT_EQ (run ({ input.getFullPathName(), file ("out.wav").getFullPathName(), "--no-tail" }), 0) << err.str();
        EXPECT_TRUE (err.str().empty()) << err.str();
        EXPECT_EQ (read (file ("out.wav")).buffer.getNumSamples(), 48000) << input.getFileName();
    }
}

// The ends of the range the plug-in serves render like any other rate.
TEST_F (RenderCommandTest, RatesAtBothEndsOfTheServedRangeRender)
{
    // 1000 and 1000000 Hz are both inside the served range and must be written back at the same
    // rate.
    for (const auto rate : { 1000.0, 1000000.0 })
    {
        const auto input = writeInput ("in.wav", 1, 1000, rate);
        ASSERT_EQ (run ({ input.getFullPathName(), file ("out.wav").getFullPathName(), "--no-tail" }), 0) << err.str();
        const auto audio = read (file ("out.wav"));
        EXPECT_EQ (audio.sampleRate, rate);
        EXPECT_EQ (audio.buffer.getNumSamples(), 1000);
    }
}

TEST_F (RenderCommandTest, AFailedRenderNeverTouchesAnExistingOutput)
{
    const auto output = file ("out.wav");
    output.replaceWithText ("precious");
    const auto notAudio = file ("notes.txt");
    notAudio.replaceWithText ("not audio");

    EXPECT_EQ (run ({ notAudio.getFullPathName(), output.getFullPathName() }), 1);
    EXPECT_EQ (output.loadFileAsString(), "precious");
    // Only out.wav and notes.txt: the failed run left no partial or temporary file.
    EXPECT_EQ (numFilesInFolder(), 2);

    const auto input = writeInput ("in.wav", 2, 1000);
    // A successful run replaces the protected file; with in.wav now present, three files are
    // expected and there is no leftover.
    EXPECT_EQ (run ({ input.getFullPathName(), output.getFullPathName(), "--no-tail" }), 0);
    EXPECT_EQ (read (output).buffer.getNumSamples(), 1000);
    EXPECT_EQ (numFilesInFolder(), 3);
}

TEST_F (RenderCommandTest, ListsStylesAndPrintsHelp)
{
    EXPECT_EQ (run ({ "--list-styles" }), 0);
    // The style number is padded to two characters and followed by two spaces before the name.
    EXPECT_NE (out.str().find (" 0  Classic 1\n"), std::string::npos) << out.str();
    EXPECT_NE (out.str().find ("19  Samsung Galaxy S10+\n"), std::string::npos) << out.str();

    EXPECT_EQ (run ({ "--help" }), 0);
    EXPECT_NE (out.str().find ("--no-tail"), std::string::npos);
    EXPECT_NE (out.str().find ("at a sample rate from 1000 to 1000000 Hz"), std::string::npos) << out.str();

    // No arguments at all is an argument error: exit code 2, with the usage text on standard
    // error.
    EXPECT_EQ (run ({}), 2);
    EXPECT_NE (err.str().find ("Usage:"), std::string::npos);
}

TEST_F (RenderCommandTest, StyleNamesAreMatchedWithoutRegardToCase)
{
    const auto input = writeInput ("in.wav", 1, 500);
    // A lower-case spelling of a style name must be accepted.
    EXPECT_EQ (run ({ input.getFullPathName(), file ("out.wav").getFullPathName(), "--style", "phone booth a", "--no-tail" }), 0) << err.str();
}
