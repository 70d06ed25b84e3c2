/*
 * Tests the plug-in editor that its processor builds: where its eighteen child widgets sit, how
 * each slider is bound to its parameter, how value labels are rewritten and parsed, how the
 * background is painted, and whether an editor can be opened and closed many times. The EditorTest
 * fixture owns one processor and the editor it creates. It gathers each control's slider, label
 * and area once through findControlWidgets, in the order of the controls table, so widgets[4] and
 * controls[4] both mean the mix control. Changes made through setParameter reach the widgets
 * asynchronously, which is why most tests pump messages before checking.
 */
#include "CorvaneAudioProcessor.h"
#include "CorvaneAudioProcessorEditor.h"
#include "EditorWidgets.h"
#include "MessagePump.h"
#include "Parameters.h"

#include <CorvaneBinaryData.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
    // Expected state of one control: the parameter it is bound to, the slider's and label's bounds
    // in editor coordinates, the label's text before it is ever shown, the slider style and the
    // value suffix.
    struct ControlExpectation
    {
        const char* parameterId;
        juce::Rectangle<int> sliderBounds;
        juce::Rectangle<int> labelBounds;
        const char* firstText;
        juce::Slider::SliderStyle style;
        const char* suffix;
    };

    // Each label has its slider's x and width, a height of 20, and sits 24 pixels above the
    // slider. For example, strength's slider starts at y 129 and its label at 105, which leaves a
    // four-pixel gap. The row order here fixes the widget indices used in every test.
    const ControlExpectation controls[6] = {
        { "style",    { 613, 154, 158, 158 }, { 613, 130, 158, 20 }, "Style",    juce::Slider::RotaryVerticalDrag, "" },
        { "strength", { 64, 129, 72, 72 },    { 64, 105, 72, 20 },   "Strength", juce::Slider::RotaryVerticalDrag, " %" },
        { "lofi",     { 64, 270, 72, 72 },    { 64, 246, 72, 20 },   "Lo-Fi",    juce::Slider::RotaryVerticalDrag, " %" },
        { "input",    { 50, 426, 218, 22 },   { 50, 402, 218, 20 },  "Input",    juce::Slider::LinearHorizontal,   " dB" },
        { "mix",      { 291, 426, 218, 22 },  { 291, 402, 218, 20 }, "Mix",      juce::Slider::LinearHorizontal,   " %" },
        { "output",   { 532, 426, 218, 22 },  { 532, 402, 218, 20 }, "Output",   juce::Slider::LinearHorizontal,   " dB" },
    };

    class EditorTest : public testing::Test
    {
    protected:
        // Member order matters: the processor is built first, the editor from createEditorIfNeeded
        // is then owned by the unique_ptr, and only then can findControlWidgets search it.
        EditorTest()
            : editor (static_cast<CorvaneAudioProcessorEditor*> (processor.createEditorIfNeeded())),
              widgets (findControlWidgets (*editor))
        {
        }

        ~EditorTest() override
        {
            // The processor is told first, so it no longer holds the editor as active when the
            // editor is destroyed on the next line.
            processor.editorBeingDeleted (editor.get());
            editor.reset();
            // Let pending attachment updates of the closed editor run out.
            pumpMessagesFor (5);
        }

        // Shorthand for the processor's parameter state, passed to setParameter and
        // parameterValue.
        juce::AudioProcessorValueTreeState& state() { return processor.getValueTreeState(); }

        // What the label does when an edit ends with new text: the text becomes the
        // label's, then textWasEdited runs. (Opening the text editor itself needs a
        // window on a screen: the screen tests do that.)
        void typeInto (int control, const juce::String& text)
        {
            // control indexes the controls table, 0 for style through 5 for output.
            auto& label = *widgets[(size_t) control].label;
            label.setText (text, juce::dontSendNotification);
            // Calling textWasEdited directly runs the parse-and-set path without a visible text
            // editor.
            label.textWasEdited();
        }

        // Declared before editor and widgets, so it is constructed before them and destroyed after
        // them.
        CorvaneAudioProcessor processor;
        std::unique_ptr<CorvaneAudioProcessorEditor> editor;
        // One entry per controls row, filled once at construction. The entries point into the
        // editor's children and must not be used after editor is reset.
        std::array<ControlWidgets, 6> widgets;
    };
}

