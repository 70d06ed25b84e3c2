#include "BuiltPluginFixture.h"
#include "ScreenCapture.h"
#include "../support/MessagePump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

// Registered on their own, under the launcher that provides a screen: these
// tests open real windows.
namespace
{
    constexpr int editorWidth = 800;
    constexpr int editorHeight = 500;

    // A host's window for a plug-in's editor: it passes its own size on to the
    // editor, as hosts do when a window manager maximises their window.
    class HostWindow : public juce::Component
    {
    public:
        explicit HostWindow (juce::AudioProcessorEditor& editor)
        {
            setSize (editor.getWidth(), editor.getHeight());
            addAndMakeVisible (editor);
            addToDesktop (0);
            setVisible (true);
        }

        // Close the editor first: its window lives inside this one's.
        ~HostWindow() override { removeFromDesktop(); }

        void resized() override
        {
            if (auto* editor = getChildComponent (0))
                editor->setBounds (getLocalBounds());
        }

        // The editor asks for a size of its own: the window follows.
        void childBoundsChanged (juce::Component* editor) override
        {
            if (editor != nullptr)
                setSize (editor->getWidth(), editor->getHeight());
        }
    };

    // The picture as the editor draws it at its one size, from the source file
    // the plug-in embeds.
    juce::Image pictureAtEditorSize()
    {
        const auto picture = juce::ImageFileFormat::loadFrom (juce::File (CORVANE_BACKGROUND_PICTURE));
        juce::Image drawn (juce::Image::RGB, editorWidth, editorHeight, true);

        if (picture.isValid())
        {
            juce::Graphics g (drawn);
            g.drawImage (picture, juce::Rectangle<float> (0.0f, 0.0f, (float) editorWidth, (float) editorHeight),
                         juce::RectanglePlacement::stretchToFit);
        }

        return drawn;
    }

    // The controls with their value labels' places, which draw over the picture.
    bool coveredByAControl (int x, int y)
    {
        static const juce::Rectangle<int> controls[] {
            { 613, 130, 158, 182 }, { 64, 105, 72, 96 }, { 64, 246, 72, 96 },
            { 50, 402, 218, 46 }, { 291, 402, 218, 46 }, { 532, 402, 218, 46 },
        };

        for (const auto& area : controls)
            if (area.expanded (12).contains (x, y))
                return true;

        return false;
    }

    // The share of the picture's pixels, away from the controls, that the screen
    // shows as the editor draws them at 800 by 500 from the given top left.
    double shareOfThePictureShown (juce::Point<int> editorTopLeftOnScreen)
    {
        static const auto expected = pictureAtEditorSize();
        const auto shown = captureScreenArea ({ editorTopLeftOnScreen.x, editorTopLeftOnScreen.y, editorWidth, editorHeight });

        if (shown.getWidth() != editorWidth || shown.getHeight() != editorHeight)
            return 0.0;

        int compared = 0, equal = 0;

        for (int y = 0; y < editorHeight; ++y)
        {
            for (int x = 0; x < editorWidth; ++x)
            {
                if (coveredByAControl (x, y))
                    continue;

                const auto a = shown.getPixelAt (x, y);
                const auto b = expected.getPixelAt (x, y);
                const auto difference = std::max ({ std::abs (a.getRed() - b.getRed()),
                                                    std::abs (a.getGreen() - b.getGreen()),
                                                    std::abs (a.getBlue() - b.getBlue()) });
                ++compared;
                equal += difference <= 2 ? 1 : 0;
            }
        }

        return (double) equal / (double) compared;
    }

    constexpr double pictureShownInFull = 0.99;

    // Whether the plug-in has drawn over most of the area, whatever it drew.
    bool somethingDrawnAt (juce::Point<int> editorTopLeftOnScreen)
    {
        const auto shown = captureScreenArea ({ editorTopLeftOnScreen.x, editorTopLeftOnScreen.y, editorWidth, editorHeight });
        int sampled = 0, drawn = 0;

        for (int y = 0; y < shown.getHeight(); y += 5)
        {
            for (int x = 0; x < shown.getWidth(); x += 5)
            {
                ++sampled;
                drawn += shown.getPixelAt (x, y).getBrightness() > 0.02f ? 1 : 0;
            }
        }

        return drawn * 2 > sampled;
    }

    // Collects what is written to the standard error stream meanwhile, where a
    // plug-in's own copy of the framework logs its assertions, and passes it on.
    class StandardErrorCapture
    {
    public:
        StandardErrorCapture()
        {
            std::cerr.flush();
            std::fflush (stderr);
            savedDescriptor = ::dup (STDERR_FILENO);
            file = std::tmpfile();

            if (savedDescriptor >= 0 && file != nullptr)
                ::dup2 (::fileno (file), STDERR_FILENO);
        }

        ~StandardErrorCapture() { finish(); }

