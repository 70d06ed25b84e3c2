/*
 * Paints horizontal linear sliders from the colour table the constructor sets: a grey bar, the
 * stretch up to the thumb filled over it, then a round thumb on top.
 */
#include "HorizontalSliderLookAndFeel.h"

#include <algorithm>

HorizontalSliderLookAndFeel::HorizontalSliderLookAndFeel()
{
    setColour (juce::Slider::trackColourId, juce::Colour::fromString ("FF8a8a8a"));
    setColour (juce::Slider::backgroundColourId, juce::Colours::white);
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
}

void HorizontalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                    float sliderPos, float, float,
                                                    juce::Slider::SliderStyle style, juce::Slider&)
{
    // Every other slider style draws nothing here.
    if (style != juce::Slider::LinearHorizontal)
        return;

    // Colours come from this table only, so the look stays the same whatever
    // colours a slider component carries.
    const auto left = (float) x + 4.0f;
    const auto right = (float) ((x + width) - 4);
    const auto cy = (float) y + (float) height * 0.5f;

    g.setColour (findColour (juce::Slider::trackColourId));
    g.fillRoundedRectangle (left, cy - 2.0f, right - left, 4.0f, 2.0f);

    // Clamps the thumb to the bar's ends: with x 0 and width 100 the bar spans 4 to 96, so a
    // sliderPos of 120 puts the thumb at 96.
    const auto thumbX = left > sliderPos ? left : std::min (right, sliderPos);

    g.setColour (findColour (juce::Slider::backgroundColourId));
    g.fillRoundedRectangle (left, cy - 2.0f, thumbX - left, 4.0f, 2.0f);

    // A thumb 90% of the height: 18 px for height 20.
    const auto d = (float) (height * 0.9);
    g.setColour (findColour (juce::Slider::thumbColourId));
    g.fillEllipse (thumbX - d * 0.5f, cy - d * 0.5f, d, d);
}
