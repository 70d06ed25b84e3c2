#include "CorvaneAudioProcessor.h"
#include "Parameters.h"
#include "SampleRateRange.h"
#include "StyleMakeupGains.h"
#include "CorvaneAudioProcessorEditor.h"
#include "StateDocument.h"
#include "TransformScratch.h"

namespace
{
    // Registration and removal run in this order.
    const juce::String* const listenedParameterIds[] { &styleParamId, &strengthParamId, &lofiParamId,
                                                       &inputParamId, &mixParamId, &outputParamId };

    constexpr double rampLengthSeconds = 0.05;

    // The parameter tree's type and the root tag of a state document.
    constexpr const char* parameterTreeType = "PARAMETERS";

    template <typename... Filters>
    float runChain (float sample, Filters&... stages) noexcept
    {
        ((sample = stages.processSample (sample)), ...);
        return sample;
    }

    // Offline, the block that takes a style request waits at most this long for
    // the worker to build the response (it serves waiting instances first).
    constexpr int offlineLoadTimeoutMilliseconds = 10000;

    // 0.1 percent: at and below it the lo-fi block is left out.
    constexpr float lofiGate = 0.001f;

    int styleIndexFor (float styleValue)
    {
        return juce::jlimit (0, 19, (int) (styleValue + 0.5f));
    }

    bool isEqualiserStyle (int styleIndex)
    {
        return styleIndex == 0 || styleIndex == 1 || styleIndex == 3 || styleIndex == 4;
    }

    bool isImpulseResponseStyle (int styleIndex)
    {
        return juce::isPositiveAndBelow (styleIndex, 20) && ! isEqualiserStyle (styleIndex);
    }

    // The stages below advance their smoother once per sample while it ramps.
    // Once it holds still, the same arithmetic runs over whole channels, which
    // the compiler vectorises; the results are the same to the bit.
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    template <typename Stage>
    void applySmoothed (Smoother& smoother, int numChannels, int numSamples, Stage&& stage) noexcept
    {
        if (smoother.isSmoothing())
        {
            for (int n = 0; n < numSamples; ++n)
            {
                const auto value = smoother.getNextValue();

                for (int c = 0; c < numChannels; ++c)
                    stage (c, n, value);
            }

            return;
        }

        const auto value = smoother.getTargetValue();

        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < numSamples; ++n)
                stage (c, n, value);
    }

    void applyGain (Smoother& gain, float* const* x, int numChannels, int numSamples) noexcept
    {
        // A steady gain of exactly 1 changes no sample.
        if (! gain.isSmoothing() && gain.getTargetValue() == 1.0f)
            return;

        applySmoothed (gain, numChannels, numSamples, [x] (int c, int n, float g) { x[c][n] = g * x[c][n]; });
    }

    // One filter over the whole block, then the next: each filter sees the same
    // samples and does the same arithmetic as when the chain runs sample by
    // sample, with its state in registers. The framework's block processing
    // zeroes a state that ends a block within 1e-8 of zero, so a decaying tail
    // reaches silence a little sooner.
    template <typename... Filters>
    void runChainOverBlock (float* samples, int numSamples, Filters&... stages) noexcept
    {
        float* channels[] { samples };
        juce::dsp::AudioBlock<float> block (channels, 1, (size_t) numSamples);
        const juce::dsp::ProcessContextReplacing<float> context (block);
        (stages.process (context), ...);
    }
}

