/*
 * Builds the plug-in window: six sliders bound to parameters through attachments, each with an
 * editable value label that stays hidden until hovered and an invisible hover area over the
 * label's place. The tables in the anonymous namespace are indexed in control order, the same
 * order the editor's array helpers return, so one loop can configure and lay out every control.
 * Mouse events from slider, label and area all go to showValueLabel and hideValueLabel on the
 * editor. Slider changes and label edits both end in refreshValueLabels, which rewrites only
 * labels that are visible or whose slider is hovered or pressed. The background picture is decoded
 * at the first paint.
 */
#include "CorvaneAudioProcessorEditor.h"

#include "BackgroundPicture.h"
#include "Parameters.h"

#include <cmath>

namespace
{
    // Six controls. Every per-control table below and every array helper of the editor is indexed
    // 0 to 5 in the same order, so a change of count or order must touch all of them together.
    constexpr int numControls = 6;

    // Indexed by the rounded Style value. styleTextForValue reads any index past the end as
    // "Unknown", so the table's length bounds which names can appear.
    const char* const styleNames[] = {
        "Classic 1", "Classic 2", "Classic 3", "Classic 4", "Classic 5",
        "iPad Pro", "iPhone 12 Pro", "iPhone 12", "iPhone 13 Mini", "iPhone 13 Pro",
        "iPhone 13", "iPhone SE 2015", "iPhone SE 2021", "OnePlus 6", "Phone Booth A",
        "Phone Booth B", "Samsung Galaxy S4", "Samsung Galaxy S9", "Samsung Galaxy S10",
        "Samsung Galaxy S10+"
    };

    // Counted from the array itself, so adding a name needs no other change here.
    constexpr int numStyleNames = (int) (sizeof (styleNames) / sizeof (styleNames[0]));

    // Per control, in control order (Style, Strength, Lo-Fi, Input, Mix, Output).
    const juce::Slider::SliderStyle sliderStyles[numControls] = {
        juce::Slider::RotaryVerticalDrag, juce::Slider::RotaryVerticalDrag, juce::Slider::RotaryVerticalDrag,
        juce::Slider::LinearHorizontal, juce::Slider::LinearHorizontal, juce::Slider::LinearHorizontal
    };

    // Suffixes for the slider's own value text. The units appended to each label are in
    // labelUnits, and textWasEdited strips " %" and " dB" again, so a new unit here would also
    // need stripping there.
    const char* const valueSuffixes[numControls] = { "", " %", " %", " dB", " %", " dB" };
    const char* const labelUnits[numControls] = { "", " %", " %", " dB", " %", " dB" };
    // The text each label holds until it is first shown; refreshValueLabels replaces it only once
    // the label is visible or its slider is hovered or pressed.
    const char* const firstLabelTexts[numControls] = { "Style", "Strength", "Lo-Fi", "Input", "Mix", "Output" };

    // Fixed pixel rectangles (x, y, width, height) on the 800 by 500 window; resized places each
    // label 24 pixels above its slider's top.
    const juce::Rectangle<int> sliderBounds[numControls] = {
        { 613, 154, 158, 158 },
        { 64, 129, 72, 72 },
        { 64, 270, 72, 72 },
        { 50, 426, 218, 22 },
        { 291, 426, 218, 22 },
        { 532, 426, 218, 22 }
    };

    // Maps a control index to its parameter ID. The index must be 0 to 5, because nothing checks
    // it. The table holds pointers, so building it copies no strings.
    const juce::String& parameterIdFor (int index)
    {
        const juce::String* const ids[numControls] = { &styleParamId, &strengthParamId, &lofiParamId,
                                                       &inputParamId, &mixParamId, &outputParamId };
        return *ids[index];
    }
}

