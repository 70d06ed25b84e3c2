/*
 * Renders an audio file through the plug-in from the command line. Run handles help, describing
 * and listing styles itself and otherwise parses the arguments into Settings and renders. Parse
 * takes two paths plus option values given in the parameters' own units, and reports each error
 * through fail. Render checks the files, opens the input through a ShortReadWatch and refuses
 * inputs that hold fewer frames than they claim. It then hosts the plug-in offline and writes a
 * 32-bit float WAV into a hidden temporary file, which replaces the output only after every block
 * has been written.
 */
#include "RenderCommand.h"

#include "CorvaneAudioProcessor.h"
#include "DecodableLength.h"
#include "HostDescription.h"
#include "HostInstance.h"
#include "Parameters.h"
#include "SampleRateRange.h"
#include "ShortReadWatch.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>

namespace
{
    // Ties a command-line option to the parameter it sets and to the unit shown in its messages.
    struct NumericOption
    {
        const char* option;
        const juce::String* parameterId;
        const char* unit;
    };

    const NumericOption numericOptions[] { { "--strength", &strengthParamId, "%" },
                                           { "--lofi", &lofiParamId, "%" },
                                           { "--input", &inputParamId, "dB" },
                                           { "--mix", &mixParamId, "%" },
                                           { "--output", &outputParamId, "dB" } };

    constexpr int numStyles = 20;
    // The largest value --block accepts; the smallest is 1.
    constexpr int largestBlockSize = 65536;

    // A whole-text decimal number, or nothing.
    std::optional<double> parseNumber (const juce::String& text)
    {
        // Surrounding spaces are trimmed, then strtod must use up every character: "12" and "1e2"
        // pass, while "12x", "inf" and "nan" give nothing.
        const auto trimmed = text.trim().toStdString();

        if (trimmed.empty())
            return {};

        char* end = nullptr;
        const auto value = std::strtod (trimmed.c_str(), &end);

        if (end != trimmed.c_str() + trimmed.size() || ! std::isfinite (value))
            return {};

        return value;
    }

    juce::String quoted (const juce::File& file)
    {
        return "'" + file.getFullPathName() + "'";
    }

    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        // The error_code form makes a missing output path count as different instead of throwing;
        // the link targets are then compared as well.
        std::error_code error;

