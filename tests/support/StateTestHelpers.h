/*
 * Reads and sets the processor's six parameters in one fixed order, saves and restores its state
 * bytes, and builds parameter XML text. Values arrays and parameterIds share their index order
 * throughout.
 */
#pragma once

#include "CorvaneAudioProcessor.h"
#include "Parameters.h"
#include "StateEnvelope.h"

#include <array>

// Building and inspecting state bytes in tests.
namespace StateTestHelpers
{
    // The parameter IDs in their published order.
    inline std::array<juce::String, 6> parameterIds()
    {
        // Index i here is index i in every Values array.
        return { styleParamId, strengthParamId, lofiParamId, inputParamId, mixParamId, outputParamId };
    }

    using Values = std::array<float, 6>;

    // The tree's values, in the published order.
    inline Values parameterValues (CorvaneAudioProcessor& processor)
    {
        // Each slot holds the plain value, read from the tree's atomic for that parameter.
        Values values {};
        const auto ids = parameterIds();

        for (size_t i = 0; i < ids.size(); ++i)
            values[i] = processor.getValueTreeState().getRawParameterValue (ids[i])->load();

        return values;
    }

    inline void setPlainValue (CorvaneAudioProcessor& processor, const juce::String& id, float plainValue)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        // The plain value is mapped to the normalized range before it is set, so the host and
        // listeners are told of the change.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    inline void setPlainValues (CorvaneAudioProcessor& processor, const Values& values)
    {
        const auto ids = parameterIds();

        // values[i] goes to ids[i], so the array must follow parameterIds' order.
        for (size_t i = 0; i < ids.size(); ++i)
            setPlainValue (processor, ids[i], values[i]);
    }

    using ::makeState;

    inline juce::MemoryBlock save (CorvaneAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    inline void restore (CorvaneAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        // The block's size is passed as an int.
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // The XML text of saved bytes (without envelope and zero byte).
    inline juce::String textOf (const juce::MemoryBlock& block)
    {
        // The envelope is a 4-byte magic, a 4-byte length field, the text and a zero byte, so a
        // block shorter than 9 bytes has no text, and an empty string is returned.
        if (block.getSize() < 9)
            return {};

        // The length comes from the block's size, not from its length field. For example, a
        // 100-byte block gives the 91 bytes that start at offset 8.
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    // A parameter document with the declaration, from the children's text.
    inline juce::String document (const juce::String& children, const juce::String& rootTag = "PARAMETERS")
    {
        // The children's text is placed inside the root element exactly as given.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + rootTag + ">" + children + "</" + rootTag + ">";
    }

    inline juce::String child (const juce::String& id, const juce::String& value)
    {
        // id and value are inserted as given, without any escaping.
        return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
    }
}
