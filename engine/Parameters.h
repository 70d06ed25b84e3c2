#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The six parameter IDs and display names, shared by the engine and the editor.
extern const juce::String styleParamId;
extern const juce::String styleParamName;
extern const juce::String strengthParamId;
extern const juce::String strengthParamName;
extern const juce::String lofiParamId;
extern const juce::String lofiParamName;
extern const juce::String inputParamId;
extern const juce::String inputParamName;
extern const juce::String mixParamId;
extern const juce::String mixParamName;
extern const juce::String outputParamId;
extern const juce::String outputParamName;

// Text forms the host shows for the parameters and reads back from typed text.
// maximumStringLength is ignored: the whole text is always returned.
juce::String styleValueToText (float value, int maximumStringLength);
juce::String percentValueToText (float value, int maximumStringLength);
juce::String decibelValueToText (float value, int maximumStringLength);

float styleTextToValue (const juce::String& text);
float percentTextToValue (const juce::String& text);
float decibelTextToValue (const juce::String& text);