        if (std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error))
            return true;

        return a.getLinkedTarget() == b.getLinkedTarget();
    }

    juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->getParameterID() == id)
                    return ranged;

        return nullptr;
    }

    juce::String formatValue (float value)
    {
        // Whole numbers print without decimals and others with two: -24 gives "-24", 0.5 gives
        // "0.50".
        return juce::String (value, value == std::floor (value) ? 0 : 2);
    }

    // A rate as it is, unrounded: 1000001, not 1e+06.
    juce::String formatRate (double rate)
    {
        // Whole values below 1e15 go through int64 so they print every digit; other values use
        // to_chars's shortest form, so 44100.5 prints as "44100.5".
        if (rate == std::floor (rate) && std::abs (rate) < 1.0e15)
            return juce::String ((juce::int64) rate);

        char text[32];
        const auto end = std::to_chars (std::begin (text), std::end (text), rate).ptr;
        return juce::String (text, (size_t) (end - text));
    }

    juce::String servedRates()
    {
        return formatRate (SampleRateRange::lowest) + " to " + formatRate (SampleRateRange::highest) + " Hz";
    }

    // A reader from the first format that takes the file by its name, reading
    // through a watch on its stream.
    struct Input
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        // Not owned: the reader owns the watch, so this pointer is valid only while the reader
        // lives.
        ShortReadWatch* watch = nullptr;
    };

    Input openInput (juce::AudioFormatManager& formats, const juce::File& file)
    {
        // Formats are tried in registration order; one whose reader cannot open the stream passes
        // the file on to the next.
        for (auto* format : formats)
        {
            if (! format->canHandleFile (file))
                continue;

            if (auto stream = file.createInputStream())
            {
                auto watch = std::make_unique<ShortReadWatch> (std::move (stream));
                auto* watchPointer = watch.get();

                // The true flag makes the format delete the watch and its stream when no reader
                // can be made, so releasing it first leaks nothing.
                if (auto* reader = format->createReaderFor (watch.release(), true))
                    return { std::unique_ptr<juce::AudioFormatReader> (reader), watchPointer };
            }
        }

        return {};
    }

    // WAV and AIFF take their length from a header and read each frame's own
    // bytes, filling whatever the file lacks with silence; the other formats
    // decode ahead of what is asked.
    bool readsFramesOnly (const juce::AudioFormatReader& reader)
    {
        return reader.getFormatName() == juce::WavAudioFormat().getFormatName()
            || reader.getFormatName() == juce::AiffAudioFormat().getFormatName();
    }

    // The codec of a reader that decodes ahead, whose length is only what the
    // stream claims.
    std::optional<DecodableLength::Codec> decodingCodec (const juce::AudioFormatReader& reader)
    {
        if (reader.getFormatName() == juce::FlacAudioFormat().getFormatName())
            return DecodableLength::Codec::flac;

        if (reader.getFormatName() == juce::OggVorbisAudioFormat().getFormatName())
            return DecodableLength::Codec::oggVorbis;

        return {};
    }

    // How many frames from the start such a reader finds in the file, at most
    // the length it claims: a frame is there when the reader gets every byte
    // of it. A file cut short lacks only frames at its end.
    juce::int64 countFramesPresent (juce::AudioFormatReader& reader, ShortReadWatch& watch)
    {
        // One float per channel, with a pointer to each, so that a single frame can be read.
        std::vector<float> frame (reader.numChannels);
        std::vector<float*> channels;

        for (auto& sample : frame)
            channels.push_back (&sample);

        const auto isPresent = [&] (juce::int64 index)
        {
            // Clears earlier shortfalls, so only this read decides whether the frame is there.
            watch.forgetShortReads();
            reader.read (channels.data(), (int) channels.size(), index, 1);
            return ! watch.hasReadComeUpShort();
        };

        const auto claimed = reader.lengthInSamples;

        // When the last claimed frame is there, every frame is; a length of zero or less is
        // returned as it is.
        if (claimed <= 0 || isPresent (claimed - 1))
            return claimed;

        // Every frame before the first index is there, the frame at the second is not.
        juce::int64 present = 0, missing = claimed - 1;

        // Binary search on the boundary between present and missing frames. Example: claimed 1000
        // with frames 0 to 599 present; middle 499 is present, so present becomes 500, and middle
        // 749 is missing, so missing becomes 749. The narrowing ends with both at 600.
        while (present < missing)
        {
            const auto middle = present + (missing - present) / 2;

            if (isPresent (middle))
                present = middle + 1;
            else
                missing = middle;
        }

        return present;
    }

    // The depth and kind of a WAV file's samples when the framework reads no
    // such WAV (more than 32 bits), as "64-bit float"; empty for any other file.
    juce::String unsupportedWavSamples (const juce::File& file)
    {
        // The WAV format tags for integer PCM, IEEE float and the extensible header.
        constexpr int pcm = 1, ieeeFloat = 3, extensible = 0xfffe;
        juce::FileInputStream in (file);
        char header[12], id[4];

        const auto readId = [&] { return in.read (id, 4) == 4; };
        const auto idIs = [&] (const char* expected) { return std::memcmp (id, expected, 4) == 0; };

        if (! in.openedOk() || in.read (header, 12) != 12 || std::memcmp (header, "RIFF", 4) != 0
            || std::memcmp (header + 8, "WAVE", 4) != 0)
            return {};

        while (readId())
        {
            // Chunk sizes are little-endian; an odd-sized chunk is followed by one pad byte, so a
            // 17-byte chunk's successor starts 18 bytes on.
            const auto size = (juce::uint32) in.readInt();
            const auto next = in.getPosition() + size + (size & 1);

            if (idIs ("fmt ") && size >= 16)
            {
                // Skips the channel count, sample rate, byte rate and block align, 12 bytes in
                // all, to reach the bits per sample.
                auto tag = (int) (juce::uint16) in.readShort();
                in.skipNextBytes (12);
                const auto bits = (int) (juce::uint16) in.readShort();

                // In the extensible form, the extension size, valid bits and channel mask fill 8
                // bytes, and the sub-format that follows begins with the real tag.
                if (tag == extensible && size >= 40)
                {
                    in.skipNextBytes (8);
                    tag = (int) (juce::uint16) in.readShort();
                }

                // Example: a 64-bit float file gives "64-bit float", while a 24-bit integer file
                // gives nothing.
                if (bits > 32 && (tag == pcm || tag == ieeeFloat))
                    return juce::String (bits) + (tag == pcm ? "-bit integer" : "-bit float");

                // The first fmt chunk decides, even when it describes a depth the framework reads.
                return {};
            }

            if (! in.setPosition (next))
                return {};
        }

        return {};
    }
}

