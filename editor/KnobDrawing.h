#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The knob drawing both knob look-and-feels share; they differ only in where
// the value arc sits inside the rim and in the size of the dot.
struct KnobProportions
{
    float arcInset;   // arcRadius = radius - lineW * arcInset
    float thumbScale; // thumbWidth = lineW * thumbScale
};

// The colour table both knob look-and-feels start from: transparent arcs, so
// only the disc, the dot and the rim show unless a slider sets its own arc colours.
void setKnobColours (juce::LookAndFeel& lookAndFeel);

void drawKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider,
               KnobProportions proportions);
