/*
 * Builds the host's view of a processor's parameters and keeps an atomic record of each value as
 * published to the host. The constructor gathers the processor's parameters and adds a bypass
 * parameter, either the processor's own or one it creates and owns, if it is not already among
 * them. It then records each parameter's ID, names and flags and seeds the record, and only then
 * registers as the processor's listener. From then on the record changes through setValue,
 * refreshHostValues and the listener callback.
 */
#include "HostParameterList.h"

HostParameterList::HostParameterList (juce::AudioProcessor& p)
    : processor (p)
{
    for (auto* parameter : processor.getParameters())
        parameters.push_back (parameter);

    auto* bypass = processor.getBypassParameter();

    if (bypass == nullptr)
    {
        // Created only when the processor has no bypass parameter; it starts off, and the list
        // owns it for its whole life.
        ownedBypass = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassParameterId, 1 }, "Master Bypass", false);
        bypass = ownedBypass.get();
    }

    // The processor's own bypass parameter may already be in its list, and it must not appear
    // twice.
    if (std::find (parameters.begin(), parameters.end(), bypass) == parameters.end())
        parameters.push_back (bypass);

    for (auto* parameter : parameters)
    {
        Info info;
        info.isBypass = (parameter == bypass);

        // An owned bypass takes the fixed ID, a hosted parameter takes its own ID, and any other
        // parameter takes its index as text, for example "3".
        if (info.isBypass && ownedBypass != nullptr)
            info.id = bypassParameterId;
        else if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            info.id = hosted->getParameterID();
        else
            info.id = juce::String (parameter->getParameterIndex());

        info.name = parameter->getName (31);
        info.shortName = parameter->getName (4);
        info.defaultValue = parameter->getDefaultValue();
        // A parameter reporting a very large step count, as continuous ones may, is published with
        // 2048.
        info.numSteps = juce::jmin (parameter->getNumSteps(), maximumNumSteps);
        info.discrete = parameter->isDiscrete();
        info.automatable = parameter->isAutomatable();
        info.orientationInverted = parameter->isOrientationInverted();
        infos.push_back (info);
    }

    // One slot per published parameter, so an owned bypass that the processor never reports still
    // has one.
    hostValues = std::make_unique<std::atomic<float>[]> (parameters.size());

    for (size_t i = 0; i < parameters.size(); ++i)
        hostValues[i].store (parameters[i]->getValue());

    // Registered last, so no callback can arrive before the record exists.
    processor.addListener (this);
}

HostParameterList::~HostParameterList()
{
    processor.removeListener (this);
}

int HostParameterList::indexOf (const juce::String& id) const
{
    for (size_t i = 0; i < infos.size(); ++i)
        if (infos[i].id == id)
            return (int) i;

    return -1;
}

void HostParameterList::setValue (int index, float normalisedValue)
{
    auto& parameter = getParameter (index);
    parameter.setValue (normalisedValue);
    parameter.sendValueChangedMessageToListeners (normalisedValue);
    // Records what the parameter reports after being set, which may differ from the value passed
    // in.
    hostValues[(size_t) index].store (parameter.getValue());
}

float HostParameterList::getValue (int index) const
{
    return getParameter (index).getValue();
}

float HostParameterList::getHostValue (int index) const
{
    return hostValues[(size_t) index].load();
}

void HostParameterList::refreshHostValues()
{
    // The bypass parameter the host owns is its own record already.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] != ownedBypass.get())
            hostValues[i].store (parameters[i]->getValue());
}

juce::String HostParameterList::getText (int index, float normalisedValue, int maximumLength) const
{
    return getParameter (index).getText (normalisedValue, maximumLength);
}

float HostParameterList::getValueForText (int index, const juce::String& text) const
{
    return getParameter (index).getValueForText (text);
}

bool HostParameterList::isBypassed() const
{
    // The first bypass entry decides; values of 0.5 and above count as bypassed.
    for (size_t i = 0; i < infos.size(); ++i)
        if (infos[i].isBypass)
            return parameters[i]->getValue() >= 0.5f;

    return false;
}

void HostParameterList::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    // The processor's indices match the first positions here because the list begins with its
    // parameters in their order; any other index is ignored.
    if (juce::isPositiveAndBelow (parameterIndex, (int) parameters.size()))
        hostValues[(size_t) parameterIndex].store (newValue);
}

juce::String toText (const HostParameterList& parameters)
{
    juce::String text;

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& info = parameters.getInfo (i);
        // Example line: "1. " then the ID padded to 15 characters, the names, the default to four
        // decimals with its text, the steps and the type.
        text << juce::String (i + 1) << ". " << info.id.paddedRight (' ', 15)
             << " name \"" << info.name << "\", short \"" << info.shortName << "\""
             << ", default " << juce::String (info.defaultValue, 4)
             << " (" << parameters.getText (i, info.defaultValue, 1024) << ")"
             << ", " << info.numSteps << " steps, "
             << (info.discrete ? "discrete" : "continuous")
             << (info.automatable ? ", automatable" : "") << "\n";
    }

    return text;
}
