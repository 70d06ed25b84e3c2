/*
 * Tests the plug-in's editor through an X display. The fixture sets the six parameters to known
 * start values, opens the editor as a focused top-level window and parks the pointer over empty
 * picture. Each test then sends pointer moves, clicks and typing through xdotool, pumping the
 * message loop after each step so the editor receives the events. It checks label visibility and
 * text, the value tree state's values, and the gesture begins and ends a listener hears. Index i
 * means the same control in parameterIds, startValues, startTexts and widgets.
 */
#include "CorvaneAudioProcessor.h"
#include "CorvaneAudioProcessorEditor.h"
#include "EditorWidgets.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

// Drives the editor in a real top-level window with real pointer and key events
// (xdotool, through the X server). run-on-screen.sh provides the screen.
namespace
{
    // These arrays run in parallel with widgets. startTexts gives the label text expected for each
    // entry of startValues, for example style 5 as "iPad Pro" and mix 80 as "80.00 %".
    const char* const parameterIds[] = { "style", "strength", "lofi", "input", "mix", "output" };
    const float startValues[] = { 5.0f, 50.0f, 25.0f, -6.0f, 80.0f, 3.0f };
    const char* const startTexts[] = { "iPad Pro", "50.00 %", "25.00 %", "-6.00 dB", "80.00 %", "3.00 dB" };

    // A place over the picture where no control or label is.
    const juce::Point<int> nowhere { 400, 250 };

    // The gestures a host hears of, per parameter index.
    class GestureCounter : public juce::AudioProcessorListener
    {
    public:
        // Value changes are ignored. Only gesture begins and ends are counted, keyed by parameter
        // index.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

        // A missing key means no gesture was heard. Comparing against a map of { index, 1 }
        // therefore checks for exactly one gesture on that parameter and none on any other.
        std::map<int, int> begins, ends;
    };

    // Searches by parameter ID, which only AudioProcessorParameterWithID carries. It returns -1
    // when no parameter matches, and then no gesture map can compare equal.
    int parameterIndex (juce::AudioProcessor& processor, const juce::String& id)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                if (withId->paramID == id)
                    return parameter->getParameterIndex();

