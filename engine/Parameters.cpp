#include "Parameters.h"

#include <cmath>

// Defined in this order, so they are built in it when the module loads.
const juce::String styleParamId { "style" };
const juce::String styleParamName { "Style" };
const juce::String strengthParamId { "strength" };
const juce::String strengthParamName { "Strength" };
const juce::String lofiParamId { "lofi" };
const juce::String lofiParamName { "Lo-Fi" };
const juce::String inputParamId { "input" };
const juce::String inputParamName { "Input" };
const juce::String mixParamId { "mix" };
const juce::String mixParamName { "Mix" };
const juce::String outputParamId { "output" };
const juce::String outputParamName { "Output" };

namespace
{
    // Values whose hundredfold truncates to zero get a zero text of their own,
    // so nothing is ever shown as a negative zero.
    juce::String twoDecimalsOrZero (float value, const char* zeroText)
    {
        const auto hundredths = (int) (value * 100.0f);

        if (hundredths == 0)
            return zeroText;

        return juce::String (value, 2);
    }
}

juce::String styleValueToText (float value, int)
{
    return juce::String ((int) (value + 0.5f));
}

juce::String percentValueToText (float value, int)
{
    return twoDecimalsOrZero (value, "0");
}

juce::String decibelValueToText (float value, int)
{
    return twoDecimalsOrZero (value, "0.00");
}

float styleTextToValue (const juce::String& text)
{
    const auto value = (float) text.getDoubleValue();

    // The framework's number reader accepts "nan"; a not-a-number would pass the
    // parameter's clamping, so it counts as text without a number.
    if (std::isnan (value))
        return 0.0f;

    return value;
}

float percentTextToValue (const juce::String& text)
{
    if (text == "0")
        return 0.0f;

    return styleTextToValue (text);
}

float decibelTextToValue (const juce::String& text)
{
    if (text == "0" || text == "0.00")
        return 0.0f;

    return styleTextToValue (text);
}