CorvaneAudioProcessor::CorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, juce::Identifier (parameterTreeType), createParameterLayout())
{
    for (size_t i = 0; i < parameterValues.size(); ++i)
    {
        valueTreeState.addParameterListener (*listenedParameterIds[i], this);
        parameterValues[i] = valueTreeState.getRawParameterValue (*listenedParameterIds[i]);
    }

    // Until the first style with a response is loaded, the convolver stage
    // plays silence.
    buildStyleTable();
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
    // Nothing is built for a rate outside the range: resampling the responses
    // for zero or a negative rate hangs or throws, and at a few hertz the
    // equalisers blow up. Blocks pass through until a preparation at a served rate.
    preparedAtServedRate = SampleRateRange::serves (sampleRate);

    // The convolver stage starts afresh at the next served rate, rather than
    // playing on from before the gap.
    if (! preparedAtServedRate)
    {
        convolver.release();
        return;
    }

    currentSampleRate = (float) sampleRate;

    const auto numOutputs = getTotalNumOutputChannels();

    // The loaded style's response is built for this rate and channel count
    // before this returns, so playback starts on it at once.
    const auto loaded = loadedStyleIndex.load();
    convolver.prepare ({ sampleRate, juce::jlimit (1, convolverBlockSize, maximumExpectedSamplesPerBlock), numOutputs },
                       responseKeyFor (loaded), loaded);
    loFi.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    prepareEqFilters();

    for (auto* smoother : { &inputGainSmoothed, &outputGainSmoothed, &strengthSmoothed, &mixSmoothed })
        smoother->reset (sampleRate, rampLengthSeconds);

    dryBuffer.setSize (numOutputs, maximumExpectedSamplesPerBlock);
    wetBuffer.setSize (numOutputs, maximumExpectedSamplesPerBlock);

    // The filters start from cleared state.
    stageStyle = -1;

    updateCachedParameters();
}

void CorvaneAudioProcessor::releaseResources()
{
    convolver.release();
    loFi.reset();
}

//==============================================================================
void CorvaneAudioProcessor::prepareEqFilters()
{
    const std::initializer_list<EqFilter*> filters {
        &eq0HighPassLeft, &eq0HighPassRight, &eq0Peak1Left, &eq0Peak1Right, &eq0Peak2Left, &eq0Peak2Right,
        &eq0Peak3Left, &eq0Peak3Right, &eq0LowPassLeft, &eq0LowPassRight,
        &eq1HighPassLeft, &eq1PeakLeft, &eq1LowPassLeft, &eq1HighPassRight, &eq1PeakRight, &eq1LowPassRight,
        &eq3HighPassLeft, &eq3PeakLeft, &eq3LowPassLeft, &eq3HighPassRight, &eq3PeakRight, &eq3LowPassRight,
        &eq4HighPassLeft, &eq4LowPassLeft, &eq4PeakLeft, &eq4HighPassRight, &eq4LowPassRight, &eq4PeakRight
    };

    for (auto* filter : filters)
        filter->reset();

    updateEqCoefficients();

    // A filter sizes its state for the order of its coefficients only when it is
    // reset; without this, the first sample after the first design would find
    // first-order state behind second-order coefficients and reallocate on the
    // audio thread. The states are zero either way.
    for (auto* filter : filters)
        filter->reset();
}

void CorvaneAudioProcessor::updateEqCoefficients()
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    const auto fs = (double) currentSampleRate;

    // At rates below about 9.5 kHz the highest corners would reach Nyquist, where
    // the designs turn unstable; there they stop just below it.
    const auto highestCorner = (float) (fs * 0.45);
    const auto corner = [highestCorner] (float frequency) { return juce::jmin (frequency, highestCorner); };

    const auto highPass = [&] (std::initializer_list<EqFilter*> filters, float frequency, float q)
    {
        for (auto* filter : filters)
            *filter->coefficients = *Coefficients::makeHighPass (fs, corner (frequency), q);
    };

    const auto lowPass = [&] (std::initializer_list<EqFilter*> filters, float frequency, float q)
    {
        for (auto* filter : filters)
            *filter->coefficients = *Coefficients::makeLowPass (fs, corner (frequency), q);
    };

    const auto peak = [&] (std::initializer_list<EqFilter*> filters, float frequency, float q, float gainDb)
    {
        for (auto* filter : filters)
            *filter->coefficients = *Coefficients::makePeakFilter (fs, corner (frequency), q,
                                                                   juce::Decibels::decibelsToGain (gainDb));
    };

    highPass ({ &eq0HighPassLeft, &eq0HighPassRight }, 505.0f, 0.71f);
    peak ({ &eq0Peak1Left, &eq0Peak1Right }, 677.0f, 3.76f, 7.14f);
    peak ({ &eq0Peak2Left, &eq0Peak2Right }, 1170.0f, 3.76f, -4.52f);
    peak ({ &eq0Peak3Left, &eq0Peak3Right }, 2110.0f, 2.82f, 6.19f);
    lowPass ({ &eq0LowPassLeft, &eq0LowPassRight }, 3120.0f, 0.71f);

    highPass ({ &eq1HighPassLeft, &eq1HighPassRight }, 1140.0f, 2.2f);
    peak ({ &eq1PeakLeft, &eq1PeakRight }, 1200.0f, 3.6f, -1.5f);
    lowPass ({ &eq1LowPassLeft, &eq1LowPassRight }, 2200.0f, 2.2f);

    highPass ({ &eq3HighPassLeft, &eq3HighPassRight }, 910.0f, 2.2f);
    peak ({ &eq3PeakLeft, &eq3PeakRight }, 1200.0f, 3.6f, -1.5f);
    lowPass ({ &eq3LowPassLeft, &eq3LowPassRight }, 4260.0f, 2.2f);

    highPass ({ &eq4HighPassLeft, &eq4HighPassRight }, 866.2f, 0.707f);
    peak ({ &eq4PeakLeft, &eq4PeakRight }, 1340.0f, 1.0f, 10.1f);
    lowPass ({ &eq4LowPassLeft, &eq4LowPassRight }, 2110.0f, 0.707f);
}