// The eighteen children are three per control: a slider, a label, and an area that shares the
// label's bounds. Before any interaction the label is hidden and shows the control's name, while
// the slider and area are visible.
TEST_F (EditorTest, OpensAt800By500WithEighteenChildrenAtTheirPlaces)
{
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 500);
    ASSERT_EQ (editor->getNumChildComponents(), 18);
    EXPECT_FALSE (editor->isResizable());

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (controls[i].parameterId);
        const auto& w = widgets[(size_t) i];
        // ASSERT rather than EXPECT, because the bounds checks below dereference these pointers.
        ASSERT_NE (w.slider, nullptr);
        ASSERT_NE (w.label, nullptr);
        ASSERT_NE (w.area, nullptr);

        EXPECT_EQ (w.slider->getBounds(), controls[i].sliderBounds);
        EXPECT_EQ (w.label->getBounds(), controls[i].labelBounds);
        EXPECT_EQ (w.area->getBounds(), controls[i].labelBounds);

        EXPECT_TRUE (w.slider->isVisible());
        EXPECT_TRUE (w.area->isVisible());
        EXPECT_FALSE (w.label->isVisible());
        EXPECT_EQ (w.label->getText(), controls[i].firstText);
    }
}

// A wrapper sizes the editor to its host's window through the editor's
// constraints (the LV2 client does): it keeps its one size.
TEST_F (EditorTest, KeepsItsOneSizeWhenAWrapperPassesAnotherOn)
{
    // A larger size, a smaller size and a taller one all end at 800 by 500 through the
    // constraints.
    for (auto size : { juce::Point<int> (1280, 800), juce::Point<int> (400, 250), juce::Point<int> (800, 600) })
    {
        editor->setBoundsConstrained ({ size.x, size.y });
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (800, 500)) << size.x << " by " << size.y;
    }

    EXPECT_FALSE (editor->isResizable());
}

TEST_F (EditorTest, SetsUpEachControlAndBindsItToItsParameter)
{
    // Non-default values on one knob and one linear slider show that getValue follows the
    // parameter rather than a fixed starting value.
    setParameter (state(), "strength", 37.5f);
    setParameter (state(), "output", -7.25f);
    pumpMessagesFor (5);

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (controls[i].parameterId);
        auto& slider = *widgets[(size_t) i].slider;
        auto& label = *widgets[(size_t) i].label;
        // Range and step are read from the parameter itself, so a range changed in the parameter
        // definitions needs no change here.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (state().getParameter (controls[i].parameterId));
        const auto range = parameter->getNormalisableRange();

        EXPECT_EQ (slider.getSliderStyle(), controls[i].style);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (slider.getTextValueSuffix(), controls[i].suffix);
        EXPECT_EQ (slider.findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentWhite);
        EXPECT_DOUBLE_EQ (slider.getMinimum(), range.start);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), range.end);
        EXPECT_DOUBLE_EQ (slider.getInterval(), range.interval);
        EXPECT_DOUBLE_EQ (slider.getValue(), parameterValue (state(), controls[i].parameterId));

        EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_TRUE (label.isEditableOnSingleClick());
        EXPECT_TRUE (label.isEditableOnDoubleClick());
        EXPECT_FALSE (label.doesLossOfFocusDiscardChanges());
        // Colours are compared as packed ARGB values.
        EXPECT_EQ (label.findColour (juce::Label::backgroundColourId).getARGB(), 0xB2000000u);
        EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), 0xFFFFFFFFu);
    }

    // Index 0 uses the large-knob look, 1 and 2 the small-knob look, and 3 to 5 the
    // horizontal-slider look.
    EXPECT_NE (dynamic_cast<LargeKnobLookAndFeel*> (&widgets[0].slider->getLookAndFeel()), nullptr);
    for (int i : { 1, 2 })
        EXPECT_NE (dynamic_cast<SmallKnobLookAndFeel*> (&widgets[(size_t) i].slider->getLookAndFeel()), nullptr);
    for (int i : { 3, 4, 5 })
        EXPECT_NE (dynamic_cast<HorizontalSliderLookAndFeel*> (&widgets[(size_t) i].slider->getLookAndFeel()), nullptr);
}

TEST_F (EditorTest, MovingASliderSetsItsParameter)
{
    // A synchronous notification lets the attachment write the parameter before the next line
    // reads it, with no message pumping.
    widgets[4].slider->setValue (42.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameterValue (state(), "mix"), 42.0f);
}

