/*
 * Tests what the plug-in tells the host: its IDs for each pair of layouts, its list of stem
 * formats, its published configurations, and its names. IDs are checked against schemeId, which
 * rebuilds them from the schemeLayouts table without consulting the processor. The HostDescription
 * fixture builds one HostPluginDescription from describePlugin for the whole suite and frees it
 * after the last test, so its tests only read it.
 */
#include "CorvaneAudioProcessor.h"
#include "HostDescription.h"

#include <gtest/gtest.h>

namespace
{
    // The framework's plug-in ID scheme, written out independently of the
    // processor: "jc" (native) or "jy" (AudioSuite), then one character each for
    // the input and output layout at its position in this list.
    const juce::AudioChannelSet schemeLayouts[] {
        // A layout's position in this array is its character's index in the alphabet, with
        // disabled at 0.
        juce::AudioChannelSet::disabled(),
        juce::AudioChannelSet::mono(),
        juce::AudioChannelSet::stereo(),
        juce::AudioChannelSet::createLCR(),
        juce::AudioChannelSet::createLCRS(),
        juce::AudioChannelSet::quadraphonic(),
        juce::AudioChannelSet::create5point0(),
        juce::AudioChannelSet::create5point1(),
        juce::AudioChannelSet::create6point0(),
        juce::AudioChannelSet::create6point1(),
        juce::AudioChannelSet::create7point0(),
        juce::AudioChannelSet::create7point1(),
        juce::AudioChannelSet::create7point0SDDS(),
        juce::AudioChannelSet::create7point1SDDS(),
        juce::AudioChannelSet::create7point0point2(),
        juce::AudioChannelSet::create7point1point2(),
        juce::AudioChannelSet::ambisonic (1),
        juce::AudioChannelSet::ambisonic (2),
        juce::AudioChannelSet::ambisonic (3),
    };

    // For example, LCR is at index 3 and alphabet[3] is 'd', so LCR in and out gives "jcdd"; mono
    // at index 1 gives "jcbb".
    juce::String schemeId (bool audioSuite, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        static const juce::String alphabet ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

        const auto indexOf = [] (const juce::AudioChannelSet& set)
        {
            // The index of the set in schemeLayouts, found by equality.
            return (int) (std::find (std::begin (schemeLayouts), std::end (schemeLayouts), set) - std::begin (schemeLayouts));
        };

        return juce::String (audioSuite ? "jy" : "jc") + alphabet[indexOf (in)] + alphabet[indexOf (out)];
    }

    class HostDescription : public testing::Test
    {
    protected:
        // Built once before the suite's first test and shared by all of them, since every test
        // only reads it.
        static void SetUpTestSuite() { description = new HostPluginDescription (describePlugin()); }
        static void TearDownTestSuite() { delete description; description = nullptr; }

        static HostPluginDescription* description;
    };

    HostPluginDescription* HostDescription::description = nullptr;
}

TEST (HostPluginIds, EveryPairOfStemFormatsGetsTheFrameworksIds)
{
    CorvaneAudioProcessor processor;

    auto formats = getHostStemFormats();
    // Disabled goes in front so that the list lines up with schemeLayouts index for index, which
    // the size check confirms.
    formats.insert (formats.begin(), getDisabledStemFormat());
    ASSERT_EQ (formats.size(), std::size (schemeLayouts));

    // Every input paired with every output, 19 by 19 pairs, with disabled included on either side.
    for (const auto& in : formats)
    {
        for (const auto& out : formats)
        {
            const auto ids = getPluginIds (processor, in.channelSet, out.channelSet);
            EXPECT_EQ (fourCharCodeToString (ids.native), schemeId (false, in.channelSet, out.channelSet)) << in.name << " -> " << out.name;
            EXPECT_EQ (fourCharCodeToString (ids.audioSuite), schemeId (true, in.channelSet, out.channelSet)) << in.name << " -> " << out.name;
        }
    }

    const auto lcr = juce::AudioChannelSet::createLCR();
    // A literal ID next to the computed ones, so an error shared by schemeId and the processor
    // would still be caught.
    EXPECT_EQ (fourCharCodeToString (getPluginIds (processor, lcr, lcr).native), "jcdd");
}