template <typename Function>
bool CorvaneAudioProcessor::withEqChain (int style, int channel, Function&& function) noexcept
{
    const auto right = (channel & 1) != 0;

    switch (style)
    {
        case 0:
            right ? function (eq0HighPassRight, eq0Peak1Right, eq0Peak2Right, eq0Peak3Right, eq0LowPassRight)
                  : function (eq0HighPassLeft, eq0Peak1Left, eq0Peak2Left, eq0Peak3Left, eq0LowPassLeft);
            return true;
        case 1:
            right ? function (eq1HighPassRight, eq1PeakRight, eq1LowPassRight)
                  : function (eq1HighPassLeft, eq1PeakLeft, eq1LowPassLeft);
            return true;
        case 3:
            right ? function (eq3HighPassRight, eq3PeakRight, eq3LowPassRight)
                  : function (eq3HighPassLeft, eq3PeakLeft, eq3LowPassLeft);
            return true;
        case 4:
            right ? function (eq4HighPassRight, eq4PeakRight, eq4LowPassRight)
                  : function (eq4HighPassLeft, eq4PeakLeft, eq4LowPassLeft);
            return true;
        default:
            return false;
    }
}

float CorvaneAudioProcessor::processEqSample (float sample, int style, int channel) noexcept
{
    auto output = sample;
    withEqChain (style, channel, [&] (auto&... stages) { output = runChain (sample, stages...); });
    return output;
}

void CorvaneAudioProcessor::processEqBlock (float* samples, int numSamples, int style, int channel) noexcept
{
    withEqChain (style, channel, [=] (auto&... stages) { runChainOverBlock (samples, numSamples, stages...); });
}

void CorvaneAudioProcessor::resetEqChain (int style) noexcept
{
    for (int side = 0; side < 2; ++side)
        withEqChain (style, side, [] (auto&... stages) { (stages.reset(), ...); });
}

