/*
 * Small knob style: the constructor seeds the shared colour table, painting goes to drawKnob with
 * the arc 0.3 line widths inside the radius and a dot 1.4 line widths across (11.2 px when lineW
 * is 8).
 */
#include "SmallKnobLookAndFeel.h"

#include "KnobDrawing.h"

SmallKnobLookAndFeel::SmallKnobLookAndFeel()
{
    setKnobColours (*this);
}

void SmallKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                          juce::Slider& slider)
{
    drawKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider,
              KnobProportions { 0.3f, 1.4f });
}

juce::Slider::SliderLayout SmallKnobLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return juce::LookAndFeel_V2::getSliderLayout (slider);
}