// Both streams are held by reference and must outlive the command.
RenderCommand::RenderCommand (std::ostream& standardOutput, std::ostream& standardError)
    : out (standardOutput), err (standardError)
{
}

void RenderCommand::printUsage (std::ostream& stream)
{
    stream << "Usage: corvane-render IN OUT [options]\n"
              "       corvane-render --list-styles | --describe | --help\n"
              "\n"
              "Renders the audio file IN through Corvane into OUT, a 32-bit float WAV file\n"
              "with IN's sample rate and channels. IN may be WAV, AIFF, FLAC or Ogg Vorbis,\n"
              "mono or stereo, at a sample rate from " << servedRates() << ".\n"
              "\n"
              "  --style N|NAME   style index 0 to 19 or its name (default 0, Classic 1)\n"
              "  --strength %     style strength, 0 to 100 (default 100)\n"
              "  --lofi %         lo-fi amount, 0 to 100 (default 0)\n"
              "  --input dB       input gain, -24 to 24 (default 0)\n"
              "  --mix %          dry/wet mix, 0 to 100 (default 100)\n"
              "  --output dB      output gain, -24 to 24 (default 0)\n"
              "  --block N        block size in samples, 1 to 65536 (default 512)\n"
              "  --no-tail        stop at IN's length instead of adding the 2 s tail\n"
              "  --list-styles    print the style indices and names\n"
              "  --describe       print the plug-in description and its parameters as the host sees them\n"
              "  --help           print this text\n";
}

bool RenderCommand::fail (const juce::String& message)
{
    // Ends a half-drawn progress bar so the message starts on a line of its own.
    if (progressShown)
    {
        err << "\n";
        progressShown = false;
    }

    err << "corvane-render: " << message << "\n";
    // Returning false lets the parsing code report an error and stop in one statement.
    return false;
}

int RenderCommand::renderError (const juce::String& message)
{
    fail (message);
    // Render errors exit with 1; usage errors exit with 2 from run.
    return 1;
}

int RenderCommand::run (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
    {
        printUsage (err);
        return 2;
    }

    // Help wins wherever it appears, even among other arguments.
    if (arguments.contains ("--help") || arguments.contains ("-h"))
    {
        printUsage (out);
        return 0;
    }

    // These two work only on their own; given with other arguments, parse reports them.
    if (arguments.size() == 1 && arguments[0] == "--describe")
    {
        out << toText (describePlugin()) << "\n";

        // An uninitialised instance, made only to publish its parameters.
        HostInstance instance;
        out << "Parameters:\n" << toText (instance.getParameters());
        return 0;
    }

    if (arguments.size() == 1 && arguments[0] == "--list-styles")
    {
        listStyles();
        return 0;
    }

    Settings settings;

    if (! parse (arguments, settings))
        return 2;

    return render (settings);
}

void RenderCommand::listStyles()
{
    CorvaneAudioProcessor processor;

    for (int i = 0; i < numStyles; ++i)
        out << std::setw (2) << i << "  " << processor.getStyleName (i) << "\n";
}