//==============================================================================
void CorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // As if bypassed: the input as it came, silence in outputs without an input.
    // A style request waits for a served rate, where its response can be built.
    if (! preparedAtServedRate)
    {
        for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, 0, buffer.getNumSamples());

        return;
    }

    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // The parameters' own values, read once as the block starts: every stage
    // works with the same six, the latest that any thread has set.
    const auto styleValue = parameterValues[0]->load();
    const auto strengthPercent = parameterValues[1]->load();
    const auto lofiPercent = parameterValues[2]->load();
    const auto inputDb = parameterValues[3]->load();
    const auto mixPercent = parameterValues[4]->load();
    const auto outputDb = parameterValues[5]->load();

    for (auto channel = getTotalNumInputChannels(); channel < juce::jmin (getTotalNumOutputChannels(), numChannels); ++channel)
        buffer.clear (channel, 0, numSamples);

    takeStyleRequest();

    inputGainSmoothed.setTargetValue (juce::Decibels::decibelsToGain (inputDb));
    outputGainSmoothed.setTargetValue (juce::Decibels::decibelsToGain (outputDb));
    strengthSmoothed.setTargetValue (strengthPercent * 0.01f);
    mixSmoothed.setTargetValue (mixPercent * 0.01f);

    // An empty block has taken the request and set the targets; the stages
    // below have nothing to work on (the convolver refuses empty blocks).
    if (numSamples == 0)
        return;

    growScratchBuffers (numChannels, numSamples);

    auto* const* x = buffer.getArrayOfWritePointers();
    auto* const* d = dryBuffer.getArrayOfWritePointers();
    auto* const* w = wetBuffer.getArrayOfWritePointers();

    for (int c = 0; c < numChannels; ++c)
        dryBuffer.copyFrom (c, 0, buffer, c, 0, numSamples);

    applyGain (inputGainSmoothed, x, numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        wetBuffer.copyFrom (c, 0, buffer, c, 0, numSamples);

    const auto style = styleIndexFor (styleValue);
    enterStyleStage (style);

    if (isEqualiserStyle (style))
    {
        convolver.idle();

        // The wet copy equals the block here, so the chains run on it in place.
        for (int c = 0; c < numChannels; ++c)
            processEqBlock (w[c], numSamples, style, c);

        // A response carries its makeup gain; a chain gets it here.
        const auto makeupGain = juce::Decibels::decibelsToGain (styleMakeupGainDb[style]);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (w[c], makeupGain, numSamples);
    }
    else
    {
        // The convolver handles mono and stereo only, and no more channels than
        // it was prepared for (it keeps state for those alone); further channels
        // keep the plain wet copy.
        const auto convolvedChannels = juce::jmin (numChannels, convolver.getNumChannels(), 2);

        if (convolvedChannels > 0)
        {
            juce::dsp::AudioBlock<float> wetBlock (w, (size_t) convolvedChannels, 0, (size_t) numSamples);
            const TransformScratch::AudioThreadScope transformsOnTheAudioThread;
            convolver.process (wetBlock, isNonRealtime());
        }
    }

    applySmoothed (strengthSmoothed, numChannels, numSamples,
                   [x, w] (int c, int n, float s) { x[c][n] = (w[c][n] - x[c][n]) * s + x[c][n]; });

    const auto lofiAmount = lofiPercent * 0.01f;

    // The lo-fi block itself leaves any channel beyond the second untouched.
    if (lofiAmount > lofiGate)
        loFi.process (buffer, lofiAmount);

    applySmoothed (mixSmoothed, numChannels, numSamples,
                   [x, d] (int c, int n, float m) { x[c][n] = (x[c][n] - d[c][n]) * m + d[c][n]; });
    applyGain (outputGainSmoothed, x, numChannels, numSamples);
}

void CorvaneAudioProcessor::takeStyleRequest()
{
    // A response the worker could not build leaves the convolver with the
    // one it holds, and the style that one belongs to counts as loaded again.
    if (const auto held = convolver.takeFailedRequest())
        loadedStyleIndex.store (*held);

    if (! styleChangePending.exchange (false))
        return;

    // Read before the index: a writer that stores a newer in-flight style after
    // this point makes the exchange below fail, so its request stays in flight.
    auto inFlight = styleInFlight.load();

    selectStyle (pendingStyle.load());

    // Offline, the host waits for each block anyway: the block that takes the
    // request waits for the response, and the convolver stage then cross-fades
    // to it from its first sample, so that every render of the same automation
    // is the same.
    if (isNonRealtime())
        convolver.waitUntilReady (offlineLoadTimeoutMilliseconds);

    styleInFlight.compare_exchange_strong (inFlight, -1);
}

void CorvaneAudioProcessor::enterStyleStage (int style)
{
    if (style == stageStyle)
        return;

    // A chain that takes over must not play what it last heard, however long
    // ago, so it starts from cleared filters. The convolver stage sees to its
    // own return.
    if (stageStyle >= 0 && isEqualiserStyle (style))
        resetEqChain (style);

    stageStyle = style;
}

void CorvaneAudioProcessor::growScratchBuffers (int numChannels, int numSamples)
{
    const auto resize = [] (juce::AudioBuffer<float>& scratch, int channels, int samples)
    {
        scratch.setSize (channels, samples, false, true, true);
    };

    if (numSamples > dryBuffer.getNumSamples())
    {
        resize (dryBuffer, numChannels, numSamples);
        resize (wetBuffer, numChannels, numSamples);
    }
    else if (numChannels > dryBuffer.getNumChannels() || numChannels > wetBuffer.getNumChannels())
    {
        // More channels than prepared: grow them too, so that no copy runs past
        // the end of either buffer.
        resize (dryBuffer, numChannels, dryBuffer.getNumSamples());
        resize (wetBuffer, numChannels, dryBuffer.getNumSamples());
    }
}