//==============================================================================
CorvaneAudioProcessorEditor::CorvaneAudioProcessorEditor (CorvaneAudioProcessor& audioProcessor,
                                                          juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (audioProcessor),
      valueTreeState (state)
{
    // Controls and attachments exist before setSize, whose resize calls resized to lay them out.
    initialiseControls();
    setSize (800, 500);

    // One size only: a wrapper that passes its host window's size on (the LV2
    // client does) would otherwise stretch the picture under controls that stay put.
    setResizeLimits (800, 500, 800, 500);
}

CorvaneAudioProcessorEditor::~CorvaneAudioProcessorEditor()
{
    // Listeners are removed first, so no slider change during teardown calls sliderValueChanged on
    // an editor that is being destroyed.
    for (auto* slider : sliders())
        slider->removeListener (this);

    // The look-and-feels are destroyed before the sliders that use them.
    for (auto* slider : sliders())
        slider->setLookAndFeel (nullptr);
}

//==============================================================================
std::array<CorvaneAudioProcessorEditor::HoverableSlider*, 6> CorvaneAudioProcessorEditor::sliders() noexcept
{
    // Same order as the tables; the pointers are to members and stay valid for the editor's
    // lifetime.
    return { &styleSlider, &strengthSlider, &lofiSlider, &inputSlider, &mixSlider, &outputSlider };
}

std::array<CorvaneAudioProcessorEditor::HoverableLabel*, 6> CorvaneAudioProcessorEditor::valueLabels() noexcept
{
    return { &styleValueLabel, &strengthValueLabel, &lofiValueLabel,
             &inputValueLabel, &mixValueLabel, &outputValueLabel };
}

std::array<CorvaneAudioProcessorEditor::LabelHoverArea*, 6> CorvaneAudioProcessorEditor::hoverAreas() noexcept
{
    return { &styleLabelHoverArea, &strengthLabelHoverArea, &lofiLabelHoverArea,
             &inputLabelHoverArea, &mixLabelHoverArea, &outputLabelHoverArea };
}

// Pointers to the holders themselves, so initialiseControls can create each attachment in place.
std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>*, 6>
CorvaneAudioProcessorEditor::attachments() noexcept
{
    return { &styleAttachment, &strengthAttachment, &lofiAttachment,
             &inputAttachment, &mixAttachment, &outputAttachment };
}

//==============================================================================
void CorvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Decoded here rather than through the framework's image cache, whose timer
    // would outlive the editor and be torn down on the host's thread at unload.
    if (! backgroundImage.isValid())
    {
        const auto picture = getBackgroundPicture();
        // loadFrom tells the format from the bytes.
        backgroundImage = juce::ImageFileFormat::loadFrom (picture.data, (size_t) picture.size);
    }

    // An undecodable picture gives an invalid image, which draws nothing.
    g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void CorvaneAudioProcessorEditor::resized()
{
    const auto controlSliders = sliders();
    const auto labels = valueLabels();
    const auto areas = hoverAreas();

    for (int i = 0; i < numControls; ++i)
    {
        // For example, the Style slider at (613, 154, 158, 158) gets its label at (613, 130, 158,
        // 20).
        const auto bounds = sliderBounds[i];
        controlSliders[(size_t) i]->setBounds (bounds);
        labels[(size_t) i]->setBounds (bounds.getX(), bounds.getY() - 24, bounds.getWidth(), 20);
        // The area covers exactly the label, so hovering where the hidden label would be brings it
        // up.
        areas[(size_t) i]->setBounds (labels[(size_t) i]->getBounds());
    }
}

//==============================================================================
void CorvaneAudioProcessorEditor::initialiseControls()
{
    // A second call does nothing; without this guard, attachments would be rebuilt and components
    // added again.
    if (controlsInitialised)
        return;

    const auto controlSliders = sliders();
    const auto labels = valueLabels();
    const auto areas = hoverAreas();
    const auto holders = attachments();
    // Same order as sliderStyles: the large knob for Style, the small knob for the two other
    // rotaries, and one shared look for the three linear sliders.
    juce::LookAndFeel* const lookAndFeels[numControls] = {
        &largeKnobLookAndFeel, &smallKnobLookAndFeel, &smallKnobLookAndFeel,
        &horizontalSliderLookAndFeel, &horizontalSliderLookAndFeel, &horizontalSliderLookAndFeel
    };

    for (int i = 0; i < numControls; ++i)
    {
        auto& slider = *controlSliders[(size_t) i];
        auto& label = *labels[(size_t) i];

        slider.setSliderStyle (sliderStyles[i]);
        // No built-in text box: the value is shown by the hover label instead.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, slider.getTextBoxWidth(), slider.getTextBoxHeight());
        slider.setTextValueSuffix (valueSuffixes[i]);
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentWhite);
        slider.setLookAndFeel (lookAndFeels[i]);
        addAndMakeVisible (slider);

        *holders[(size_t) i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            valueTreeState, parameterIdFor (i), slider);

        label.setText (firstLabelTexts[i], juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        // Editing starts on a single or double click, and losing focus keeps the typed text
        // instead of discarding it, so textWasEdited still runs.
        label.setEditable (true, true, false);
        label.setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha (0.7f));
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        // Added hidden; showValueLabel makes it visible. It is added before its hover area, so the
        // area lies above it until the label is brought to front.
        addChildComponent (label);

        // Always visible, it catches the hover over a label that is still hidden and so gets no
        // mouse events.
        addAndMakeVisible (*areas[(size_t) i]);
    }

    // Listeners are added only after every attachment exists, so the values the attachments push
    // into the sliders do not call sliderValueChanged; the refresh below writes the labels once
    // instead.
    for (auto* slider : controlSliders)
        slider->addListener (this);

    refreshValueLabels();
    controlsInitialised = true;
}

