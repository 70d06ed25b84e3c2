#pragma once

#include "OutputBound.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <string>
#include <vector>

// The input signals a strict validator feeds, in order of rising peak, so that
// the peak of everything an instance has heard is the peak of the current one.
enum class TestSignal
{
    silence,
    denormals,
    impulses,
    sweep,
    noise
};

inline constexpr TestSignal allTestSignals[] { TestSignal::silence, TestSignal::denormals, TestSignal::impulses, TestSignal::sweep, TestSignal::noise };

const char* getSignalName (TestSignal signal);

// Two channels of the signal at full scale (denormals: below the smallest
// normal float).
juce::AudioBuffer<float> makeSignal (TestSignal signal, int numSamples, double sampleRate, juce::Random& random);

// The six parameters a host automates, by their names.
const juce::StringArray& automatedParameterNames();

// Drives one hosted instance the way an unkind host does: blocks of changing
// length, each cut into up to three sub-blocks with every parameter moved to a
// random value before each, and checks every output sample against the bound.
class HostedRun
{
public:
    HostedRun (juce::AudioPluginInstance& instance, const OutputBound& bound, juce::Random& random);

    // All six to random values.
    void automate();

    // Processes the signal in place; nextBlockSize gives each block's length.
    // Returns false, after a test failure naming `what`, at the first output
    // sample that is not finite or beyond the bound for inputPeak.
    bool process (juce::AudioBuffer<float>& signal, const std::function<int()>& nextBlockSize,
                  double inputPeak, const std::string& what);

    // Sub-blocks processed so far.
    int getNumSubBlocks() const noexcept { return numSubBlocks; }

private:
    juce::AudioPluginInstance& instance;
    const OutputBound& bound;
    juce::Random& random;
    std::vector<juce::AudioProcessorParameter*> parameters;
    juce::MidiBuffer midi;
    int numSubBlocks = 0;
};