bool RenderCommand::parse (const juce::StringArray& arguments, Settings& settings)
{
    juce::StringArray paths;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == "--no-tail")
        {
            settings.renderTail = false;
            continue;
        }

        if (argument == "--list-styles" || argument == "--describe")
            return fail (argument + " takes no other arguments");

        // Anything not starting with "--" is a file name.
        if (! argument.startsWith ("--") || argument == "-")
        {
            paths.add (argument);
            continue;
        }

        // The value is the next argument whatever it looks like, so "--input -6" reads -6 and
        // "--input --mix" reads "--mix".
        const auto takesValue = argument == "--style" || argument == "--block"
                             || std::any_of (std::begin (numericOptions), std::end (numericOptions),
                                             [&] (const auto& numeric) { return argument == numeric.option; });

        if (! takesValue)
            return fail ("unknown option " + argument + " (see --help)");

        if (i + 1 >= arguments.size())
            return fail (argument + " needs a value");

        const auto& value = arguments[++i];

        if (argument == "--style")
        {
            if (! parseStyle (value, settings))
                return false;
        }
        else if (argument == "--block")
        {
            const auto number = parseNumber (value);

            // Example: "512" and "1e3" pass, while "512.5", "0" and "70000" fail.
            if (! number || *number != std::floor (*number) || *number < 1 || *number > largestBlockSize)
                return fail ("--block " + value + ": expected a whole number of samples from 1 to " + juce::String (largestBlockSize));

            settings.blockSize = (int) *number;
        }
        else if (! parseParameterValue (argument, value, settings))
        {
            return false;
        }
    }

    // Example: one name gives the first message; three names list all three.
    if (paths.size() != 2)
        return fail (paths.size() < 2 ? "expected an input and an output file (see --help)"
                                      : "too many file names: " + paths.joinIntoString (" "));

    // Relative names are taken from the working directory, and absolute ones stay as they are.
    settings.input = juce::File::getCurrentWorkingDirectory().getChildFile (paths[0]);
    settings.output = juce::File::getCurrentWorkingDirectory().getChildFile (paths[1]);
    return true;
}

bool RenderCommand::parseStyle (const juce::String& text, Settings& settings)
{
    // A number is read as an index first ("3" or "3.0"); only text that is not a number is looked
    // up by name.
    if (const auto number = parseNumber (text))
    {
        if (*number != std::floor (*number) || *number < 0 || *number >= numStyles)
            return fail ("--style " + text + ": outside the style range 0 to " + juce::String (numStyles - 1));

        settings.parameterValues.emplace_back (styleParamId, (float) *number);
        return true;
    }

    // Names come from a temporary processor and are matched ignoring case and surrounding spaces;
    // when nothing matches, the collected list goes into the error message.
    CorvaneAudioProcessor processor;
    juce::StringArray names;

    for (int i = 0; i < numStyles; ++i)
    {
        names.add (processor.getStyleName (i));

        if (names[i].equalsIgnoreCase (text.trim()))
        {
            settings.parameterValues.emplace_back (styleParamId, (float) i);
            return true;
        }
    }

    return fail ("unknown style '" + text + "'; valid styles are 0 to " + juce::String (numStyles - 1)
                 + " or one of: " + names.joinIntoString (", "));
}

bool RenderCommand::parseParameterValue (const juce::String& option, const juce::String& text, Settings& settings)
{
    for (const auto& numeric : numericOptions)
    {
        if (option != numeric.option)
            continue;

        // The ranges are the parameters' own.
        CorvaneAudioProcessor processor;
        // A temporary processor supplies the parameter's own range, and the value is kept in the
        // parameter's units, to be normalised only when it is applied.
        const auto range = findParameter (processor, *numeric.parameterId)->getNormalisableRange();
        const auto rangeText = formatValue (range.start) + " to " + formatValue (range.end) + " " + numeric.unit;
        const auto number = parseNumber (text);

        if (! number)
            return fail (option + " " + text + ": not a number (expected " + rangeText + ")");

        // Both ends are allowed: for a range of -24 to 24 dB, -24 passes and -24.1 fails.
        if (*number < range.start || *number > range.end)
            return fail (option + " " + text + ": outside the range " + rangeText);

        settings.parameterValues.emplace_back (*numeric.parameterId, (float) *number);
        return true;
    }

    // Parse calls this only for options found in numericOptions.
    jassertfalse;
    return fail ("unknown option " + option);
}

