/*
 * Declares the editor and three nested component types that together make up each control: a
 * slider, its value label and an invisible hover area, linked by raw pointers set in member
 * initialisers. Pointers to members declared further down are taken before those members are
 * built, which holds because they are only stored. Members are destroyed in reverse order, so the
 * look-and-feels, hover areas, labels and attachments all go before the sliders.
 */
#pragma once

#include "CorvaneAudioProcessor.h"
#include "HorizontalSliderLookAndFeel.h"
#include "LargeKnobLookAndFeel.h"
#include "SmallKnobLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The plug-in window: a background picture, three knobs and three horizontal
// sliders bound to the parameters, each with a value label shown on hover.
class CorvaneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Slider::Listener
{
public:
    // Declared ahead because HoverableSlider stores a pointer to it.
    class HoverableLabel;

    // A slider that shows its value label while hovered or pressed.
    class HoverableSlider : public juce::Slider
    {
    public:
        HoverableSlider (CorvaneAudioProcessorEditor* ownerEditor, HoverableLabel* label);
        ~HoverableSlider() override = default;

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseDown (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;

    private:
        // Not owned; every handler checks both pointers for null before use.
        CorvaneAudioProcessorEditor* owner;
        HoverableLabel* valueLabel;
    };

    // The value label: shown on hover, and a typed value sets its slider.
    class HoverableLabel : public juce::Label
    {
    public:
        HoverableLabel (CorvaneAudioProcessorEditor* ownerEditor, HoverableSlider* controlSlider);
        ~HoverableLabel() override = default;

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        // Turns typed text into a number and sets the slider.
        void textWasEdited() override;
        void editorShown (juce::TextEditor* textEditor) override;
        void editorAboutToBeHidden (juce::TextEditor* textEditor) override;

    private:
        // Not owned; owner may be null, and every handler checks it.
        CorvaneAudioProcessorEditor* owner;
        HoverableSlider* slider;
    };

    // Invisible, over the label's place: brings the hidden label up on hover.
    class LabelHoverArea : public juce::Component
    {
    public:
        LabelHoverArea (CorvaneAudioProcessorEditor* ownerEditor, HoverableLabel* valueLabel);
        ~LabelHoverArea() override = default;

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;

    private:
        // Not owned; both are checked for null before use.
        CorvaneAudioProcessorEditor* owner;
        HoverableLabel* label;
    };

    // The state is held by reference, so it must outlive the editor.
    CorvaneAudioProcessorEditor (CorvaneAudioProcessor& audioProcessor, juce::AudioProcessorValueTreeState& state);
    ~CorvaneAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged (juce::Slider* slider) override;

    // Called by the constructor; a repeat call does nothing.
    void initialiseControls();
    // Rewrites only labels that are visible or whose slider is hovered or pressed.
    void refreshValueLabels();
    // Two decimals, with any value that rounds to zero written as "0.00".
    juce::String formatValueText (float value) const;

    // The Style label's text for a slider value: the style's name, or "Unknown"
    // for an index outside the table.
    static juce::String styleTextForValue (double value);

private:
    // Shared by all three nested types; showing a label also refreshes its text and raises it
    // above its hover area.
    void showValueLabel (HoverableLabel* label);
    void hideValueLabel (HoverableLabel* label);

    // Each helper returns its six members in control order, built anew on each call.
    std::array<HoverableSlider*, 6> sliders() noexcept;
    std::array<HoverableLabel*, 6> valueLabels() noexcept;
    std::array<LabelHoverArea*, 6> hoverAreas() noexcept;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>*, 6> attachments() noexcept;

    // Each slider gets a pointer to its label, a member declared further down.
    HoverableSlider styleSlider { this, &styleValueLabel };
    HoverableSlider strengthSlider { this, &strengthValueLabel };
    HoverableSlider lofiSlider { this, &lofiValueLabel };
    HoverableSlider inputSlider { this, &inputValueLabel };
    HoverableSlider mixSlider { this, &mixValueLabel };
    HoverableSlider outputSlider { this, &outputValueLabel };

    // Filled by initialiseControls. Declared after the sliders, so each attachment is destroyed
    // before the slider it binds.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> styleAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> strengthAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> lofiAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> inputAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mixAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputAttachment;

    // Each label points back at its slider, which textWasEdited sets.
    HoverableLabel styleValueLabel { this, &styleSlider };
    HoverableLabel strengthValueLabel { this, &strengthSlider };
    HoverableLabel lofiValueLabel { this, &lofiSlider };
    HoverableLabel inputValueLabel { this, &inputSlider };
    HoverableLabel mixValueLabel { this, &mixSlider };
    HoverableLabel outputValueLabel { this, &outputSlider };

    // Each area points at the label it reveals.
    LabelHoverArea styleLabelHoverArea { this, &styleValueLabel };
    LabelHoverArea strengthLabelHoverArea { this, &strengthValueLabel };
    LabelHoverArea lofiLabelHoverArea { this, &lofiValueLabel };
    LabelHoverArea inputLabelHoverArea { this, &inputValueLabel };
    LabelHoverArea mixLabelHoverArea { this, &mixValueLabel };
    LabelHoverArea outputLabelHoverArea { this, &outputValueLabel };

    // Declared after the sliders and so destroyed first, which is why the destructor detaches them
    // from every slider.
    LargeKnobLookAndFeel largeKnobLookAndFeel;
    SmallKnobLookAndFeel smallKnobLookAndFeel;
    HorizontalSliderLookAndFeel horizontalSliderLookAndFeel;

    juce::AudioProcessorValueTreeState& valueTreeState;
    // Guards initialiseControls against a second run.
    bool controlsInitialised = false;

    // Decoded at the first paint that needs it.
    juce::Image backgroundImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneAudioProcessorEditor)
};
