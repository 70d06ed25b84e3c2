/*
 * Large knob style: the constructor seeds the shared colour table, painting goes to drawKnob with
 * the arc half a line width inside the radius and a dot 2.2 line widths across.
 */
#include "LargeKnobLookAndFeel.h"

#include "KnobDrawing.h"

LargeKnobLookAndFeel::LargeKnobLookAndFeel()
{
    setKnobColours (*this);
}

void LargeKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                          juce::Slider& slider)
{
    drawKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider,
              KnobProportions { 0.5f, 2.2f });
}

juce::Slider::SliderLayout LargeKnobLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // Calls the LookAndFeel_V2 layout explicitly.
    return juce::LookAndFeel_V2::getSliderLayout (slider);
}