TEST_F (EditorTest, SecondInitialisationChangesNothing)
{
    juce::Array<juce::Component*> before;
    for (auto* child : editor->getChildren())
        before.add (child);

    // A second call must neither add children nor replace any; the pointers are compared position
    // by position against the earlier list.
    editor->initialiseControls();

    ASSERT_EQ (editor->getNumChildComponents(), 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (editor->getChildComponent (i), before[i]);

    // Still one attachment per slider and the editor still listening.
    widgets[1].label->setVisible (true);
    // Only the shown strength label is rewritten, to two decimals plus its suffix; the hidden
    // style label keeps its name.
    widgets[1].slider->setValue (25.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameterValue (state(), "strength"), 25.0f);
    EXPECT_EQ (widgets[1].label->getText(), "25.00 %");
    EXPECT_EQ (widgets[0].label->getText(), "Style");
}

TEST_F (EditorTest, ResizedAgainAndAtOtherSizesKeepsTheSameBounds)
{
    for (auto size : { juce::Point<int> (800, 500), juce::Point<int> (1000, 300), juce::Point<int> (320, 640) })
    {
        // Bounds are fixed values rather than proportions, so any size followed by another resized
        // call leaves every slider and area where the table puts them.
        editor->setSize (size.x, size.y);
        editor->resized();

        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ (widgets[(size_t) i].slider->getBounds(), controls[i].sliderBounds);
            EXPECT_EQ (widgets[(size_t) i].area->getBounds(), controls[i].labelBounds);
        }
    }
}

