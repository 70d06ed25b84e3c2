/*
 * Builds the plug-in description a host reads, with one configuration per accepted pair of
 * main-bus formats, and renders it as text. describePlugin() creates a processor and tries every
 * input format in getHostStemFormats() against every output format. fullLayoutFromMainLayout()
 * decides which pairs are kept. Each kept pair is filled from the processor and the build's
 * plug-in constants. The processor is then destroyed, and the remaining fields come from constants
 * alone. toText() prints the result, spelling each four-character code as four characters.
 */
#include "HostDescription.h"

namespace
{
    // The layout the wrapper would run for a pair of main-bus formats, or nothing
    // when the processor cannot take that pair without changing the input again.
    std::optional<juce::AudioProcessor::BusesLayout> fullLayoutFromMainLayout (const juce::AudioProcessor& processor,
                                                                              const juce::AudioChannelSet& mainInput,
                                                                              const juce::AudioChannelSet& mainOutput)
    {
        // The wrapper starts from every bus enabled in its default layout.
        juce::AudioProcessor::BusesLayout currentLayout;

        // Starting from every bus's default layout gives each check below the other buses' formats
        // as context.
        for (const auto isInput : { true, false })
            for (int i = 0; i < processor.getBusCount (isInput); ++i)
                (isInput ? currentLayout.inputBuses : currentLayout.outputBuses).add (processor.getBus (isInput, i)->getDefaultLayout());

        // isLayoutSupported may rewrite currentLayout to the layout the processor would choose for
        // this main input.
        if (auto* bus = processor.getBus (true, 0))
            if (! bus->isLayoutSupported (mainInput, &currentLayout))
                return {};

        if (auto* bus = processor.getBus (false, 0))
            if (! bus->isLayoutSupported (mainOutput, &currentLayout))
                return {};

        // Checking the output may have moved the main input in currentLayout; a pair whose input
        // would shift is refused.
        if (processor.getBusCount (true) > 0 && currentLayout.inputBuses.getReference (0) != mainInput)
            return {};

        // All side buses are then disabled, leaving only the main pair, and the processor must
        // accept that layout as it stands.
        auto onlyMains = currentLayout;

        for (int i = 1; i < processor.getBusCount (true); ++i)
            onlyMains.inputBuses.getReference (i) = juce::AudioChannelSet::disabled();

        for (int i = 1; i < processor.getBusCount (false); ++i)
            onlyMains.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();

        if (processor.checkBusesLayoutSupported (onlyMains))
            return onlyMains;

        return {};
    }
}

const std::vector<HostStemFormat>& getHostStemFormats()
{
    using Set = juce::AudioChannelSet;

    // Built on the first call and shared afterwards. This order is the order in which
    // configurations are listed.
    static const std::vector<HostStemFormat> formats {
        { "Mono", Set::mono() },
        { "Stereo", Set::stereo() },
        { "LCR", Set::createLCR() },
        { "LCRS", Set::createLCRS() },
        { "Quad", Set::quadraphonic() },
        { "5.0", Set::create5point0() },
        { "5.1", Set::create5point1() },
        { "6.0", Set::create6point0() },
        { "6.1", Set::create6point1() },
        { "7.0 SDDS", Set::create7point0SDDS() },
        { "7.1 SDDS", Set::create7point1SDDS() },
        { "7.0 DTS", Set::create7point0() },
        { "7.1 DTS", Set::create7point1() },
        { "7.0.2", Set::create7point0point2() },
        { "7.1.2", Set::create7point1point2() },
        { "Ambisonics 1st order", Set::ambisonic (1) },
        { "Ambisonics 2nd order", Set::ambisonic (2) },
        { "Ambisonics 3rd order", Set::ambisonic (3) },
    };

    return formats;
}

HostStemFormat getDisabledStemFormat()
{
    // Stands in for a side on which the processor has no bus.
    return { "None", juce::AudioChannelSet::disabled() };
}

HostPluginIds getPluginIds (const juce::AudioProcessor& processor,
                            const juce::AudioChannelSet& mainInput,
                            const juce::AudioChannelSet& mainOutput)
{
    // The second call, with true, gives the id of the AudioSuite variant.
    return { (juce::uint32) processor.getAAXPluginIDForMainBusConfig (mainInput, mainOutput, false),
             (juce::uint32) processor.getAAXPluginIDForMainBusConfig (mainInput, mainOutput, true) };
}