TEST (HostPluginIds, TheStemFormatsAreTheWrappersInItsOrder)
{
    const juce::StringArray expected { "Mono", "Stereo", "LCR", "LCRS", "Quad", "5.0", "5.1", "6.0", "6.1",
                                       "7.0 SDDS", "7.1 SDDS", "7.0 DTS", "7.1 DTS", "7.0.2", "7.1.2",
                                       "Ambisonics 1st order", "Ambisonics 2nd order", "Ambisonics 3rd order" };
    juce::StringArray names;

    for (const auto& format : getHostStemFormats())
        names.add (format.name);

    // Order is checked as well as names, because a format's position decides its ID character.
    EXPECT_EQ (names, expected);
    EXPECT_EQ (getHostStemFormats()[11].channelSet, juce::AudioChannelSet::create7point0());
    EXPECT_TRUE (getDisabledStemFormat().channelSet.isDisabled());
}

TEST_F (HostDescription, PublishesExactlyMonoThenStereo)
{
    struct Expected { juce::AudioChannelSet set; const char* native; const char* audioSuite; };
    const Expected expected[] { { juce::AudioChannelSet::mono(), "jcbb", "jybb" },
                                { juce::AudioChannelSet::stereo(), "jccc", "jycc" } };

    // Exactly two configurations: mono to mono, then stereo to stereo.
    ASSERT_EQ (description->configurations.size(), 2u);

    for (size_t i = 0; i < 2; ++i)
    {
        const auto& c = description->configurations[i];
        SCOPED_TRACE (expected[i].native);

        EXPECT_EQ (c.input.channelSet, expected[i].set);
        EXPECT_EQ (c.output.channelSet, expected[i].set);
        EXPECT_EQ (fourCharCodeToString (c.nativePluginId), expected[i].native);
        EXPECT_EQ (fourCharCodeToString (c.audioSuitePluginId), expected[i].audioSuite);
        EXPECT_EQ (fourCharCodeToString (c.manufacturerId), "Tkln");
        EXPECT_EQ (fourCharCodeToString (c.productId), "Crvn");
        // The same flags and four-character codes must hold for both configurations.
        EXPECT_TRUE (c.canBypass);
        EXPECT_FALSE (c.usesGenericEditor);
        EXPECT_TRUE (c.multiMonoSupport);
        EXPECT_TRUE (c.observesTransportState);
        EXPECT_FALSE (c.sideChainInput);
        EXPECT_EQ (c.auxiliaryOutputStems, 0);
        EXPECT_FALSE (c.midiInput);
        EXPECT_FALSE (c.midiOutput);
    }
}

TEST_F (HostDescription, NamesCategoryAndPackage)
{
    EXPECT_EQ (description->effectNames, juce::StringArray { "Corvane" });
    EXPECT_EQ (description->category, 0x2040u);
    EXPECT_EQ (description->numMeters, 0);
    EXPECT_EQ (description->manufacturerName, "Trelkin");
    EXPECT_EQ (description->packageNames, (juce::StringArray { "Corvane", "Corvane" }));
    EXPECT_EQ (description->versionCode, 65797);

    // Reverse-domain: a top-level domain, the maker and the plug-in, joined by dots.
    const auto parts = juce::StringArray::fromTokens (description->effectIdentifier, ".", {});
    // Exactly three parts, so a dot inside either name would fail here.
    ASSERT_EQ (parts.size(), 3);
    EXPECT_TRUE (parts[0].isNotEmpty() && parts[0].containsOnly ("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ (parts[1], "Trelkin");
    EXPECT_EQ (parts[2], "Corvane");
}