        juce::String finish()
        {
            if (file == nullptr)
                return text;

            std::cerr.flush();
            std::fflush (stderr);

            if (savedDescriptor >= 0)
            {
                ::dup2 (savedDescriptor, STDERR_FILENO);
                ::close (savedDescriptor);
                savedDescriptor = -1;
            }

            std::rewind (file);
            juce::MemoryOutputStream collected;
            char buffer[4096];

            for (size_t read; (read = std::fread (buffer, 1, sizeof (buffer), file)) > 0;)
                collected.write (buffer, read);

            std::fclose (file);
            file = nullptr;
            text = collected.toString();
            std::cerr << text << std::flush;
            return text;
        }

    private:
        int savedDescriptor = -1;
        std::FILE* file = nullptr;
        juce::String text;
    };

    class PluginEditorOnScreen : public BuiltPluginFixture
    {
    protected:
        void SetUp() override
        {
            ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs a screen: run it through tests/screen/run-on-screen.sh";
            BuiltPluginFixture::SetUp();
        }

        void TearDown() override
        {
            closeEditor();
            BuiltPluginFixture::TearDown();
        }

        // Opens the editor in a host window, which then grows to the screen as
        // a window manager maximises it, and waits until the plug-in has drawn.
        void openEditor()
        {
            editor.reset (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            window = std::make_unique<HostWindow> (*editor);
            ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->isShowing(); }, 10000)) << "the editor did not show";

            const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
            resizeWindow (screen.getWidth(), screen.getHeight());
            ASSERT_FALSE (HasFatalFailure());

            ASSERT_TRUE (pumpMessagesUntil ([this] { return somethingDrawnAt (editor->getScreenPosition()); }, 10000))
                << "the editor did not draw";
        }

        void resizeWindow (int width, int height)
        {
            window->setSize (width, height);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return window->getWidth() == width && window->getHeight() == height; }))
                << "the host window was not resized to " << width << " by " << height;
        }

        // The picture, unstretched, once the plug-in has drawn again.
        bool showsThePictureInFull()
        {
            return pumpMessagesUntil ([this] { return shareOfThePictureShown (editor->getScreenPosition()) >= pictureShownInFull; },
                                      3000);
        }

        void closeEditor()
        {
            editor.reset();
            window.reset();
            pumpMessagesFor (20);
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<HostWindow> window;
    };
}

TEST_P (PluginEditorOnScreen, OpensAndClosesTwentyTimes)
{
    ASSERT_TRUE (instance->hasEditor());

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        juce::Component plainWindow;
        std::unique_ptr<juce::AudioProcessorEditor> roundEditor (instance->createEditorIfNeeded());
        ASSERT_NE (roundEditor, nullptr);
        EXPECT_EQ (instance->getActiveEditor(), roundEditor.get());

        plainWindow.setSize (roundEditor->getWidth(), roundEditor->getHeight());
        plainWindow.addAndMakeVisible (*roundEditor);
        plainWindow.addToDesktop (0);
        plainWindow.setVisible (true);

        // The plug-in's view is attached once the window is on the screen, and
        // it may report its size only then.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return roundEditor->isShowing() && roundEditor->getWidth() == 800 && roundEditor->getHeight() == 500; },
                                        5000));
        EXPECT_EQ (roundEditor->getWidth(), 800);
        EXPECT_EQ (roundEditor->getHeight(), 500);

        roundEditor.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
        plainWindow.removeFromDesktop();
        pumpMessagesFor (20);
    }
}

// The host window grows to the screen, 1280 by 800, and shrinks again; the
// editor keeps its one size, its picture unstretched under the controls.
TEST_P (PluginEditorOnScreen, KeepsItsSizeWhenTheHostWindowIsResized)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    ASSERT_GE (screen.getWidth(), 1280) << "run it on a screen of 1280 by 800";
    ASSERT_GE (screen.getHeight(), 800) << "run it on a screen of 1280 by 800";

    openEditor();
    ASSERT_FALSE (HasFatalFailure());

    EXPECT_TRUE (showsThePictureInFull()) << "at the screen's size: " << shareOfThePictureShown (editor->getScreenPosition());

    resizeWindow (1000, 640);
    EXPECT_TRUE (showsThePictureInFull()) << "at 1000 by 640: " << shareOfThePictureShown (editor->getScreenPosition());
}

// Unloading the plug-in tears its framework down on this thread; nothing of a
// closed editor may be left to complain then.
TEST_P (PluginEditorOnScreen, UnloadingAfterTheEditorClosedLogsNoAssertion)
{
    openEditor();
    ASSERT_FALSE (HasFatalFailure());
    closeEditor();

    StandardErrorCapture logged;
    instance.reset();
    plugin.reset();
    pumpMessagesFor (20);

    EXPECT_FALSE (logged.finish().contains ("JUCE Assertion failure"));
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin, PluginEditorOnScreen, allBuiltPluginFormats(), builtPluginTestName);