int RenderCommand::render (const Settings& settings)
{
    const auto& input = settings.input;
    const auto& output = settings.output;

    // The checks run before anything is opened, so each message names the specific problem.
    if (! input.existsAsFile())
        return renderError ("cannot read " + quoted (input) + (input.isDirectory() ? ": it is a folder" : ": no such file"));

    if (isSameFile (input, output))
        return renderError ("the output " + quoted (output) + " is the input file; choose another name");

    if (output.isDirectory())
        return renderError ("cannot write " + quoted (output) + ": it is a folder");

    if (! output.getParentDirectory().isDirectory())
        return renderError ("cannot write " + quoted (output) + ": folder " + quoted (output.getParentDirectory()) + " does not exist");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The watch points into the stream the reader owns.
    auto [reader, watch] = openInput (formats, input);

    if (reader == nullptr)
    {
        // Gives a more specific message when the file is a WAV with samples too deep for the
        // framework.
        if (const auto samples = unsupportedWavSamples (input); samples.isNotEmpty())
            return renderError ("cannot read " + quoted (input) + ": " + samples + " WAV is not supported (up to 32-bit integer and 32-bit float are)");

        return renderError ("cannot read " + quoted (input) + ": not a readable WAV, AIFF, FLAC or Ogg Vorbis file");
    }

    const auto numChannels = (int) reader->numChannels;
    const auto sampleRate = reader->sampleRate;

    if (numChannels < 1 || numChannels > 2)
        return renderError (quoted (input) + " has " + juce::String (numChannels) + " channels; only mono and stereo are supported");

    if (! SampleRateRange::serves (sampleRate))
        return renderError (quoted (input) + " has a sample rate of " + formatRate (sampleRate) + " Hz; rates from "
                            + servedRates() + " are supported");

    const auto claimed = reader->lengthInSamples;
    const auto headerClaimsMore = [&] (juce::int64 present)
    {
        return renderError ("cannot read " + quoted (input) + ": its header claims " + juce::String (claimed)
                            + " frames, the file holds " + juce::String (present) + " (it is cut short or its header is wrong)");
    };

    // WAV and AIFF are counted by reading; FLAC and Ogg Vorbis are counted by decoding; files in
    // any other format go straight to rendering.
    if (readsFramesOnly (*reader))
    {
        if (const auto present = countFramesPresent (*reader, *watch); present < claimed)
            return headerClaimsMore (present);
    }
    else if (const auto codec = decodingCodec (*reader))
    {
        const DecodableLength decodable (input, *codec);
        const auto present = decodable.getNumFrames();

        // FLAC's length comes from its header, so a shortfall is reported as a header claim.
        if (present < claimed && *codec == DecodableLength::Codec::flac)
            return headerClaimsMore (present);

        // An Ogg stream has no header to tell its length; its last page's
        // position stands for it, and follows a cut.
        if (present < claimed)
            return renderError ("cannot read " + quoted (input) + ": its stream claims " + juce::String (claimed)
                                + " frames, the file holds " + juce::String (present) + " (part of it is missing or damaged)");

        // Even with every frame present, an Ogg stream must end with its final page.
        if (! decodable.reachesEndOfStream())
            return renderError ("cannot read " + quoted (input) + ": its stream stops after " + juce::String (present)
                                + " frames without the page that ends it (it is cut short)");
    }

    HostInstance instance;
    const auto channelSet = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    const auto blockSize = settings.blockSize;

    // Offline is set before initialising, so preparation already knows about it.
    instance.setOffline (true);

    // Initialise prepares at no less than 1024 samples, so --block 256 prepares at 1024 and
    // processes blocks of 256.
    if (! instance.initialise (channelSet, sampleRate, blockSize))
        return renderError ("the plug-in refused the " + channelSet.getDescription() + " layout");

    auto& parameters = instance.getParameters();

    // Each value is normalised by the parameter's own range and applied as host automation; for
    // example, -24 dB on a range of -24 to 24 becomes 0.
    for (const auto& [id, value] : settings.parameterValues)
    {
        const auto index = parameters.indexOf (id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameters.getParameter (index));
        parameters.setValue (index, ranged->convertTo0to1 (value));
    }

    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    // As a host that re-initialises before offline processing: the first block
    // takes the style request, the re-preparation installs the response and
    // sets every smoother to its target, so the file starts with the full effect.
    buffer.clear();
    instance.process (buffer);
    instance.reconfigure (channelSet, sampleRate, blockSize);

    // The hidden temporary file sits next to the output, so an error return leaves any existing
    // output untouched.
    juce::TemporaryFile temporary (output, juce::TemporaryFile::useHiddenFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;

    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

        if (stream->failedToOpen())
            return renderError ("cannot write " + quoted (output) + ": " + stream->getStatus().getErrorMessage());

        // On success the writer owns the stream, and only then is it released; on failure the
        // unique_ptr still deletes it.
        writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));

        if (writer == nullptr)
            return renderError ("cannot write " + quoted (output) + ": no WAV writer for this format");

        stream.release();
    }

    const auto inputLength = reader->lengthInSamples;
    // Rounded up to whole samples: a 2-second tail at 44100 Hz adds 88200 frames; --no-tail adds
    // none.
    const auto tailLength = settings.renderTail ? (juce::int64) std::ceil (instance.getProcessor().getTailLengthSeconds() * sampleRate) : 0;
    const auto totalLength = inputLength + tailLength;
    const auto startTime = juce::Time::getMillisecondCounterHiRes();

    // The last block may be shorter; with 1000 frames and blocks of 512, the blocks are 512 and
    // 488 long, and the shorter one only updates the reported size.
    for (juce::int64 position = 0; position < totalLength; position += blockSize)
    {
        const auto numSamples = (int) juce::jmin ((juce::int64) blockSize, totalLength - position);
        // The true flag lets the buffer keep its memory while shrinking, so the last block
        // allocates nothing.
        buffer.setSize (numChannels, numSamples, false, false, true);
        buffer.clear();

        // Blocks past the input stay silent, so the processor's tail rings out into them.
        if (position < inputLength)
        {
            const auto numToRead = (int) juce::jmin ((juce::int64) numSamples, inputLength - position);

            if (! reader->read (&buffer, 0, numToRead, position, true, true))
                return renderError ("cannot read " + quoted (input) + ": decoding failed at sample " + juce::String (position));
        }

        instance.process (buffer);

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
            return renderError ("cannot write " + quoted (output) + ": the disk refused the data");

        showProgress ((double) (position + numSamples) / (double) totalLength,
                      (juce::Time::getMillisecondCounterHiRes() - startTime) * 0.001);
    }

    // Resources are released before the file is finished, since no more blocks follow.
    instance.uninitialise();

    if (! writer->flush())
        return renderError ("cannot write " + quoted (output) + ": the disk refused the data");

    // Deleting the writer closes the temporary file before it is renamed over the output.
    writer.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        return renderError ("cannot write " + quoted (output) + ": renaming the finished file into place failed");

    if (progressShown)
        err << "\n";

    return 0;
}

void RenderCommand::showProgress (double fraction, double secondsSoFar)
{
    constexpr double quietSeconds = 0.5;
    constexpr int width = 40;

    // Nothing is drawn until half a second has passed, so short renders print no bar; once drawn,
    // it updates on every block.
    if (! showsProgress || (secondsSoFar < quietSeconds && ! progressShown))
        return;

    // Example: a fraction of 0.5 draws 20 '#' and 20 spaces, then " 50%".
    const auto filled = (int) (fraction * width);
    err << "\rRendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
        << std::setw (3) << (int) (fraction * 100.0) << "%" << std::flush;
    progressShown = true;
}