HostPluginDescription describePlugin()
{
    // The processor exists only to be queried and is destroyed before the constant fields are
    // filled.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    HostPluginDescription description;

    description.effectNames = processor->getAlternateDisplayNames();
    description.effectNames.insert (0, JucePlugin_Name);
    // The build's name goes in first. removeDuplicates(false) drops exact, case-sensitive repeats
    // and keeps first occurrences, so the build's name stays at the front.
    description.effectNames.removeDuplicates (false);

    description.category = (juce::uint32) JucePlugin_AAXCategory;

    // Meter categories carry 2 in their upper sixteen bits.
    for (auto* parameter : processor->getParameters())
        if ((((unsigned int) parameter->getCategory()) >> 16) == 2)
            ++description.numMeters;

    const auto& formats = getHostStemFormats();
    // A side with no bus runs its loop once with the disabled format. For example, no input bus
    // and 18 formats give 1 × 18 pairs to try.
    const auto numIns = processor->getBusCount (true) > 0 ? (int) formats.size() : 0;
    const auto numOuts = processor->getBusCount (false) > 0 ? (int) formats.size() : 0;

    for (int in = 0; in < juce::jmax (numIns, 1); ++in)
    {
        const auto inputFormat = numIns > 0 ? formats[(size_t) in] : getDisabledStemFormat();

        for (int out = 0; out < juce::jmax (numOuts, 1); ++out)
        {
            const auto outputFormat = numOuts > 0 ? formats[(size_t) out] : getDisabledStemFormat();

            // Pairs the processor cannot take as a main-only layout are skipped, so the list may
            // hold fewer than all pairs.
            const auto layout = fullLayoutFromMainLayout (*processor, inputFormat.channelSet, outputFormat.channelSet);

            if (! layout.has_value())
                continue;

            HostConfiguration configuration;
            configuration.input = inputFormat;
            configuration.output = outputFormat;
            configuration.manufacturerId = (juce::uint32) JucePlugin_AAXManufacturerCode;
            configuration.productId = (juce::uint32) JucePlugin_AAXProductId;
            configuration.canBypass = ! JucePlugin_AAXDisableBypass;
            configuration.usesGenericEditor = ! processor->hasEditor();
            // The ids are taken from the accepted layout's main sets, not from the formats as
            // listed.
            const auto ids = getPluginIds (*processor, layout->getMainInputChannelSet(), layout->getMainOutputChannelSet());
            configuration.nativePluginId = ids.native;
            configuration.audioSuitePluginId = ids.audioSuite;
            configuration.multiMonoSupport = ! JucePlugin_AAXDisableMultiMono;
            configuration.observesTransportState = true;
            configuration.sideChainInput = layout->getChannelSet (true, 1) == juce::AudioChannelSet::mono();
            // One less than the output bus count, clamped to 0..15: three output buses give 2, and
            // a single bus gives 0.
            configuration.auxiliaryOutputStems = juce::jmax (0, juce::jmin (15, layout->outputBuses.size() - 1));
            configuration.midiInput = processor->acceptsMidi() || processor->isMidiEffect();
            configuration.midiOutput = processor->producesMidi() || processor->isMidiEffect();

            description.configurations.push_back (configuration);
        }
    }

    // Everything below reads build constants only, so the processor can go here.
    processor.reset();

    // The identifier macro is turned into a string literal as it stands.
    description.effectIdentifier = JUCE_STRINGIFY (JucePlugin_AAXIdentifier);
    description.manufacturerName = JucePlugin_Manufacturer;
    description.packageNames.add (JucePlugin_Desc);
    description.packageNames.add (JucePlugin_Name);
    description.versionCode = JucePlugin_VersionCode;

    return description;
}

juce::String fourCharCodeToString (juce::uint32 code)
{
    juce::String text;

    // The most significant byte comes first: 0x41424344 becomes "ABCD".
    for (int shift = 24; shift >= 0; shift -= 8)
        text << (char) ((code >> shift) & 0xff);

    return text;
}

juce::String toText (const HostPluginDescription& description)
{
    const auto yesNo = [] (bool value) { return juce::String (value ? "yes" : "no"); };

    juce::String text;
    // The version code is printed in decimal and again in hex; the category is cast to int for its
    // hex form.
    text << "Effect identifier: " << description.effectIdentifier << "\n"
         << "Names:             " << description.effectNames.joinIntoString (", ") << "\n"
         << "Manufacturer:      " << description.manufacturerName << "\n"
         << "Package names:     " << description.packageNames.joinIntoString (", ") << "\n"
         << "Version code:      " << description.versionCode << " (0x" << juce::String::toHexString (description.versionCode) << ")\n"
         << "Category:          0x" << juce::String::toHexString ((int) description.category) << "\n"
         << "Meters:            " << description.numMeters << "\n"
         << "Configurations:    " << (int) description.configurations.size() << "\n";

    for (const auto& c : description.configurations)
    {
        text << "  " << c.input.name << " -> " << c.output.name << "\n"
             << "    manufacturer ID " << fourCharCodeToString (c.manufacturerId)
             << ", product ID " << fourCharCodeToString (c.productId) << "\n"
             << "    native plug-in ID " << fourCharCodeToString (c.nativePluginId)
             << ", AudioSuite plug-in ID " << fourCharCodeToString (c.audioSuitePluginId) << "\n"
             << "    can bypass " << yesNo (c.canBypass)
             << ", generic editor " << yesNo (c.usesGenericEditor)
             << ", multi-mono " << yesNo (c.multiMonoSupport)
             << ", observes transport " << yesNo (c.observesTransportState) << "\n"
             << "    side-chain " << yesNo (c.sideChainInput)
             << ", auxiliary output stems " << c.auxiliaryOutputStems
             << ", MIDI in " << yesNo (c.midiInput)
             << ", MIDI out " << yesNo (c.midiOutput) << "\n";
    }

    return text;
}