        return -1;
    }

    // Runs the command through the shell and reports success only on exit status 0. The arguments
    // are passed unquoted.
    bool xdotool (const juce::String& arguments)
    {
        return std::system (("xdotool " + arguments).toRawUTF8()) == 0;
    }

    class EditorOnScreen : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // This is checked first because a failed ASSERT in SetUp stops the test before any
            // window is made.
            ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
                << "run through run-on-screen.sh";

            // The values are set before the editor exists, so it is built showing them.
            for (int i = 0; i < 6; ++i)
                setParameter (state(), parameterIds[i], startValues[i]);

            // The processor creates the editor. The fixture owns it through the unique_ptr, and
            // TearDown tells the processor before destroying it.
            editor.reset (static_cast<CorvaneAudioProcessorEditor*> (processor.createEditorIfNeeded()));
            widgets = findControlWidgets (*editor);

            editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            editor->setVisible (true);
            editor->toFront (true);

            // Waits up to 10 seconds for a peer that is showing and focused. Keys typed through
            // xdotool reach only the focused window.
            ASSERT_TRUE (pumpMessagesUntil ([this]
            {
                auto* peer = editor->getPeer();
                return peer != nullptr && editor->isShowing() && peer->isFocused();
            }, 10000)) << "the window was not mapped and focused";

            pumpMessagesFor (100);
            // Parking the pointer over empty picture leaves every label hidden when a test begins.
            moveTo (nowhere);
        }

        void TearDown() override
        {
            // editor stays null when the DISPLAY check failed.
            if (editor != nullptr)
            {
                processor.editorBeingDeleted (editor.get());
                editor.reset();
            }

            // Lets messages still queued after the window goes be delivered before the next test.
            pumpMessagesFor (20);
        }

        juce::AudioProcessorValueTreeState& state() { return processor.getValueTreeState(); }

        // xdotool takes screen coordinates, so points local to the editor are converted here.
        juce::Point<int> onScreen (juce::Point<int> local) const { return editor->localPointToGlobal (local); }

        void moveTo (juce::Point<int> local)
        {
            const auto p = onScreen (local);
            // No --sync: it waits for a motion that never comes when the pointer is already there.
            ASSERT_TRUE (xdotool ("mousemove " + juce::String (p.x) + " " + juce::String (p.y)));
            // 30 ms of pumping lets the motion reach the component under the pointer before the
            // next step.
            pumpMessagesFor (30);
        }

        void run (const juce::String& arguments)
        {
            ASSERT_TRUE (xdotool (arguments));
            pumpMessagesFor (30);
        }

        bool becomesVisible (int control)
        {
            return pumpMessagesUntil ([this, control] { return widgets[(size_t) control].label->isVisible(); });
        }

        bool becomesHidden (int control)
        {
            return pumpMessagesUntil ([this, control] { return ! widgets[(size_t) control].label->isVisible(); });
        }

        // Stays as it is for a while: for things that must not happen.
        bool staysVisible (int control, bool visible)
        {
            return ! pumpMessagesUntil ([this, control, visible]
            {
                return widgets[(size_t) control].label->isVisible() != visible;
            }, 300);
        }

        juce::Point<int> sliderCentre (int control) const { return widgets[(size_t) control].slider->getBounds().getCentre(); }
        juce::Point<int> labelCentre (int control) const { return widgets[(size_t) control].area->getBounds().getCentre(); }

        // Comes into the label's place, clicks, and waits for the text editor.
        void startEditing (int control)
        {
            // The label shows only on hover, so the pointer comes to it before the click that
            // opens the text editor.
            moveTo (labelCentre (control));
            ASSERT_TRUE (becomesVisible (control));
            run ("click 1");
            ASSERT_TRUE (pumpMessagesUntil ([this, control] { return widgets[(size_t) control].label->isBeingEdited(); }));
        }

        CorvaneAudioProcessor processor;
        std::unique_ptr<CorvaneAudioProcessorEditor> editor;
        // Found once in SetUp and used by every test. Entry i belongs to parameterIds[i].
        std::array<ControlWidgets, 6> widgets;
    };
}

TEST_F (EditorOnScreen, HoveringAControlShowsItsLabelWithTheValueAndLeavingHidesIt)
{
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (parameterIds[i]);
        // Each control is checked in turn and left hidden again, so the next control starts from
        // the same state.
        moveTo (sliderCentre (i));
        ASSERT_TRUE (becomesVisible (i));
        EXPECT_EQ (widgets[(size_t) i].label->getText(), startTexts[i]);

        moveTo (nowhere);
        EXPECT_TRUE (becomesHidden (i));
    }
}

TEST_F (EditorOnScreen, DraggingKeepsTheLabelUntilReleasedOffTheControl)
{
    moveTo (sliderCentre (1));
    ASSERT_TRUE (becomesVisible (1));
    // The button is held while the pointer leaves the control. The label must stay until the
    // button is released.
    run ("mousedown 1");

    moveTo (sliderCentre (1).translated (0, -20));
    moveTo (nowhere);
    EXPECT_TRUE (staysVisible (1, true));

    run ("mouseup 1");
    EXPECT_TRUE (becomesHidden (1));

    // Released on the control, the label stays until the mouse leaves.
    moveTo (sliderCentre (4));
    ASSERT_TRUE (becomesVisible (4));
    run ("mousedown 1");
    moveTo (sliderCentre (4).translated (30, 0));
    run ("mouseup 1");
    EXPECT_TRUE (staysVisible (4, true));
    // The label shows the slider's current value through formatValueText followed by " %", and not
    // the start text.
    EXPECT_EQ (widgets[4].label->getText(), editor->formatValueText ((float) widgets[4].slider->getValue()) + " %");

    moveTo (nowhere);
    EXPECT_TRUE (becomesHidden (4));
}