//==============================================================================
void CorvaneAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == styleParamId)
    {
        const auto index = (int32_t) (newValue + 0.5f);

        // Changes of one parameter reach its listeners one at a time, so this
        // reads and writes the request without racing another writer; only the
        // audio thread runs alongside.
        const auto inFlight = styleInFlight.load();
        const auto reference = inFlight >= 0 ? inFlight : loadedStyleIndex.load();

        // A response style's request that an equaliser style's replaced before
        // a block took it is not on its way any more: coming back to that style
        // must ask again.
        const auto inFlightRequestReplaced = inFlight >= 0 && styleChangePending.load() && pendingStyle.load() != inFlight;

        if (index != reference || inFlightRequestReplaced)
        {
            pendingStyle.store (index);

            if (isImpulseResponseStyle (index))
                styleInFlight.store (index);

            styleChangePending.store (true);
        }
    }

    // Only this parameter's own value. Its calls come one at a time, so its
    // last store is its latest value; reading the other parameters here could
    // store an older view of one that another thread is changing at once.
    for (auto [id, cached] : cachedValuesWithIds())
        if (parameterID == *id)
            cached->store (newValue);
}

void CorvaneAudioProcessor::updateCachedParameters()
{
    for (auto [id, cached] : cachedValuesWithIds())
    {
        const auto& parameterValue = *valueTreeState.getRawParameterValue (*id);

        // A change made on another thread between the load and the store would
        // be overwritten by the older value; storing until the value holds
        // still leaves the newer one.
        for (auto value = parameterValue.load();;)
        {
            cached->store (value);
            const auto now = parameterValue.load();

            if (now == value)
                break;

            value = now;
        }
    }
}

std::array<std::pair<const juce::String*, std::atomic<float>*>, 6> CorvaneAudioProcessor::cachedValuesWithIds() noexcept
{
    return { { { &styleParamId, &cachedStyle }, { &strengthParamId, &cachedStrength }, { &lofiParamId, &cachedLofi },
               { &inputParamId, &cachedInputDb }, { &mixParamId, &cachedMix }, { &outputParamId, &cachedOutputDb } } };
}

juce::String CorvaneAudioProcessor::getStyleName (int styleIndex) const
{
    return juce::isPositiveAndBelow (styleIndex, 20) ? styleTable[(size_t) styleIndex].name : juce::String();
}

//==============================================================================
const juce::String CorvaneAudioProcessor::getName() const { return JucePlugin_Name; }

double CorvaneAudioProcessor::getTailLengthSeconds() const { return 2.0; }
bool CorvaneAudioProcessor::acceptsMidi() const { return false; }
bool CorvaneAudioProcessor::producesMidi() const { return false; }
bool CorvaneAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* CorvaneAudioProcessor::createEditor()
{
    return new CorvaneAudioProcessorEditor (*this, valueTreeState);
}

bool CorvaneAudioProcessor::hasEditor() const { return true; }

int CorvaneAudioProcessor::getNumPrograms() { return 1; }
int CorvaneAudioProcessor::getCurrentProgram() { return 0; }
void CorvaneAudioProcessor::setCurrentProgram (int) {}
const juce::String CorvaneAudioProcessor::getProgramName (int)
{
    // VST3 and LV2 hosts list the one program by its name, and their validators
    // refuse a nameless one; the AAX description keeps it nameless.
    if (wrapperType == wrapperType_VST3 || wrapperType == wrapperType_LV2)
        return "Default";

    return {};
}

void CorvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void CorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateDocument::write (valueTreeState.copyState(), destData);
}

void CorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto restored = StateDocument::read (data, sizeInBytes, parameterTreeType);

    if (! restored.isValid())
        return;

    StateDocument::prepareForReplacement (restored, valueTreeState);

    if (! StateDocument::fitsWhenSaved (restored, valueTreeState))
        return;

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