TEST_F (EditorTest, FormatValueTextUsesTwoDecimalsAndNeverANegativeZero)
{
    // Values are rounded to two decimals. Small negatives that round to zero, such as -0.004,
    // print as 0.00 with no minus sign.
    const std::pair<float, const char*> cases[] = {
        { 50.0f, "50.00" }, { -24.0f, "-24.00" }, { -6.0f, "-6.00" }, { 12.5f, "12.50" },
        { 0.0f, "0.00" }, { 0.004f, "0.00" }, { -0.004f, "0.00" }, { -0.006f, "-0.01" },
        { 100.0f, "100.00" }, { 24.0f, "24.00" }, { 0.01f, "0.01" },
        // -0.005f is just above -0.005, so p is not inside and the two decimals read -0.00.
        { -0.005f, "-0.00" },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (editor->formatValueText (value), expected) << "value " << value;
}

TEST_F (EditorTest, StyleTextRoundsHalfUpAndIsUnknownOutsideTheTable)
{
    // The cases pin the edges. 4.49 gives index 4's name and 4.5 gives index 5's, so halves go up.
    // Values from -1.49 through 19.49 map to a name, while -1.5, 19.5 and anything beyond read
    // Unknown.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "Classic 1" }, { 4.0, "Classic 5" }, { 4.49, "Classic 5" }, { 4.5, "iPad Pro" },
        { 5.0, "iPad Pro" }, { 7.0, "iPhone 12" }, { 19.0, "Samsung Galaxy S10+" }, { 19.49, "Samsung Galaxy S10+" },
        { 19.5, "Unknown" }, { 25.0, "Unknown" }, { -1.5, "Unknown" }, { -1.49, "Classic 1" },
        { -0.004, "Classic 1" }, { -0.006, "Classic 1" }, { -0.5, "Classic 1" },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (CorvaneAudioProcessorEditor::styleTextForValue (value), expected) << "value " << value;
}

// The editor keeps its own copy of the names: the Style label shows the
// processor's name of every style.
TEST_F (EditorTest, StyleLabelShowsTheProcessorsNameOfEveryStyle)
{
    // Each step changes the value, which rewrites the shown label.
    setParameter (state(), "style", 19.0f);
    // Starting at 19 makes setting index 0 in the loop a real change, so the first step also
    // rewrites the label.
    pumpMessagesFor (5);
    widgets[0].label->setVisible (true);

    for (int index = 0; index < CorvaneAudioProcessor::numStyles; ++index)
    {
        setParameter (state(), "style", (float) index);
        pumpMessagesFor (5);
        // ASSERT, so a slider that has not caught up stops the loop before the label text is
        // blamed.
        ASSERT_EQ (widgets[0].slider->getValue(), (double) index);
        // Names come from the processor, so the editor's own copy must agree for all numStyles
        // entries.
        EXPECT_EQ (widgets[0].label->getText(), processor.getStyleName (index)) << "style " << index;
    }
}

TEST_F (EditorTest, ASliderChangeRewritesEveryShownLabelAndNoHiddenOne)
{
    setParameter (state(), "style", 5.0f);
    setParameter (state(), "input", -6.0f);
    setParameter (state(), "mix", 50.0f);
    pumpMessagesFor (5);

    widgets[0].label->setVisible (true);
    widgets[3].label->setVisible (true);

    // Moving the mix slider rewrites the two shown labels from their current parameter values:
    // style as its name, input with two decimals and " dB". The four hidden labels, mix's own
    // included, keep their first text.
    widgets[4].slider->setValue (75.0, juce::sendNotificationSync);

    EXPECT_EQ (widgets[0].label->getText(), "iPad Pro");
    EXPECT_EQ (widgets[3].label->getText(), "-6.00 dB");
    for (int i : { 1, 2, 4, 5 })
        EXPECT_EQ (widgets[(size_t) i].label->getText(), controls[i].firstText) << i;
}

TEST_F (EditorTest, AParameterChangeFromAnotherThreadReachesTheSliderAndAShownLabel)
{
    widgets[2].label->setVisible (true);

    // The parameter is set on a separate thread that is joined at once, so the change reaches the
    // editor only through the message thread. pumpMessagesUntil keeps pumping until the slider
    // shows 33.
    std::thread automation ([this] { setParameter (state(), "lofi", 33.0f); });
    automation.join();

    ASSERT_TRUE (pumpMessagesUntil ([this] { return widgets[2].slider->getValue() == 33.0; }));
    EXPECT_EQ (widgets[2].label->getText(), "33.00 %");
}

namespace
{
    // One typing case: the control index, the parameter value set beforehand, the typed text, and
    // the value that both parameter and slider must end at.
    struct TypedValue
    {
        int control;
        float before;
        const char* typed;
        float expected;
    };

    // Lets googletest print a case as its typed text and control number instead of raw bytes.
    void PrintTo (const TypedValue& value, std::ostream* stream)
    {
        *stream << "\"" << value.typed << "\" into label " << value.control;
    }

    // Reuses EditorTest, so each case gets a fresh processor and editor.
    class TypingTest : public EditorTest, public testing::WithParamInterface<TypedValue> {};

    // Parameter IDs in the same order as the controls table.
    const char* const controlIds[] = { "style", "strength", "lofi", "input", "mix", "output" };
}

TEST_P (TypingTest, SetsTheParameter)
{
    const auto& c = GetParam();
    const juce::String id = controlIds[c.control];
    // A known starting value, pumped through to the slider, shows that typing changes it. For
    // example, mix starts at 50 before "150" is typed.
    setParameter (state(), id, c.before);
    pumpMessagesFor (5);

    typeInto (c.control, c.typed);

    // Both the parameter and the slider are checked, so the typed value must also travel back
    // through the attachment.
    EXPECT_FLOAT_EQ (parameterValue (state(), id), c.expected);
    EXPECT_FLOAT_EQ ((float) widgets[(size_t) c.control].slider->getValue(), c.expected);
}

// The cases fix the parsing rules. Surrounding spaces and a trailing suffix are accepted. Values
// beyond the range are clamped, so "150" into mix gives 100. Text with no number ends at 0, so
// "loud" into lofi gives 0. Style takes an index directly.
INSTANTIATE_TEST_SUITE_P (Labels, TypingTest, testing::Values (
    TypedValue { 1, 50.0f, "12.5", 12.5f },
    TypedValue { 1, 50.0f, "12.5 %", 12.5f },
    TypedValue { 1, 50.0f, "  12.5 %  ", 12.5f },
    TypedValue { 3, 0.0f, "-6 dB", -6.0f },
    TypedValue { 5, 0.0f, "-6 dB", -6.0f },
    TypedValue { 4, 50.0f, "150", 100.0f },
    TypedValue { 2, 40.0f, "loud", 0.0f },
    TypedValue { 0, 2.0f, "7", 7.0f },
    // The number reader gives NaN for these: no number.
    TypedValue { 1, 40.0f, "nan", 0.0f },
    TypedValue { 1, 40.0f, "-nan", 0.0f },
    // Infinities, also from an overflowing exponent, are beyond the range's ends.
    TypedValue { 1, 40.0f, "inf", 100.0f },
    TypedValue { 1, 40.0f, "1e400", 100.0f },
    TypedValue { 4, 40.0f, "-1e400 %", 0.0f },
    TypedValue { 3, 5.0f, "-inf dB", -24.0f },
    TypedValue { 5, 0.0f, "-inf dB", -24.0f },
    TypedValue { 5, 0.0f, "inf", 24.0f },
    TypedValue { 0, 2.0f, "inf", 19.0f }));

TEST_F (EditorTest, TypedStyleIndexShowsItsNameWhenTheLabelIsShownAgain)
{
    // Typing 7 sets the style parameter. Showing the label and refreshing then displays index 7's
    // name rather than the digit.
    typeInto (0, "7");
    widgets[0].label->setVisible (true);
    editor->refreshValueLabels();
    EXPECT_EQ (widgets[0].label->getText(), "iPhone 12");
}

TEST_F (EditorTest, PaintStretchesThePictureOverTheBoundsAndDrawsNothingElse)
{
    // The embedded PNG is decoded here and drawn as the reference, so the editor's painting is
    // compared against the same picture.
    const auto picture = juce::ImageFileFormat::loadFrom (CorvaneBinaryData::background_png,
                                                          (size_t) CorvaneBinaryData::background_pngSize);
    ASSERT_TRUE (picture.isValid());

    for (auto size : { juce::Point<int> (800, 500), juce::Point<int> (1000, 300) })
    {
        editor->setSize (size.x, size.y);

        juce::Image painted (juce::Image::ARGB, size.x, size.y, true);
        {
            // The Graphics object is scoped so that drawing is finished before any pixel is read.
            juce::Graphics g (painted);
            editor->paint (g);
        }

        juce::Image expected (juce::Image::ARGB, size.x, size.y, true);
        {
            juce::Graphics g (expected);
            g.drawImage (picture, juce::Rectangle<float> (0.0f, 0.0f, (float) size.x, (float) size.y),
                         juce::RectanglePlacement::stretchToFit);
        }

        // Counts every pixel where the editor's painting and the reference differ; any extra
        // drawing or different scaling gives a non-zero count.
        int differing = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                differing += painted.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << size.x << " by " << size.y;
        // The picture reaches the far corner: it was stretched, not drawn at a fixed size.
        EXPECT_TRUE (painted.getPixelAt (size.x - 3, size.y - 3).isOpaque());
    }
}

//==============================================================================
TEST (EditorLifetime, OpensAndClosesFiftyTimesOnOneProcessor)
{
    // One processor serves all 50 editors, so anything a closed editor leaves behind would meet
    // the next one.
    CorvaneAudioProcessor processor;
    auto& state = processor.getValueTreeState();
    // A fixed seed gives the same parameter values on every run.
    juce::Random random (1234);

    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<CorvaneAudioProcessorEditor*> (editor.get()), nullptr);
        ASSERT_EQ (processor.getActiveEditor(), editor.get());

        const auto widgets = findControlWidgets (*editor);
        for (int i = 0; i < 6; ++i)
        {
            ASSERT_NE (widgets[(size_t) i].slider, nullptr);
            // Each new editor must read the current values, which the previous round randomised
            // after closing its editor.
            EXPECT_DOUBLE_EQ (widgets[(size_t) i].slider->getValue(), parameterValue (state, controlIds[i]));
            EXPECT_FALSE (widgets[(size_t) i].label->isVisible());
            EXPECT_EQ (widgets[(size_t) i].label->getText(), controls[i].firstText);
        }

        // On odd rounds one label is left shown before closing, cycling through the controls with
        // round % 6, so closing with an open label is covered too.
        if (round % 2 == 1)
            widgets[(size_t) (round % 6)].label->setVisible (true);

        // The same order as the fixture's destructor: unregister first, then destroy.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);

        // Parameters change while no editor exists, and the resulting messages are pumped before
        // the next editor opens.
        for (auto* id : controlIds)
        {
            auto* parameter = state.getParameter (id);
            parameter->setValueNotifyingHost (random.nextFloat());
        }

        pumpMessagesFor (2);
    }
}