// Knobs turn with vertical drags, upwards to raise; the sliders follow the
// mouse from where it is pressed.
TEST_F (EditorOnScreen, DraggingAControlSetsItsParameterInOneGesture)
{
    struct Drag
    {
        int control;
        juce::Point<int> by;
        // by is the drag in pixels. raises is whether the value should end up above where it
        // began.
        bool raises;
    };

    // Controls 0 to 2 are knobs dragged vertically, where a negative y raises. Controls 3 to 5 are
    // sliders dragged along x.
    const Drag drags[] = {
        { 0, { 0, -60 }, true }, { 1, { 0, -40 }, true }, { 2, { 0, 40 }, false },
        { 3, { 60, 0 }, true }, { 4, { -60, 0 }, false }, { 5, { 60, 0 }, true },
    };

    GestureCounter gestures;
    processor.addListener (&gestures);

    for (const auto& drag : drags)
    {
        const juce::String id = parameterIds[drag.control];
        SCOPED_TRACE (id);
        // The counters are cleared for each drag so that they hold only this drag's gestures.
        gestures.begins.clear();
        gestures.ends.clear();
        const auto before = parameterValue (state(), id);

        const auto from = sliderCentre (drag.control);
        moveTo (from);
        run ("mousedown 1");
        // Stopping halfway gives the slider two separate motion events during one press.
        moveTo (from + drag.by / 2);
        moveTo (from + drag.by);
        run ("mouseup 1");
        // The value is read only after the gesture has ended, so the drag is complete.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! gestures.ends.empty(); })) << "no gesture ended";

        const auto after = parameterValue (state(), id);
        EXPECT_EQ (after > before, drag.raises) << before << " to " << after;
        EXPECT_NE (after, before);
        // The slider must show the same value the state holds.
        EXPECT_FLOAT_EQ ((float) widgets[(size_t) drag.control].slider->getValue(), after);

        const auto index = parameterIndex (processor, id);
        EXPECT_EQ (gestures.begins, (std::map<int, int> { { index, 1 } }));
        EXPECT_EQ (gestures.ends, (std::map<int, int> { { index, 1 } }));

        moveTo (nowhere);
    }

    processor.removeListener (&gestures);
}

TEST_F (EditorOnScreen, ComingIntoTheLabelsPlaceShowsTheCurrentValue)
{
    // The first time, before the control was ever hovered.
    moveTo (labelCentre (4));
    ASSERT_TRUE (becomesVisible (4));
    EXPECT_EQ (widgets[4].label->getText(), "80.00 %");
    EXPECT_TRUE (staysVisible (4, true));

    moveTo (nowhere);
    ASSERT_TRUE (becomesHidden (4));

    // Automation while hidden leaves the text alone; showing brings it up to date.
    std::thread automation ([this] { setParameter (state(), "mix", 20.0f); });
    automation.join();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return widgets[4].slider->getValue() == 20.0; }));
    // The label is hidden, so it still holds the old text.
    EXPECT_EQ (widgets[4].label->getText(), "80.00 %");

    moveTo (labelCentre (4));
    ASSERT_TRUE (becomesVisible (4));
    EXPECT_EQ (widgets[4].label->getText(), "20.00 %");

    // From the control up into its label's place, the label stays.
    moveTo (nowhere);
    ASSERT_TRUE (becomesHidden (4));
    moveTo (sliderCentre (0));
    ASSERT_TRUE (becomesVisible (0));
    // The pointer moves from the control straight into its label's place without passing over
    // empty picture.
    moveTo (labelCentre (0));
    EXPECT_TRUE (staysVisible (0, true));
    EXPECT_EQ (widgets[0].label->getText(), "iPad Pro");
}

TEST_F (EditorOnScreen, TypingAValueAndReturnSetsTheParameter)
{
    startEditing (1);
    run ("type --delay 20 12.5");
    run ("key Return");

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! widgets[1].label->isBeingEdited(); }));
    // Return applies the typed text, so strength becomes 12.5 from its start value of 50.
    EXPECT_FLOAT_EQ (parameterValue (state(), "strength"), 12.5f);

    // The mouse is still in the label's place: the label comes back with the new value.
    EXPECT_TRUE (pumpMessagesUntil ([this]
    {
        return widgets[1].label->isVisible() && widgets[1].label->getText() == "12.50 %";
    })) << widgets[1].label->getText();
}

