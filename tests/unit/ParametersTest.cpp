/*
 * Checks the parameter layer: the text conversions used for display and typing, and the six float
 * parameters a freshly made processor exposes. Parameterised suites feed tables of
 * function-pointer cases through one assertion each. The plain tests construct a processor and
 * inspect its parameter list by index, relying on the order style, strength, lofi, input, mix,
 * output. Values are set through normalised values with host notification and read back in plain
 * units, so the snapping and clamping done by the ranges are observed end to end.
 */
#include "CorvaneAudioProcessor.h"
#include "Parameters.h"

#include <gtest/gtest.h>

namespace
{
    // One display case: a conversion taking a plain value and a maximum length, the value, and the
    // exact text it must give.
    struct ValueToTextCase
    {
        juce::String (*function) (float, int);
        float value;
        const char* expected;
    };

    // Lets the test framework name a failing case by its value and expected text rather than by
    // raw bytes.
    void PrintTo (const ValueToTextCase& c, std::ostream* os) { *os << c.value << " -> \"" << c.expected << "\""; }

    class ValueToText : public testing::TestWithParam<ValueToTextCase> {};

    TEST_P (ValueToText, GivesTheWholeTextWhateverTheLength)
    {
        const auto& c = GetParam();

        // The maximum length must not shorten the text: 0, 4 and 1024 all give the same string, so
        // the length passed in is ignored.
        for (const auto maximumLength : { 0, 4, 1024 })
            EXPECT_EQ (c.function (c.value, maximumLength), juce::String (c.expected)) << "value " << c.value;
    }

    // Percent text drops to "0" whenever the magnitude is under a hundredth, even for -0.009 with
    // no minus sign, and otherwise shows two decimals. Decibels always show two decimals, and
    // -0.004 rounds to "0.00" without a sign. Style rounds to the nearest integer with halves
    // going up, so 6.5 gives "7" and 6.49 gives "6".
    INSTANTIATE_TEST_SUITE_P (Parameters, ValueToText, testing::Values (
        ValueToTextCase { percentValueToText, 0.0f, "0" },
        ValueToTextCase { percentValueToText, 0.005f, "0" },
        ValueToTextCase { percentValueToText, -0.009f, "0" },
        ValueToTextCase { percentValueToText, 0.01f, "0.01" },
        ValueToTextCase { percentValueToText, 0.5f, "0.50" },
        ValueToTextCase { percentValueToText, 50.0f, "50.00" },
        ValueToTextCase { percentValueToText, 100.0f, "100.00" },
        ValueToTextCase { decibelValueToText, 0.0f, "0.00" },
        ValueToTextCase { decibelValueToText, -0.004f, "0.00" },
        ValueToTextCase { decibelValueToText, -0.01f, "-0.01" },
        ValueToTextCase { decibelValueToText, -24.0f, "-24.00" },
        ValueToTextCase { decibelValueToText, 24.0f, "24.00" },
        ValueToTextCase { styleValueToText, 7.0f, "7" },
        ValueToTextCase { styleValueToText, 6.5f, "7" },
        ValueToTextCase { styleValueToText, 7.4f, "7" },
        ValueToTextCase { styleValueToText, 6.49f, "6" },
        ValueToTextCase { styleValueToText, 0.0f, "0" },
        ValueToTextCase { styleValueToText, 19.0f, "19" }));

    // One typing case: a parser from text to a plain value, the text, and the exact float
    // expected.
    struct TextToValueCase
    {
        float (*function) (const juce::String&);
        const char* text;
        float expected;
    };

    void PrintTo (const TextToValueCase& c, std::ostream* os) { *os << "\"" << c.text << "\" -> " << c.expected; }

    class TextToValue : public testing::TestWithParam<TextToValueCase> {};

    TEST_P (TextToValue, ReadsTheLeadingNumber)
    {
        const auto& c = GetParam();
        EXPECT_EQ (c.function (c.text), c.expected) << "text '" << c.text << "'";
    }

    // Leading spaces are skipped and trailing units such as " dB" or " %" are ignored. Text that
    // does not begin with a number, such as "Classic 1", reads as 0.
    INSTANTIATE_TEST_SUITE_P (Parameters, TextToValue, testing::Values (
        TextToValueCase { decibelTextToValue, "0", 0.0f },
        TextToValueCase { decibelTextToValue, "0.00", 0.0f },
        TextToValueCase { decibelTextToValue, "-3 dB", -3.0f },
        TextToValueCase { decibelTextToValue, " 12.5", 12.5f },
        TextToValueCase { percentTextToValue, "0", 0.0f },
        TextToValueCase { percentTextToValue, "no number", 0.0f },
        TextToValueCase { percentTextToValue, "50 %", 50.0f },
        TextToValueCase { styleTextToValue, "Classic 1", 0.0f },
        TextToValueCase { styleTextToValue, "12", 12.0f },
        // Not-a-number reads as text without a number.
        TextToValueCase { styleTextToValue, "nan", 0.0f },
        TextToValueCase { percentTextToValue, "-NaN", 0.0f },
        TextToValueCase { decibelTextToValue, "NAN", 0.0f }));

