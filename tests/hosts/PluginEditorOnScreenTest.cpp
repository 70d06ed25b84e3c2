#include "BuiltPluginFixture.h"
#include "../support/MessagePump.h"

#include <cstdlib>

// Registered on its own, under the launcher that provides a screen: these tests
// open real windows.
namespace
{
    class PluginEditorOnScreen : public BuiltPluginFixture {};
}

TEST_P (PluginEditorOnScreen, OpensAndClosesTwentyTimes)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs a screen: run it through tests/screen/run-on-screen.sh";
    ASSERT_TRUE (instance->hasEditor());

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        juce::Component window;
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (instance->getActiveEditor(), editor.get());

        window.setSize (editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible (*editor);
        window.addToDesktop (0);
        window.setVisible (true);

        // The plug-in's view is attached once the window is on the screen, and
        // it may report its size only then.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return editor->isShowing() && editor->getWidth() == 800 && editor->getHeight() == 500; },
                                        5000));
        EXPECT_EQ (editor->getWidth(), 800);
        EXPECT_EQ (editor->getHeight(), 500);

        editor.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
        window.removeFromDesktop();
        pumpMessagesFor (20);
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin, PluginEditorOnScreen, allBuiltPluginFormats(), builtPluginTestName);
