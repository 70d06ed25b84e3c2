/*
 * Checks, with the undecodable background linked in, that the editor paints no background on any
 * attempt yet still draws its controls and passes slider changes on to the processor's parameters.
 */
#include "CorvaneAudioProcessor.h"
#include "CorvaneAudioProcessorEditor.h"
#include "EditorWidgets.h"

#include <gtest/gtest.h>

#include <memory>

TEST (UndecodablePicture, LeavesTheBackgroundUndrawnAndTheControlsWorking)
{
    CorvaneAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    const auto widgets = findControlWidgets (*editor);

    const auto fill = juce::Colour (0xFF336699);

    // Every paint tries again, and each draws nothing.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        juce::Image image (juce::Image::ARGB, 800, 500, true);
        juce::Graphics g (image);
        g.fillAll (fill);
        editor->paint (g);

        int changed = 0;
        // Samples every third pixel each way across the 800 by 500 image, counting any that differ
        // from the fill.
        for (int y = 0; y < 500; y += 3)
            for (int x = 0; x < 800; x += 3)
                changed += image.getPixelAt (x, y) != fill ? 1 : 0;
        EXPECT_EQ (changed, 0);
    }

    // The whole window, controls included, still paints: the knobs show their disc.
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (snapshot.getPixelAt (613 + 79, 154 + 79).getARGB(), 0xFF096E00u);

    ASSERT_NE (widgets[1].slider, nullptr);
    // Synchronous notification makes the parameter change before the next line reads it.
    widgets[1].slider->setValue (25.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue ("strength")->load(), 25.0f);

    // Tells the processor its editor is going away before the unique_ptr deletes it.
    processor.editorBeingDeleted (editor.get());
}
