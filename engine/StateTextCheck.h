#pragma once

#include <juce_core/juce_core.h>

// Decides, before the framework's XML parser sees a state's text, whether it
// can be parsed safely. The parser, the element tree it builds and every tree
// made from that recurse once per level of nesting, so deeply nested text
// overflows the stack; some malformed text makes the parser read past its end,
// loop for ever or trip the framework's assertions. The check walks the text exactly as the
// parser does, without building anything, and refuses:
// - text that is not valid UTF-8;
// - a document type declaration, whose entities the parser expands into
//   elements of their own;
// - elements nested deeper than maximumNestingDepth (a parameter document is
//   two levels deep);
// - element or attribute names that XML does not allow;
// - a character reference cut off by the end of the text;
// - text on which the parser never finishes.
class StateTextCheck
{
public:
    static constexpr int maximumNestingDepth = 16;

    // False when the bytes carry the framework's state envelope around text
    // that may not be parsed; true otherwise, including for bytes that the
    // framework rejects without parsing.
    static bool canReadSafely (const void* data, int sizeInBytes);

    // The same decision for text already taken out of its envelope.
    static bool canParseSafely (const juce::String& text);

private:
    using CharPointer = juce::String::CharPointerType;

    explicit StateTextCheck (CharPointer text) noexcept;

    bool check();
    bool parseHeader();
    void skipNextWhiteSpace();
    juce::juce_wchar readNextChar() noexcept;
    void readQuotedString();
    void readEntity (juce::String& result);
    bool readNextElement (bool alsoParseSubElements, int depth);
    void readChildElements (int depth);
    void refuse() noexcept { safe = false; }

    CharPointer input;
    bool outOfData = false;
    bool safe = true;
};