// Numbers beyond the range, infinite ones too, go to its end; "nan" is no number.
TEST_F (EditorOnScreen, TypedInfinitiesGoToTheRangesEnds)
{
    struct Case
    {
        int control;
        const char* typed;
        float expected;
    };

    // Output's range ends at -24 and input's at 24. "1e400" is too large for a float and is
    // expected to land at mix's top end of 100. "nan" is expected to set strength to 0, not leave
    // it at 50.
    const Case cases[] = {
        { 5, "-inf", -24.0f },
        { 3, "inf", 24.0f },
        { 4, "1e400", 100.0f },
        { 2, "-1e400", 0.0f },
        { 1, "nan", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        startEditing (c.control);
        // The "--" ends xdotool's options, so text beginning with '-' is typed rather than read as
        // an option.
        run (juce::String ("type --delay 20 -- ") + c.typed);
        run ("key Return");

        ASSERT_TRUE (pumpMessagesUntil ([this, &c] { return ! widgets[(size_t) c.control].label->isBeingEdited(); }));
        EXPECT_FLOAT_EQ (parameterValue (state(), parameterIds[c.control]), c.expected);

        moveTo (nowhere);
        // The label is hidden again before the next case starts editing.
        ASSERT_TRUE (becomesHidden (c.control));
    }
}

TEST_F (EditorOnScreen, EscapeSetsNothing)
{
    startEditing (1);
    run ("type --delay 20 12");
    run ("key Escape");

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! widgets[1].label->isBeingEdited(); }));
    // Escape discards the typed 12, so strength keeps its start value of 50.
    EXPECT_FLOAT_EQ (parameterValue (state(), "strength"), 50.0f);
}

TEST_F (EditorOnScreen, ReturnWithTheTextUnchangedSetsNothing)
{
    // The Style label holds a name, which read as a number would select style 0.
    startEditing (0);
    // getText (true) reads the open text editor's contents, which still hold the style's name.
    ASSERT_EQ (widgets[0].label->getText (true), "iPad Pro");
    run ("key Return");

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! widgets[0].label->isBeingEdited(); }));
    EXPECT_FLOAT_EQ (parameterValue (state(), "style"), 5.0f);
}

TEST_F (EditorOnScreen, AClickElsewhereEndsTheEditAndAppliesIt)
{
    startEditing (3);
    run ("type --delay 20 -- -3");

    // While editing, other controls do not react to the mouse.
    moveTo (sliderCentre (0));
    // While the edit is open, hovering the Style knob must not show its label.
    EXPECT_TRUE (staysVisible (0, false));

    moveTo (nowhere);
    run ("click 1");

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! widgets[3].label->isBeingEdited(); }));
    // A click elsewhere applies the typed -3 to input.
    EXPECT_FLOAT_EQ (parameterValue (state(), "input"), -3.0f);
    EXPECT_TRUE (becomesHidden (3));
}

TEST_F (EditorOnScreen, AutomationClosesAnOpenEditWithoutApplyingIt)
{
    startEditing (1);
    run ("type --delay 20 12");

    // Automation changes output, a different parameter from the one being edited.
    std::thread automation ([this] { setParameter (state(), "output", -1.0f); });
    automation.join();

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! widgets[1].label->isBeingEdited(); }));
    // The typed 12 is never applied, so strength stays at 50.
    EXPECT_FLOAT_EQ (parameterValue (state(), "strength"), 50.0f);
}

// Also gives the README's picture of the window with one label showing.
TEST_F (EditorOnScreen, ScreenshotWithTheStyleLabelShowing)
{
    moveTo (sliderCentre (0));
    ASSERT_TRUE (becomesVisible (0));
    EXPECT_EQ (widgets[0].label->getText(), "iPad Pro");
    pumpMessagesFor (100);

    // The snapshot is taken from the editor's own component, so it is expected at the full 800 by
    // 500 size.
    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (shot.getWidth(), 800);
    EXPECT_EQ (shot.getHeight(), 500);

    const juce::File file (CORVANE_SCREENSHOT_PATH);
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so the old picture is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (shot, out));
}