void CorvaneAudioProcessorEditor::refreshValueLabels()
{
    const auto controlSliders = sliders();
    const auto labels = valueLabels();

    for (int i = 0; i < numControls; ++i)
    {
        auto& slider = *controlSliders[(size_t) i];
        auto& label = *labels[(size_t) i];

        // Skips labels nobody can see. A hovered or pressed slider still counts, so the text is
        // current the moment its label appears.
        if (! (label.isVisible() || slider.isMouseOver (false) || slider.isMouseButtonDown (false)))
            continue;

        const auto value = slider.getValue();
        // Style shows a name; every other control shows a two-decimal number plus its unit, e.g.
        // Input at -3.5 reads "-3.50 dB".
        const auto text = i == 0 ? styleTextForValue (value)
                                 : formatValueText ((float) value) + labelUnits[i];
        label.setText (text, juce::dontSendNotification);
    }
}

void CorvaneAudioProcessorEditor::sliderValueChanged (juce::Slider*)
{
    // Any one slider's change refreshes all six; the hidden ones are skipped inside.
    refreshValueLabels();
}

juce::String CorvaneAudioProcessorEditor::formatValueText (float value) const
{
    // Values that would round to zero read "0.00", never "-0.00".
    const auto p = value * 100.0f;

    // A magnitude below 0.005 rounds to zero at two decimals. For example, -0.004 gives p = -0.4
    // and returns "0.00", while 0.25 formats as "0.25".
    if (p > -0.5f && p < 0.5f)
        return "0.00";

    return juce::String ((double) value, 2);
}

juce::String CorvaneAudioProcessorEditor::styleTextForValue (double value)
{
    // Rounds to the nearest index: 4.6 gives 5 and 4.4 gives 4.
    const auto index = (int) (value + 0.5);

    if (index >= 0 && index < numStyleNames)
        return styleNames[index];

    // For example, 20 is past the last of the 20 names.
    return "Unknown";
}

//==============================================================================
void CorvaneAudioProcessorEditor::showValueLabel (HoverableLabel* label)
{
    // Repeated enter events from slider, area and label do nothing once the label is up.
    if (label == nullptr || label->isVisible())
        return;

    // Made visible before the refresh, so refreshValueLabels no longer skips it and writes its
    // current value.
    label->setVisible (true);
    refreshValueLabels();
    // The label was added before its hover area and lies beneath it; bringing it to the front lets
    // it take the mouse for editing. The false argument leaves keyboard focus alone.
    label->toFront (false);
}

void CorvaneAudioProcessorEditor::hideValueLabel (HoverableLabel* label)
{
    if (label != nullptr && label->isVisible())
        label->setVisible (false);
}

//==============================================================================
CorvaneAudioProcessorEditor::HoverableSlider::HoverableSlider (CorvaneAudioProcessorEditor* ownerEditor,
                                                               HoverableLabel* label)
    : owner (ownerEditor), valueLabel (label)
{
}

void CorvaneAudioProcessorEditor::HoverableSlider::mouseEnter (const juce::MouseEvent&)
{
    if (owner != nullptr && valueLabel != nullptr)
        owner->showValueLabel (valueLabel);
}

