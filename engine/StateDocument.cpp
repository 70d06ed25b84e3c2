#include "StateDocument.h"
#include "ApproximatelyEqual.h"
#include "StateTextCheck.h"

namespace
{
    // The names the parameter tree gives its children and their properties.
    const juce::Identifier parameterType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    // ValueTrees have no text; the framework would drop each text element with an assertion.
    void removeTextElements (juce::XmlElement& element)
    {
        element.deleteAllTextElements();

        for (auto* child : element.getChildIterator())
            removeTextElements (*child);
    }

    // The value the tree holds after setting the parameter to v: the parameter
    // stores v snapped and clamped, the tree reads it back through the
    // normalised form.
    float valueAfterSetting (const juce::RangedAudioParameter& parameter, float v)
    {
        const auto stored = parameter.convertFrom0to1 (parameter.convertTo0to1 (v));
        return parameter.convertFrom0to1 (parameter.convertTo0to1 (stored));
    }

    // The float the tree would take from a "value" read as a double: not-a-number
    // becomes 0, as text that is no number does; infinities and finite numbers
    // beyond the float range saturate, to be clamped like any value out of range.
    float toRestorableFloat (double value)
    {
        if (std::isnan (value))
            return 0.0f;

        constexpr auto largest = (double) std::numeric_limits<float>::max();
        return (float) juce::jlimit (-largest, largest, value);
    }

    struct RestoredParameter
    {
        juce::RangedAudioParameter* parameter;
        float value;
        bool named;
    };

    // The processor's parameters that the tree holds.
    std::vector<juce::RangedAudioParameter*> treeParameters (juce::AudioProcessorValueTreeState& parameters)
    {
        std::vector<juce::RangedAudioParameter*> found;

        for (auto* p : parameters.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (parameters.getParameter (ranged->paramID) == ranged)
                    found.push_back (ranged);

        return found;
    }
}

juce::ValueTree StateDocument::read (const void* data, int sizeInBytes, const juce::String& rootTag)
{
    if (data == nullptr || sizeInBytes > maximumSizeInBytes || ! StateTextCheck::canReadSafely (data, sizeInBytes))
        return {};

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    // Compared directly: XmlElement::hasTagName asserts when only the letter case differs.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return {};

    removeTextElements (*xml);
    return juce::ValueTree::fromXml (*xml);
}

void StateDocument::write (const juce::ValueTree& tree, juce::MemoryBlock& destData)
{
    if (const auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

void StateDocument::prepareForReplacement (juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters)
{
    std::vector<RestoredParameter> restoredParameters;

    for (auto* ranged : treeParameters (parameters))
        restoredParameters.push_back ({ ranged, parameters.getRawParameterValue (ranged->paramID)->load(), false });

    std::sort (restoredParameters.begin(), restoredParameters.end(),
               [] (const auto& a, const auto& b) { return a.parameter->paramID.compare (b.parameter->paramID) < 0; });

    // The tree sets a parameter from each child that names it, in order, when
    // the child's value differs exactly from the parameter's; each child is
    // made to say what the restore wants done.
    for (auto child : restored)
    {
        const auto id = child.getProperty (idProperty).toString();
        const auto found = std::find_if (restoredParameters.begin(), restoredParameters.end(),
                                         [&id] (const auto& r) { return r.parameter->paramID == id; });

        if (found == restoredParameters.end())
            continue;

        auto& parameter = *found->parameter;
        const auto current = found->value;
        const auto defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());
        const auto read = child.hasProperty (valueProperty) ? (double) child.getProperty (valueProperty)
                                                             : (double) defaultValue;
        const auto wanted = toRestorableFloat (read);
        const auto readsAsWanted = std::isfinite (read) && std::abs (read) <= (double) std::numeric_limits<float>::max();

        if (isApproximatelyEqual (wanted, current))
        {
            if (! (readsAsWanted && wanted == current))
                child.setProperty (valueProperty, (double) current, nullptr);
        }
        else
        {
            const auto newValue = valueAfterSetting (parameter, wanted);

            if (! readsAsWanted || newValue != current)
                child.setProperty (valueProperty, (double) newValue, nullptr);

            found->value = newValue;
        }

        found->named = true;
    }

    for (const auto& r : restoredParameters)
        if (! r.named)
            restored.appendChild (juce::ValueTree (parameterType, { { idProperty, r.parameter->paramID },
                                                                   { valueProperty, (double) r.value } }),
                                  nullptr);
}

bool StateDocument::fitsWhenSaved (const juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters)
{
    // The tree keeps each parameter's value in the last child that names it,
    // and rewrites it there when the value changes; the save grows by no more
    // than each value's text can grow (with its attribute, where it has none).
    const auto treeParameterList = treeParameters (parameters);
    std::vector<juce::ValueTree> holders (treeParameterList.size());

    for (const auto& child : restored)
    {
        const auto id = child.getProperty (idProperty).toString();

        for (size_t i = 0; i < treeParameterList.size(); ++i)
            if (treeParameterList[i]->paramID == id)
                holders[i] = child;
    }

    const auto attributeOverhead = (int) valueProperty.toString().length() + 4;
    size_t room = 0;

    for (const auto& holder : holders)
    {
        if (const auto* value = holder.getPropertyPointer (valueProperty))
            room += (size_t) juce::jmax (0, longestValueTextInBytes - (int) value->toString().getNumBytesAsUTF8());
        else
            room += (size_t) (longestValueTextInBytes + attributeOverhead);
    }

    juce::MemoryBlock saved;
    write (restored, saved);
    return saved.getSize() + room <= (size_t) maximumSizeInBytes;
}
