/*
 * Shared knob painting. setKnobColours seeds a look-and-feel's colour table. drawKnob paints in
 * order a fixed dark green disc, a background arc, a value arc for enabled sliders, a dot on the
 * arc, and a one-pixel white rim last so it lies over the rest. The caller's KnobProportions set
 * how far inside the radius the arc runs and how large the dot is.
 */
#include "KnobDrawing.h"

#include <algorithm>
#include <cmath>

void setKnobColours (juce::LookAndFeel& lookAndFeel)
{
    lookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    lookAndFeel.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentWhite);
    lookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentWhite);
}

void drawKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider,
               KnobProportions proportions)
{
    // The disc and rim sit in the slider's own coordinates; with the framework's
    // layout for a knob without text box, x and y are 0, so they share the arcs' centre.
    const juce::Rectangle<float> discBounds (1.0f, 1.0f, (float) (width - 2), (float) (height - 2));

    // The disc colour is fixed rather than read from the colour table.
    g.setColour (juce::Colour::fromString ("FF096E00"));
    g.fillEllipse (discBounds);

    // Read through the slider, so colours a slider sets override the look-and-feel's transparent
    // defaults.
    const auto outline = slider.findColour (juce::Slider::rotarySliderOutlineColourId);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    const auto left = (float) x + 10.0f;
    const auto top = (float) y + 10.0f;
    // Clamped so a knob narrower than 20 px gives a zero-size box, not a negative one.
    const auto bw = std::max (0.0f, (float) width - 20.0f);
    const auto bh = std::max (0.0f, (float) height - 20.0f);

    // With width and height 100: bw is 80 and radius about 36.4, so lineW is min(18.2, 8) = 8.
    const auto radius = std::min (bw, bh) / 2.2f;
    // Linear in sliderPos: 0 gives the start angle and 1 the end angle.
    const auto toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto lineW = std::min (radius * 0.5f, 8.0f);
    const auto arcRadius = radius - lineW * proportions.arcInset;
    const auto cx = left + bw * 0.5f;
    const auto cy = top + bh * 0.5f;

    const juce::PathStrokeType stroke (lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path backgroundArc;
    backgroundArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (outline);
    g.strokePath (backgroundArc, stroke);

    // A disabled slider shows only the background arc and the dot.
    if (slider.isEnabled())
    {
        juce::Path valueArc;
        valueArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, toAngle, true);
        g.setColour (fill);
        g.strokePath (valueArc, stroke);
    }

    const auto thumbWidth = lineW * proportions.thumbScale;
    // Rotary angles count clockwise from twelve o'clock; subtracting half pi turns them into
    // cos/sin angles, and with y growing downward this lands the dot on the arc.
    const auto thumbX = cx + arcRadius * std::cos (toAngle - juce::MathConstants<float>::halfPi);
    const auto thumbY = cy + arcRadius * std::sin (toAngle - juce::MathConstants<float>::halfPi);

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (thumbX - thumbWidth * 0.5f, thumbY - thumbWidth * 0.5f, thumbWidth, thumbWidth);

    g.setColour (juce::Colours::white);
    g.drawEllipse (discBounds, 1.0f);
}
