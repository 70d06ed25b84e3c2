/*
 * Tests StateTextCheck, which decides whether saved-state text may reach the framework's XML
 * parser, and isApproximatelyEqual. canParseSafely judges raw text against a nesting bound.
 * canReadSafely judges a binary envelope: a four-byte tag, a four-byte length, then UTF-8 text.
 * Every case table runs under SCOPED_TRACE, so a failure names its case.
 */
#include "ApproximatelyEqual.h"
#include "StateTextCheck.h"

#include <gtest/gtest.h>

namespace
{
    juce::String repeated (const juce::String& text, int times) { return juce::String::repeatedString (text, times); }

    // Elements nested this deep in all, the root included.
    juce::String nested (int depth)
    {
        // Wraps depth - 1 pairs of a inside r, so nested (3) is "<r><a><a></a></a></r>"; depth
        // should be at least 1.
        return "<r>" + repeated ("<a>", depth - 1) + repeated ("</a>", depth - 1) + "</r>";
    }
}

// The check must reach every element the framework's parser creates, at its
// depth, however the text tries to hide one; and must not refuse what the
// parser never reads as elements.
TEST (StateTextCheck, FollowsTheParsersNesting)
{
    constexpr auto bound = StateTextCheck::maximumNestingDepth;
    // A bound of at least 2 keeps nested (bound) and nested (bound + 1) real nesting, and a small
    // bound keeps the deep cases short.
    static_assert (bound >= 2 && bound <= 64, "a parameter document is two levels deep; the bound is small");

    struct Case { const char* name; juce::String text; bool safe; };

    // Here safe means the check accepts the text. Cases come in pairs around the bound, such as
    // three openings in an entity name accepted against bound openings refused.
    const Case cases[] {
        { "at the bound", nested (bound), true },
        { "beyond the bound", nested (bound + 1), false },
        { "with declaration and comments", "<?xml version=\"1.0\"?> <!-- c --> <?pi x?>" + nested (bound), true },
        { "wide", "<r>" + repeated ("<a x=\"1\"/>", 20000) + "</r>", true },
        { "wide with text", "<r>" + repeated ("<a/>text &amp; more ", 5000) + "</r>", true },
        { "no closing tags", "<r>" + repeated ("<a>", 100), false },
        { "gap after the bracket", "<r>" + repeated ("< a>", bound), false },
        { "closings hidden in entity names", "<r>" + repeated ("<a>&x</a>;", bound), false },
        { "closings hidden after a cut hex reference", "<r>" + repeated ("<a>&#x</a>", bound), false },
        { "closings hidden in comments", "<r>" + repeated ("<a><!--</a>-->", bound), false },
        { "self-closings faked in text", "<r>" + repeated ("<a>/>", bound), false },
        { "self-closings faked in values", "<r>" + repeated ("<a x=\"/>\" y='/>'>", bound), false },
        { "elements smuggled in an entity name", "<r>&" + repeated ("<a>", bound) + ";</r>", false },
        { "few elements in an entity name", "<r>&" + repeated ("<a>", 3) + ";</r>", true },
        { "elements after a stray quote", "<r><a \" " + repeated ("<b>", bound) + "</r>", false },
        { "openings inside values", "<r x=\"" + repeated ("&lt;a>", 100) + repeated ("<a>", 100) + "\"/>", true },
        { "openings inside comments", "<r><!--" + repeated ("<a>", 100) + "--></r>", true },
        { "openings inside CDATA", "<r><![CDATA[" + repeated ("<a>", 100) + "]]></r>", true },
        { "openings after the root", nested (2) + repeated ("<a>", 100), true },
        { "openings after a closing tag's name", "<r></r " + repeated ("<a>", 100) + ">", true },
        { "document type", "<!DOCTYPE r [<!ENTITY e \"<a>&e;</a>\">]><r>&e;</r>", false },
        { "document type without entities", "<!DOCTYPE r><r/>", false },
        { "document type word inside the root", "<r><!DOCTYPE x></r>", true },
        { "element name starting with a digit", "<r><1a/></r>", false },
        { "attribute name starting with a digit", "<r 1a=\"x\"/>", false },
        { "attribute named base64: alone", "<r base64:=\"AAAA\"/>", false },
        { "attribute names with colons", "<r a:b=\"x\" base64:v=\"AAAA\"/>", true },
        { "cut hex reference in text", "<r>&#x", false },
        { "cut hex reference in a value", "<r a=\"&#x", false },
        { "complete hex reference", "<r a=\"&#x41;\">&#x42;</r>", true },
        { "cut decimal reference", "<r>&#12", true },
        { "processing instruction before text", "<r><?pi?>x</r>", false },
        { "processing instruction before an element", "<r><?pi?><a/></r>", true },
        { "empty", "", true },
        { "no XML", "mix=50", true },
        { "unclosed declaration", "<?xml " + nested (bound + 1), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (StateTextCheck::canParseSafely (c.text), c.safe);
    }
}

TEST (StateTextCheck, ReadsTheEnvelopeAsTheFrameworkDoes)
{
    const auto deep = nested (StateTextCheck::maximumNestingDepth + 1);

    // Writes the length field with swapIfBigEndian, so it is little-endian on any host. The field
    // is set apart from the text's real size so that a case can give a false length.
    const auto envelope = [] (const juce::String& text, juce::uint32 length)
    {
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        const auto lengthBytes = juce::ByteOrder::swapIfBigEndian (length);
        block.append (&lengthBytes, 4);
        block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return block;
    };

    // The text's size in bytes; every full envelope is this plus the 8 header bytes.
    const auto length = (juce::uint32) deep.getNumBytesAsUTF8();

    // With an honest length the deep text is read, so it is refused.
    EXPECT_FALSE (StateTextCheck::canReadSafely (envelope (deep, length).getData(), (int) length + 8));
    // A length far past the bytes present is refused too, since the deep text within the data is
    // still there.
    EXPECT_FALSE (StateTextCheck::canReadSafely (envelope (deep, 0x7fffffff).getData(), (int) length + 8));

    // Bytes the framework rejects without parsing.
    EXPECT_TRUE (StateTextCheck::canReadSafely (envelope (deep, 0).getData(), (int) length + 8));
    // Read as a signed 32-bit value, 0x80000000 is negative, unlike 0x7fffffff above.
    EXPECT_TRUE (StateTextCheck::canReadSafely (envelope (deep, 0x80000000).getData(), (int) length + 8));
    // Only the 8 header bytes are given, so no text follows.
    EXPECT_TRUE (StateTextCheck::canReadSafely (envelope (deep, length).getData(), 8));

    // The length field cuts the text before the deep part.
    EXPECT_TRUE (StateTextCheck::canReadSafely (envelope (deep, 10).getData(), (int) length + 8));

    auto otherMagic = envelope (deep, length);
    otherMagic[0] = 'X';
    // Once the first tag byte is changed the bytes are no envelope, and the deep text in them is
    // accepted.
    EXPECT_TRUE (StateTextCheck::canReadSafely (otherMagic.getData(), (int) length + 8));

    // Not UTF-8.
    auto notText = envelope ("<r a=\"x\"/>", 10);
    // Byte 12 is the '=' in the text (8 header bytes plus 4). 0xC3 opens a two-byte UTF-8
    // sequence, but the next byte is a quote, not a continuation byte.
    notText[12] = (char) 0xC3;
    EXPECT_FALSE (StateTextCheck::canReadSafely (notText.getData(), 18));
}

TEST (ApproximatelyEqual, HandlesBothSignsAndZero)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    // The smallest normal positive float, so tiny / 2.0f is subnormal.
    constexpr auto tiny = std::numeric_limits<float>::min();

    struct Case { float a, b; bool equal; };

    // Values one step apart by nextafter are equal at -24 and at 100, while four epsilons above 1
    // are not. Subnormals count as zero but 1e-30 does not. Infinities equal only with the same
    // sign, and NaN equals nothing, itself included.
    const Case cases[] {
        { -24.0f, std::nextafter (-24.0f, 0.0f), true },
        { -24.0f, std::nextafter (-24.0f, -infinity), true },
        { -12.0f, -12.01f, false },
        { 100.0f, std::nextafter (100.0f, infinity), true },
        { 1.0f, 1.0f + 4.0f * std::numeric_limits<float>::epsilon(), false },
        { 0.0f, tiny / 2.0f, true },
        { 0.0f, -tiny / 2.0f, true },
        { 0.0f, 1.0e-30f, false },
        { -1.0f, 1.0f, false },
        { infinity, infinity, true },
        { infinity, -infinity, false },
        { std::nanf (""), std::nanf (""), false },
        { 0.0f, std::nanf (""), false },
    };

    for (const auto& c : cases)
    {
        // Ten decimals so that values one step apart print differently.
        SCOPED_TRACE (juce::String (c.a, 10) + " vs " + juce::String (c.b, 10));
        EXPECT_EQ (isApproximatelyEqual (c.a, c.b), c.equal);
        // Asked in both orders, so the result must not depend on which argument comes first.
        EXPECT_EQ (isApproximatelyEqual (c.b, c.a), c.equal);
    }

    // The framework's own test gets negative values wrong.
    EXPECT_FALSE (juce::approximatelyEqual (-24.0f, std::nextafter (-24.0f, 0.0f)));
}
