#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The parameters as the host sees them: the processor's own parameters under
// their IDs, in their order, followed by the bypass parameter the wrapper adds
// when the processor has none of its own. Keeps the host's record of every
// published value, which the processor updates by notifying its listeners.
class HostParameterList : private juce::AudioProcessorListener
{
public:
    struct Info
    {
        juce::String id;
        juce::String name;       // at most 31 characters
        juce::String shortName;  // at most 4 characters
        float defaultValue = 0.0f; // normalised
        int numSteps = 0;        // capped at 2048
        bool discrete = false;
        bool automatable = true;
        bool orientationInverted = false;
        bool isBypass = false;
    };

    static constexpr const char* bypassParameterId = "MasterBypassID";
    static constexpr int maximumNumSteps = 2048;

    explicit HostParameterList (juce::AudioProcessor& processor);
    ~HostParameterList() override;

    int size() const noexcept { return (int) infos.size(); }
    const Info& getInfo (int index) const { return infos[(size_t) index]; }
    int indexOf (const juce::String& id) const;

    // Host automation: the normalised value goes to the parameter, whose
    // listeners are told at once, on the calling thread.
    void setValue (int index, float normalisedValue);

    // The parameter's current normalised value.
    float getValue (int index) const;

    // The host's record of the value, as last published to it.
    float getHostValue (int index) const;

    // Reads every parameter into the host's record, as the host does after it
    // hands the plug-in a state of its own.
    void refreshHostValues();

    juce::String getText (int index, float normalisedValue, int maximumLength) const;
    float getValueForText (int index, const juce::String& text) const;

    bool isBypassed() const;

    juce::AudioProcessorParameter& getParameter (int index) const { return *parameters[(size_t) index]; }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioParameterBool> ownedBypass;
    std::vector<juce::AudioProcessorParameter*> parameters;
    std::vector<Info> infos;
    std::unique_ptr<std::atomic<float>[]> hostValues;
};

// A readable table of the published parameters: ID, name, short name,
// normalised default, steps, type, and the text of the default.
juce::String toText (const HostParameterList& parameters);
