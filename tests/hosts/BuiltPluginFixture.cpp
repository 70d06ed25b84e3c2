/*
 * Helpers for tests that host this build's VST3 and LV2 binaries: format names for test output, a
 * scanner that finds and instantiates one binary, a parameter lookup by name, and a fixture giving
 * each format one instance. BuiltPlugin registers both formats, scans for the wanted one and keeps
 * a description only when exactly one turns up; createInstance builds from that description. SetUp
 * follows that order, and TearDown releases the instance before the BuiltPlugin whose format
 * manager created it.
 */
#include "BuiltPluginFixture.h"

juce::String getFormatName (BuiltPluginFormat format)
{
    // Any value other than vst3 is named LV2.
    return format == BuiltPluginFormat::vst3 ? "VST3" : "LV2";
}

void PrintTo (BuiltPluginFormat format, std::ostream* stream)
{
    *stream << getFormatName (format);
}

testing::internal::ParamGenerator<BuiltPluginFormat> allBuiltPluginFormats()
{
    return testing::Values (BuiltPluginFormat::vst3, BuiltPluginFormat::lv2);
}

std::string builtPluginTestName (const testing::TestParamInfo<BuiltPluginFormat>& info)
{
    return getFormatName (info.param).toStdString();
}

BuiltPlugin::BuiltPlugin (BuiltPluginFormat format)
{
    formatManager.addFormat (new juce::VST3PluginFormat());
    formatManager.addFormat (new juce::LV2PluginFormat());

    auto descriptions = scan (format);
    // Zero or several results both count as not found, leaving the description at its default.
    found = descriptions.size() == 1;
    EXPECT_TRUE (found) << "scanning the built " << getFormatName (format) << " binary found " << descriptions.size();

    if (found)
        description = *descriptions.getFirst();
}

juce::OwnedArray<juce::PluginDescription> BuiltPlugin::scan (BuiltPluginFormat wanted)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;

    for (auto* format : formatManager.getFormats())
    {
        // Both formats are registered, so only the one whose name matches is scanned.
        if (format->getName() != getFormatName (wanted))
            continue;

        if (wanted == BuiltPluginFormat::vst3)
        {
            format->findAllTypesForFile (descriptions, CORVANE_BUILT_VST3);
        }
        else
        {
            // LV2 plug-ins are known by URI once their bundle's folder is searched.
            const juce::File bundle (CORVANE_BUILT_LV2);
            const auto uris = format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false);

            // When the URI is not among those found, no description is added and the constructor
            // reports zero.
            if (uris.contains (CORVANE_LV2_URI))
                format->findAllTypesForFile (descriptions, CORVANE_LV2_URI);
        }
    }

    return descriptions;
}

std::unique_ptr<juce::AudioPluginInstance> BuiltPlugin::createInstance (double rate, int maximumBlockSize)
{
    // Returns null without a failure of its own, since the constructor already reported the
    // missing plug-in.
    if (! found)
        return {};

    juce::String error;
    auto created = formatManager.createPluginInstance (description, rate, maximumBlockSize, error);
    EXPECT_NE (created, nullptr) << error;
    return created;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

void BuiltPluginFixture::SetUp()
{
    plugin = std::make_unique<BuiltPlugin> (GetParam());
    ASSERT_TRUE (plugin->wasFound());
    description = plugin->getDescription();
    instance = plugin->createInstance();
    ASSERT_NE (instance, nullptr);
}

void BuiltPluginFixture::TearDown()
{
    instance.reset();
    plugin.reset();
}
