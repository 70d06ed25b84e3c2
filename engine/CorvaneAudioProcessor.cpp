#include "CorvaneAudioProcessor.h"
#include "Parameters.h"
#include "StateDocument.h"

namespace
{
    // Registration and removal run in this order.
    const juce::String* const listenedParameterIds[] { &styleParamId, &strengthParamId, &lofiParamId,
                                                       &inputParamId, &mixParamId, &outputParamId };

    constexpr double rampLengthSeconds = 0.05;

    // The parameter tree's type and the root tag of a state document.
    constexpr const char* parameterTreeType = "PARAMETERS";
}

CorvaneAudioProcessor::CorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, juce::Identifier (parameterTreeType), createParameterLayout())
{
    for (auto* id : listenedParameterIds)
        valueTreeState.addParameterListener (*id, this);

    // Until the first style with a response is loaded, the convolver holds silence.
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    convolution.loadImpulseResponse (std::move (silence),
                                     44100.0,
                                     juce::dsp::Convolution::Stereo::yes,
                                     juce::dsp::Convolution::Trim::yes,
                                     juce::dsp::Convolution::Normalise::yes);
}

CorvaneAudioProcessor::~CorvaneAudioProcessor()
{
    for (auto* id : listenedParameterIds)
        valueTreeState.removeParameterListener (*id, this);
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout CorvaneAudioProcessor::createParameterLayout() const
{
    using Attributes = juce::AudioParameterFloatAttributes;
    using Range = juce::NormalisableRange<float>;

    const auto makeParameter = [] (const juce::String& id,
                                   const juce::String& name,
                                   Range range,
                                   float defaultValue,
                                   juce::String (*valueToText) (float, int),
                                   float (*textToValue) (const juce::String&))
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 },
                                                            name,
                                                            range,
                                                            defaultValue,
                                                            Attributes()
                                                                .withLabel ({})
                                                                .withCategory (juce::AudioProcessorParameter::genericParameter)
                                                                .withStringFromValueFunction (valueToText)
                                                                .withValueFromStringFunction (textToValue));
    };

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.push_back (makeParameter (styleParamId, styleParamName, Range (0.0f, 19.0f, 1.0f, 1.0f), 0.0f, styleValueToText, styleTextToValue));
    parameters.push_back (makeParameter (strengthParamId, strengthParamName, Range (0.0f, 100.0f, 0.01f, 1.0f), 100.0f, percentValueToText, percentTextToValue));
    parameters.push_back (makeParameter (lofiParamId, lofiParamName, Range (0.0f, 100.0f, 0.01f, 1.0f), 0.0f, percentValueToText, percentTextToValue));
    parameters.push_back (makeParameter (inputParamId, inputParamName, Range (-24.0f, 24.0f, 0.01f, 1.0f), 0.0f, decibelValueToText, decibelTextToValue));
    parameters.push_back (makeParameter (mixParamId, mixParamName, Range (0.0f, 100.0f, 0.01f, 1.0f), 100.0f, percentValueToText, percentTextToValue));
    parameters.push_back (makeParameter (outputParamId, outputParamName, Range (-24.0f, 24.0f, 0.01f, 1.0f), 0.0f, decibelValueToText, decibelTextToValue));

    return { parameters.begin(), parameters.end() };
}

//==============================================================================
void CorvaneAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = (float) sampleRate;

    const auto numOutputs = getTotalNumOutputChannels();

    convolution.prepare ({ sampleRate, (juce::uint32) maximumExpectedSamplesPerBlock, (juce::uint32) numOutputs });

    for (auto* smoother : { &inputGainSmoothed, &outputGainSmoothed, &strengthSmoothed, &mixSmoothed })
        smoother->reset (sampleRate, rampLengthSeconds);

    dryBuffer.setSize (numOutputs, maximumExpectedSamplesPerBlock);
    wetBuffer.setSize (numOutputs, maximumExpectedSamplesPerBlock);

    updateCachedParameters();
}

void CorvaneAudioProcessor::releaseResources()
{
    convolution.reset();
}

//==============================================================================
void CorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);
}

//==============================================================================
void CorvaneAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == styleParamId)
    {
        const auto index = (int32_t) (newValue + 0.5f);

        if (index != loadedStyleIndex.load())
        {
            pendingStyle.store (index);
            styleChangePending.store (true);
        }
    }

    updateCachedParameters();
}

void CorvaneAudioProcessor::updateCachedParameters()
{
    cachedStyle.store (valueTreeState.getRawParameterValue (styleParamId)->load());
    cachedStrength.store (valueTreeState.getRawParameterValue (strengthParamId)->load());
    cachedLofi.store (valueTreeState.getRawParameterValue (lofiParamId)->load());
    cachedInputDb.store (valueTreeState.getRawParameterValue (inputParamId)->load());
    cachedMix.store (valueTreeState.getRawParameterValue (mixParamId)->load());
    cachedOutputDb.store (valueTreeState.getRawParameterValue (outputParamId)->load());
}

//==============================================================================
const juce::String CorvaneAudioProcessor::getName() const { return JucePlugin_Name; }

double CorvaneAudioProcessor::getTailLengthSeconds() const { return 2.0; }
bool CorvaneAudioProcessor::acceptsMidi() const { return false; }
bool CorvaneAudioProcessor::producesMidi() const { return false; }
bool CorvaneAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* CorvaneAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool CorvaneAudioProcessor::hasEditor() const { return true; }

int CorvaneAudioProcessor::getNumPrograms() { return 1; }
int CorvaneAudioProcessor::getCurrentProgram() { return 0; }
void CorvaneAudioProcessor::setCurrentProgram (int) {}
const juce::String CorvaneAudioProcessor::getProgramName (int) { return {}; }
void CorvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void CorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void CorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto restored = StateDocument::read (data, sizeInBytes, parameterTreeType);

    if (! restored.isValid())
        return;

    StateDocument::prepareForReplacement (restored, valueTreeState);
    valueTreeState.replaceState (restored);
}

//==============================================================================

bool CorvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CorvaneAudioProcessor();
}
