#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The envelope the processor keeps its state's text in: magic, length field,
// text, zero byte. The length field is the text's length unless given.
inline juce::MemoryBlock makeState (const juce::String& text, std::optional<juce::uint32> lengthField = {})
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) lengthField.value_or ((juce::uint32) text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}