void CorvaneAudioProcessorEditor::HoverableSlider::mouseExit (const juce::MouseEvent&)
{
    // While dragging, the pointer may leave the slider; the label then stays until mouseUp, which
    // hides it if the pointer ended outside.
    if (owner != nullptr && valueLabel != nullptr && ! isMouseButtonDown (false))
        owner->hideValueLabel (valueLabel);
}

void CorvaneAudioProcessorEditor::HoverableSlider::mouseDown (const juce::MouseEvent& event)
{
    // The base handler runs first so the slider's own drag behaviour is kept.
    juce::Slider::mouseDown (event);

    if (owner != nullptr && valueLabel != nullptr)
        owner->showValueLabel (valueLabel);
}

void CorvaneAudioProcessorEditor::HoverableSlider::mouseUp (const juce::MouseEvent& event)
{
    juce::Slider::mouseUp (event);

    if (owner != nullptr && valueLabel != nullptr && ! isMouseOver (false))
        owner->hideValueLabel (valueLabel);
}

//==============================================================================
CorvaneAudioProcessorEditor::HoverableLabel::HoverableLabel (CorvaneAudioProcessorEditor* ownerEditor,
                                                             HoverableSlider* controlSlider)
    : juce::Label ({}, {}), owner (ownerEditor), slider (controlSlider)
{
}

void CorvaneAudioProcessorEditor::HoverableLabel::mouseEnter (const juce::MouseEvent&)
{
    if (owner != nullptr)
        owner->showValueLabel (this);
}

void CorvaneAudioProcessorEditor::HoverableLabel::mouseExit (const juce::MouseEvent&)
{
    // An open text editor keeps the label up, so moving the pointer away does not close an edit in
    // progress.
    if (owner != nullptr && ! isBeingEdited())
        owner->hideValueLabel (this);
}

void CorvaneAudioProcessorEditor::HoverableLabel::textWasEdited()
{
    if (slider == nullptr)
        return;

    // Strips the units that refreshValueLabels appended: "12.50 dB" becomes 12.5. Text holding no
    // number parses as 0.
    const auto text = getText().replace (" %", "").replace (" dB", "").trim();
    auto value = text.getDoubleValue();

    // "nan" is no number, like text without one. Infinities ("inf", "-inf", an
    // overflowing exponent) are numbers beyond the range and go to its end, as
    // the parameters' own text parser takes them.
    if (std::isnan (value))
        value = 0.0;
    else if (std::isinf (value))
        value = value > 0.0 ? slider->getMaximum() : slider->getMinimum();

    // The slider keeps the value within its range. The synchronous notification reaches the
    // attachment and sliderValueChanged before this returns, so the label is rewritten with the
    // formatted value.
    slider->setValue (value, juce::sendNotificationSync);
}

void CorvaneAudioProcessorEditor::HoverableLabel::editorShown (juce::TextEditor* textEditor)
{
    juce::Label::editorShown (textEditor);

    // Keeps the label shown while typing, whatever the pointer does.
    if (owner != nullptr)
        owner->showValueLabel (this);
}

void CorvaneAudioProcessorEditor::HoverableLabel::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    juce::Label::editorAboutToBeHidden (textEditor);

    // When editing ends, the label hides only if the pointer is elsewhere.
    if (owner != nullptr && ! isMouseOver (false))
        owner->hideValueLabel (this);
}

//==============================================================================
CorvaneAudioProcessorEditor::LabelHoverArea::LabelHoverArea (CorvaneAudioProcessorEditor* ownerEditor,
                                                             HoverableLabel* valueLabel)
    : owner (ownerEditor), label (valueLabel)
{
}

void CorvaneAudioProcessorEditor::LabelHoverArea::mouseEnter (const juce::MouseEvent&)
{
    if (owner != nullptr && label != nullptr)
        owner->showValueLabel (label);
}

void CorvaneAudioProcessorEditor::LabelHoverArea::mouseExit (const juce::MouseEvent&)
{
    // When the label is brought to the front under the pointer, the area gets this exit; the
    // isMouseOver check keeps the label from hiding at that moment.
    if (owner != nullptr && label != nullptr && ! label->isBeingEdited() && ! label->isMouseOver (false))
        owner->hideValueLabel (label);
}
