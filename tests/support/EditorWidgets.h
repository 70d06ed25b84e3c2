#pragma once

#include "CorvaneAudioProcessorEditor.h"

#include <array>

// The editor's widgets per control, found by their place among its children
// (slider, value label, hover area per control, in control order). Read them
// before any label is shown: showing one moves it to the front.
struct ControlWidgets
{
    CorvaneAudioProcessorEditor::HoverableSlider* slider = nullptr;
    CorvaneAudioProcessorEditor::HoverableLabel* label = nullptr;
    CorvaneAudioProcessorEditor::LabelHoverArea* area = nullptr;
};

inline void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float parameterValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return state.getRawParameterValue (id)->load();
}

inline std::array<ControlWidgets, 6> findControlWidgets (juce::Component& editor)
{
    std::array<ControlWidgets, 6> widgets;

    if (editor.getNumChildComponents() != 18)
        return widgets;

    for (int i = 0; i < 6; ++i)
    {
        widgets[(size_t) i].slider = dynamic_cast<CorvaneAudioProcessorEditor::HoverableSlider*> (editor.getChildComponent (3 * i));
        widgets[(size_t) i].label = dynamic_cast<CorvaneAudioProcessorEditor::HoverableLabel*> (editor.getChildComponent (3 * i + 1));
        widgets[(size_t) i].area = dynamic_cast<CorvaneAudioProcessorEditor::LabelHoverArea*> (editor.getChildComponent (3 * i + 2));
    }

    return widgets;
}
