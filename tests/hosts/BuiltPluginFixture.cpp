#include "BuiltPluginFixture.h"

juce::String getFormatName (BuiltPluginFormat format)
{
    return format == BuiltPluginFormat::vst3 ? "VST3" : "LV2";
}

testing::internal::ParamGenerator<BuiltPluginFormat> allBuiltPluginFormats()
{
    return testing::Values (BuiltPluginFormat::vst3, BuiltPluginFormat::lv2);
}

std::string builtPluginTestName (const testing::TestParamInfo<BuiltPluginFormat>& info)
{
    return getFormatName (info.param).toStdString();
}

juce::OwnedArray<juce::PluginDescription> BuiltPluginFixture::scan()
{
    juce::OwnedArray<juce::PluginDescription> found;

    for (auto* format : formatManager.getFormats())
    {
        if (format->getName() != getFormatName (GetParam()))
            continue;

        if (GetParam() == BuiltPluginFormat::vst3)
        {
            format->findAllTypesForFile (found, CORVANE_BUILT_VST3);
        }
        else
        {
            // LV2 plug-ins are known by URI once their bundle's folder is searched.
            const juce::File bundle (CORVANE_BUILT_LV2);
            const auto uris = format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false);

            if (uris.contains (CORVANE_LV2_URI))
                format->findAllTypesForFile (found, CORVANE_LV2_URI);
        }
    }

    return found;
}

void BuiltPluginFixture::SetUp()
{
    formatManager.addFormat (new juce::VST3PluginFormat());
    formatManager.addFormat (new juce::LV2PluginFormat());

    auto found = scan();
    ASSERT_EQ (found.size(), 1) << "scanning the built " << getFormatName (GetParam()) << " binary";
    description = *found.getFirst();

    juce::String error;
    instance = formatManager.createPluginInstance (description, sampleRate, blockSize, error);
    ASSERT_NE (instance, nullptr) << error;
}

void BuiltPluginFixture::TearDown()
{
    instance.reset();
}