    //==========================================================================
    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        // normalisedDefault is the default mapped into 0..1 on a linear range: input's 0 in
        // -24..24 gives 0.5, and strength's 100 in 0..100 gives 1.
        float start, end, interval, defaultValue, normalisedDefault;
    };

    // The six parameters as they must be, typed in literally.
    const ExpectedParameter expectedParameters[] {
        { "style",    "Style",    0.0f,   19.0f,  1.0f,  0.0f,   0.0f },
        { "strength", "Strength", 0.0f,   100.0f, 0.01f, 100.0f, 1.0f },
        { "lofi",     "Lo-Fi",    0.0f,   100.0f, 0.01f, 0.0f,   0.0f },
        { "input",    "Input",    -24.0f, 24.0f,  0.01f, 0.0f,   0.5f },
        { "mix",      "Mix",      0.0f,   100.0f, 0.01f, 100.0f, 1.0f },
        { "output",   "Output",   -24.0f, 24.0f,  0.01f, 0.0f,   0.5f },
    };

    // Index order is part of the contract, so a reordered layout fails even if every parameter
    // exists. Each parameter must also have version hint 1, no label, the generic category and a
    // linear, unskewed range, and must be automatable.
    TEST (Parameters, SixFloatParametersInOrderWithTheirRangesAndDefaults)
    {
        CorvaneAudioProcessor processor;
        const auto& parameters = processor.getParameters();
        ASSERT_EQ (parameters.size(), 6);

        for (int i = 0; i < 6; ++i)
        {
            const auto& expected = expectedParameters[i];
            auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
            ASSERT_NE (parameter, nullptr) << expected.id;

            EXPECT_EQ (parameter->getParameterID(), expected.id);
            EXPECT_EQ (parameter->getVersionHint(), 1);
            EXPECT_EQ (parameter->getName (1024), expected.name);
            EXPECT_EQ (parameter->getLabel(), juce::String());
            EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
            EXPECT_EQ (parameter->range.start, expected.start) << expected.id;
            EXPECT_EQ (parameter->range.end, expected.end) << expected.id;
            EXPECT_EQ (parameter->range.interval, expected.interval) << expected.id;
            EXPECT_EQ (parameter->range.skew, 1.0f) << expected.id;
            EXPECT_FALSE (parameter->range.symmetricSkew) << expected.id;
            EXPECT_EQ (parameter->get(), expected.defaultValue) << expected.id;
            // The cast reaches the base class's normalised default, which differs from the plain
            // default that get() returns.
            EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue(), expected.normalisedDefault) << expected.id;
            EXPECT_TRUE (parameter->isAutomatable());
            EXPECT_FALSE (parameter->isMetaParameter());
            EXPECT_FALSE (parameter->isOrientationInverted());
        }
    }

    // Every value of the five continuous parameters lies on the grid of the
    // single-precision hundredth above the range's start.
    TEST (Parameters, ContinuousValuesSnapToTheSinglePrecisionHundredth)
    {
        CorvaneAudioProcessor processor;

        // Index 0, the stepped style parameter, is left out; indices 1 to 5 are the continuous
        // ones.
        for (int i = 1; i < 6; ++i)
        {
            auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.getParameters()[i]);
            ASSERT_NE (parameter, nullptr);
            SCOPED_TRACE (parameter->getParameterID());

            // Widened to double, the interval equals the float nearest 0.01, so the grid is built
            // from that single-precision step and not from an exact hundredth.
            EXPECT_EQ ((double) parameter->range.interval, 0.009999999776482582);

            const auto start = parameter->range.start;
            const auto setAndRead = [parameter] (float plain)
            {
                // Going through the normalised value lets the range snap the plain value before
                // get() reads it back.
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
                return parameter->get();
            };

            // A third of a step above a grid point goes down to it, two thirds
            // go up to the next one, a hundredth higher.
            const auto gridPoint = setAndRead (start + 12.34f);
            EXPECT_EQ (setAndRead (start + 12.3433f), gridPoint);
            // The tolerance absorbs float rounding in the difference of two values near start +
            // 12.35.
            EXPECT_NEAR (setAndRead (start + 12.3467f) - gridPoint, 0.01f, 1.0e-5f);
        }
    }

    TEST (Parameters, TypedTextIsClampedAndSnapped)
    {
        CorvaneAudioProcessor processor;
        auto* input = processor.getParameters()[3];
        auto* style = processor.getParameters()[0];

        // Turns the normalised value from getValueForText back into plain units, so results read
        // in the parameter's own scale.
        const auto plain = [] (juce::AudioProcessorParameter* p, float normalised)
        {
            return dynamic_cast<juce::AudioParameterFloat*> (p)->convertFrom0to1 (normalised);
        };

        // Values beyond the range, infinities included, clamp to its ends. In-range values snap to
        // the nearest step: -0.004 goes to 0 and the style's 5.4 goes to 5.
        EXPECT_EQ (plain (input, input->getValueForText ("30")), 24.0f);
        EXPECT_EQ (plain (input, input->getValueForText ("-0.004")), 0.0f);
        EXPECT_EQ (plain (input, input->getValueForText ("inf")), 24.0f);
        EXPECT_EQ (plain (input, input->getValueForText ("-inf")), -24.0f);
        EXPECT_EQ (plain (style, style->getValueForText ("5.4")), 5.0f);

        // Whatever the parameter, NaN or infinite text never yields a NaN normalised value.
        for (const auto* text : { "nan", "-NaN", "inf", "-inf" })
            for (auto* parameter : processor.getParameters())
                EXPECT_FALSE (std::isnan (parameter->getValueForText (text))) << text;
    }
}
