/*
 * Checks the host's view of the processor's parameters through HostParameterList. It publishes six
 * parameters in a fixed order and then a host-owned bypass at index 6. The tests compare each
 * entry's metadata with a table and check how values turn into text and text into values. They
 * also follow automation from the host to the processor and from the processor back to the host
 * record.
 */
#include "CorvaneAudioProcessor.h"
#include "CorvaneProcessorInspector.h"
#include "HostInstance.h"

#include <gtest/gtest.h>

namespace
{
    // One expected entry; normalisedDefault is in 0 to 1, so input's 0.5 is the middle of its
    // range, 0.00 dB.
    struct PublishedParameter
    {
        const char* id;
        const char* name;
        const char* shortName;
        float normalisedDefault;
        int numSteps;
        bool discrete;
    };

    // Rows are matched by index, so their order is part of what is tested, with the bypass last.
    const PublishedParameter expectedParameters[] {
        { "style",          "Style",         "Styl", 0.0f, 2048, false },
        { "strength",       "Strength",      "Stre", 1.0f, 2048, false },
        { "lofi",           "Lo-Fi",         "Lo-F", 0.0f, 2048, false },
        { "input",          "Input",         "Inpu", 0.5f, 2048, false },
        { "mix",            "Mix",           "Mix",  1.0f, 2048, false },
        { "output",         "Output",        "Outp", 0.5f, 2048, false },
        { "MasterBypassID", "Master Bypass", "Mast", 0.0f, 2,    true  },
    };

    class HostParameters : public testing::Test
    {
    protected:
        HostInstance instance;
        // Bound to the list owned by instance, which is declared first and so is constructed
        // before this reference is set.
        HostParameterList& parameters = instance.getParameters();

        // Records a failure naming the id when the lookup gives -1, but still returns the index.
        int indexOf (const char* id) const
        {
            const auto index = parameters.indexOf (id);
            EXPECT_GE (index, 0) << id;
            return index;
        }
    };
}

TEST_F (HostParameters, SixParametersInOrderThenTheBypass)
{
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& info = parameters.getInfo (i);
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (info.id, expected.id);
        EXPECT_EQ (info.name, expected.name);
        EXPECT_EQ (info.shortName, expected.shortName);
        EXPECT_EQ (info.defaultValue, expected.normalisedDefault);
        EXPECT_EQ (info.numSteps, expected.numSteps);
        EXPECT_EQ (info.discrete, expected.discrete);
        EXPECT_TRUE (info.automatable);
        EXPECT_FALSE (info.orientationInverted);
        EXPECT_EQ (info.isBypass, i == 6);
        EXPECT_EQ (parameters.getHostValue (i), expected.normalisedDefault);
    }

    EXPECT_FALSE (parameters.isBypassed());
    EXPECT_EQ (parameters.indexOf ("nothing"), -1);
}

// Text is never cut to the host's length: at length 4, input still gives "-24.00" (6 characters),
// and at length 1 style still gives "7".
TEST_F (HostParameters, TextForANormalisedValueIsWholeWhateverTheHostsLength)
{
    struct Case { const char* id; float normalised; int maximumLength; const char* text; };
    const Case cases[] {
        { "input",  0.0f,         4,  "-24.00" },
        { "input",  0.5f,         4,  "0.00" },
        { "output", 1.0f,         31, "24.00" },
        { "mix",    0.5f,         3,  "50.00" },
        { "lofi",   0.0f,         31, "0" },
        { "style",  7.0f / 19.0f, 1,  "7" },
        { "style",  1.0f,         31, "19" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parameters.getText (indexOf (c.id), c.normalised, c.maximumLength), c.text) << c.id << " " << c.normalised;
}

TEST_F (HostParameters, TypedTextIsClampedAndSnapped)
{
    // Parses through the host list, then maps the normalised result back to a plain value with the
    // parameter's own range.
    const auto plain = [this] (const char* id, const char* text)
    {
        const auto index = indexOf (id);
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (parameters.getParameter (index));
        return parameter.convertFrom0to1 (parameters.getValueForText (index, text));
    };

    // 30 is clamped to input's top of 24 and "-0.004" snaps to 0; units such as "dB" and "%" are
    // accepted; style 7.4 snaps to 7, and a style name that does not parse gives 0.
    EXPECT_EQ (plain ("input", "30"), 24.0f);
    EXPECT_EQ (plain ("input", "-0.004"), 0.0f);
    EXPECT_EQ (plain ("output", "-3 dB"), -3.0f);
    EXPECT_EQ (plain ("mix", "50 %"), 50.0f);
    EXPECT_EQ (plain ("style", "12"), 12.0f);
    EXPECT_EQ (plain ("style", "7.4"), 7.0f);
    EXPECT_EQ (plain ("style", "Classic 1"), 0.0f);
    EXPECT_EQ (plain ("strength", "-5"), 0.0f);

    // No non-finite text gives a NaN for any parameter, the bypass included.
    for (const auto* text : { "nan", "-NaN", "inf", "-inf" })
        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_FALSE (std::isnan (parameters.getValueForText (i, text))) << parameters.getInfo (i).id << " '" << text << "'";
}

TEST_F (HostParameters, HostAutomationReachesTheProcessorAtOnce)
{
    auto& processor = dynamic_cast<CorvaneAudioProcessor&> (instance.getProcessor());
    CorvaneProcessorInspector inspector (processor);

    const auto output = indexOf ("output");
    parameters.setValue (output, 0.25f);

    // Output spans -24 to 24 dB, so 0.25 is -24 + 0.25 * 48 = -12 dB, already cached by the
    // processor after the single setValue call.
    EXPECT_FLOAT_EQ (inspector.cachedOutputDb(), -12.0f);
    EXPECT_EQ (parameters.getValue (output), 0.25f);
    EXPECT_EQ (parameters.getHostValue (output), 0.25f);
}

TEST_F (HostParameters, TheHostsRecordFollowsChangesMadeByThePlugIn)
{
    // Index 4 in the processor's own list is mix; a change made on the plug-in side must show up
    // in the host record.
    auto* mix = instance.getProcessor().getParameters()[4];
    mix->setValueNotifyingHost (0.3f);

    EXPECT_FLOAT_EQ (parameters.getHostValue (indexOf ("mix")), 0.3f);
}

TEST_F (HostParameters, BypassIsTheHostsOwnParameter)
{
    // The processor has no bypass parameter and only six parameters; the bypass exists only in the
    // host list, as its seventh entry.
    EXPECT_EQ (instance.getProcessor().getBypassParameter(), nullptr);
    EXPECT_EQ (instance.getProcessor().getParameters().size(), 6);

    instance.setBypassed (true);
    EXPECT_TRUE (instance.isBypassed());
    EXPECT_EQ (parameters.getHostValue (indexOf ("MasterBypassID")), 1.0f);
    EXPECT_EQ (parameters.getText (indexOf ("MasterBypassID"), 1.0f, 31), "On");

    instance.setBypassed (false);
    EXPECT_FALSE (instance.isBypassed());
}
