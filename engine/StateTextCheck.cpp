/*
 * Decides whether a saved state's text may be handed to the framework's XML parser. canReadSafely
 * unwraps the binary envelope, checks that the text is valid UTF-8 and hands it to a
 * StateTextCheck, which walks the text the way the parser would. The walk refuses a DOCTYPE,
 * invalid element or attribute names, nesting beyond maximumNestingDepth, a hex reference cut off
 * by the end of the text, and text runs the parser would repeat for ever. All state is the input
 * pointer and the outOfData and safe flags. readNextElement and readChildElements recurse through
 * each other, while skipNextWhiteSpace, readQuotedString and readEntity advance the pointer as the
 * parser does.
 */
#include "StateTextCheck.h"

// The walk below follows the framework's XmlDocument step by step (the same
// character functions, the same advances, the same carrying on after errors),
// so that it reaches every element the parser would create, at the depth the
// parser would create it, and stops before going deeper than the bound.

namespace
{
    constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"

    // Code points below 160 (five 32-bit words) are looked up bit by bit; above that, letters,
    // digits and the four punctuation marks count.
    bool isIdentifierChar (juce::juce_wchar c) noexcept
    {
        static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

        if ((int) c < (int) juce::numElementsInArray (legalChars) * 32)
            return (legalChars[(size_t) c >> 5] & (1u << ((juce::uint32) c & 31u))) != 0;

        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    juce::String::CharPointerType findEndOfToken (juce::String::CharPointerType p) noexcept
    {
        while (isIdentifierChar (*p))
            ++p;

        return p;
    }

    // An attribute named just "base64:" becomes a property with an empty name.
    bool isAcceptableAttributeName (const juce::String& name)
    {
        return juce::XmlElement::isValidXmlName (name) && name != "base64:";
    }
}

bool StateTextCheck::canReadSafely (const void* data, int sizeInBytes)
{
    // Anything that is not the envelope with text after its 8-byte header passes: the check only
    // concerns text that would reach the parser.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return true;

    // The second little-endian word gives the text length; zero or a negative value leaves no text
    // to parse.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return true;

    const auto* text = static_cast<const char*> (data) + 8;
    // The text is the stated length or the bytes actually present, whichever is shorter. E.g. 100
    // bytes stating 500 give 92.
    const auto numBytes = juce::jmin (sizeInBytes - 8, length);

    // Decoding text that is not UTF-8 may read past its last byte.
    if (! juce::CharPointer_UTF8::isValidString (text, numBytes))
        return false;

    return canParseSafely (juce::String::fromUTF8 (text, numBytes));
}

bool StateTextCheck::canParseSafely (const juce::String& text)
{
    return StateTextCheck (text.getCharPointer()).check();
}

StateTextCheck::StateTextCheck (CharPointer text) noexcept
    : input (text)
{
}

bool StateTextCheck::check()
{
    // Text the parser gives up on before its first element is safe.
    if (input.isEmpty() || ! parseHeader())
        return true;

    // A document type declaration is refused outright, since with one an unknown entity need not
    // expand to its name as readEntity assumes.
    if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
        return false;

    // The root is read at depth 1 together with its children; the answer is whatever safe holds
    // once the walk ends.
    readNextElement (true, 1);
    return safe;
}

bool StateTextCheck::parseHeader()
{
    skipNextWhiteSpace();

    if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
    {
        auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));

        // An unclosed XML declaration makes the parser give up before any element, so check treats
        // the text as safe.
        if (headerEnd.isEmpty())
            return false;

        input = headerEnd + 2;
        skipNextWhiteSpace();
    }

    return true;
}

void StateTextCheck::skipNextWhiteSpace()
{
    for (;;)
    {
        // Skips white space, comments and processing instructions in any order. An unclosed
        // comment or instruction sets outOfData.
        input.incrementToEndOfWhitespace();

        if (input.isEmpty())
        {
            outOfData = true;
            break;
        }

        if (*input == '<')
        {
            if (input[1] == '!' && input[2] == '-' && input[3] == '-')
            {
                input += 4;
                const auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));

                if (closeComment < 0)
                {
                    outOfData = true;
                    break;
                }

                input += closeComment + 3;
                continue;
            }

            if (input[1] == '?')
            {
                input += 2;
                const auto closeBracket = input.indexOf (juce::CharPointer_ASCII ("?>"));

                if (closeBracket < 0)
                {
                    outOfData = true;
                    break;
                }

                input += closeBracket + 2;
                continue;
            }
        }

        break;
    }
}

juce::juce_wchar StateTextCheck::readNextChar() noexcept
{
    const auto c = input.getAndAdvance();

    if (c == 0)
    {
        outOfData = true;
        // At the terminating zero the pointer steps back, so every later read returns 0 again
        // instead of passing the end.
        --input;
    }

    return c;
}

void StateTextCheck::readQuotedString()
{
    const auto quote = readNextChar();

    while (! outOfData)
    {
        const auto c = readNextChar();

        if (c == quote)
            break;

        // The character just read is put back, so readEntity or the plain-character loop starts on
        // it.
        --input;

        if (c == '&')
        {
            juce::String ignored;
            readEntity (ignored);

            if (! safe)
                return;
        }
        else
        {
            for (;;)
            {
                // Plain characters run until the closing quote, which is consumed and ends the
                // string, or until an ampersand, which goes back to the outer loop for readEntity.
                const auto character = *input;

                if (character == quote)
                {
                    ++input;
                    return;
                }

                if (character == '&')
                    break;

                if (character == 0)
                {
                    outOfData = true;
                    break;
                }

                ++input;
            }
        }
    }
}

// Only the expansion of a named entity matters here (the parser reads an
// expansion that starts with '<' as elements); a character reference stands
// for one character.
void StateTextCheck::readEntity (juce::String& result)
{
    ++input;

    // The five predefined entities match in any letter case and stand for one character. That
    // character is written as '.', since callers only care whether an expansion starts with '<'.
    for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        const auto length = (int) std::strlen (name);

        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
        {
            input += length;
            result += '.';
            return;
        }
    }

    if (*input == '#')
    {
        ++input;

        if (*input == 'x' || *input == 'X')
        {
            ++input;
            int numChars = 0;

            // Reads up to 8 hex digits, stopping at ';', at a non-hex character or at the ninth
            // digit; the step after the loop then passes that character.
            while (input[0] != ';')
            {
                // The parser steps over the character that ends the digits,
                // even when it is the end of the text.
                if (input[0] == 0)
                {
                    refuse();
                    return;
                }

                if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                    break;

                ++input;
            }

            ++input;
        }
        else if (input[0] >= '0' && input[0] <= '9')
        {
            // A decimal reference runs up to 12 characters. If the text ends first, the reference
            // is left unfinished and adds nothing.
            int numChars = 0;

            for (;;)
            {
                const auto firstChar = input[0];

                if (firstChar == 0)
                    return;

                if (firstChar == ';' || ++numChars > 12)
                    break;

                ++input;
            }

            ++input;
        }
        else
        {
            // '&#' followed by neither a digit nor an x stays a literal ampersand.
            result += '&';
            return;
        }

        result += '.';
        return;
    }

    const auto entityNameStart = input;
    const auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');

    // With no semicolon anywhere, the rest of the text is out of data and the ampersand stays
    // literal.
    if (closingSemiColon < 0)
    {
        outOfData = true;
        result += '&';
    }
    else
    {
        // Without a document type declaration an unknown entity expands to its name.
        input += closingSemiColon + 1;
        // E.g. '&<b/>;' expands to '<b/>', which the text loop in readChildElements then reads as
        // an element.
        result += juce::String (entityNameStart, (size_t) closingSemiColon);
    }
}

bool StateTextCheck::readNextElement (bool alsoParseSubElements, int depth)
{
    skipNextWhiteSpace();

    if (outOfData || *input != '<')
        return false;

    ++input;
    auto endOfToken = findEndOfToken (input);

    // A '<' followed by white space: the parser skips the space and looks for the name once more.
    if (endOfToken == input)
    {
        skipNextWhiteSpace();
        endOfToken = findEndOfToken (input);

        if (endOfToken == input)
            return false;
    }

    // An element that is too deep or has a name the framework rejects is refused before anything
    // inside it is read.
    if (depth > maximumNestingDepth || ! juce::XmlElement::isValidXmlName (juce::String (input, endOfToken)))
    {
        refuse();
        return false;
    }

    input = endOfToken;

    for (;;)
    {
        skipNextWhiteSpace();
        const auto c = *input;

        if (c == '/' && input[1] == '>')
        {
            input += 2;
            break;
        }

        if (c == '>')
        {
            ++input;

            // Children are read only after a '>' that is not part of '/>'; a self-closing tag has
            // none.
            if (alsoParseSubElements)
                readChildElements (depth);

            break;
        }

        if (isIdentifierChar (c))
        {
            const auto attNameStart = input;
            const auto attNameEnd = findEndOfToken (input);
            input = attNameEnd;
            skipNextWhiteSpace();

            // An attribute name without '=' ends the element's attributes, but the element still
            // counts as read.
            if (readNextChar() != '=')
                return true;

            skipNextWhiteSpace();
            const auto nextChar = *input;

            // Only a quoted value makes the parser create the attribute, so only then is its name
            // checked; an unquoted value ends the tag.
            if (nextChar == '"' || nextChar == '\'')
            {
                if (! isAcceptableAttributeName (juce::String (attNameStart, attNameEnd)))
                {
                    refuse();
                    return false;
                }

                readQuotedString();

                if (! safe)
                    return false;

                continue;
            }
        }

        // Any other character ends the tag.
        break;
    }

    return true;
}

void StateTextCheck::readChildElements (int depth)
{
    for (;;)
    {
        if (! safe)
            return;

        // Kept so the walk can roll back here when what follows turns out to be text.
        const auto preWhitespaceInput = input;
        skipNextWhiteSpace();

        if (outOfData)
            return;

        if (*input == '<')
        {
            const auto c1 = input[1];

            if (c1 == '/')
            {
                // A closing tag ends this element's children whatever its name; an unclosed one
                // leaves input at the '<'.
                const auto closeTag = input.indexOf ((juce::juce_wchar) '>');

                if (closeTag >= 0)
                    input += closeTag + 1;

                return;
            }

            // A CDATA section is skipped up to ']]>' without reading any element; an unclosed
            // section runs out of data.
            if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
            {
                input += 9;

                for (;;)
                {
                    const auto c0 = *input;

                    if (c0 == 0)
                    {
                        outOfData = true;
                        break;
                    }

                    if (c0 == ']' && input[1] == ']' && input[2] == '>')
                    {
                        input += 3;
                        break;
                    }

                    ++input;
                }
            }
            else if (! readNextElement (true, depth + 1))
            {
                // A failed element read ends the children, as it ends them in the parser.
                return;
            }

            continue;
        }

        // A run of text, with comments and entities. The parser rolls back
        // over what it skipped as white space; when that was a processing
        // instruction before text, it reads nothing and starts the same step
        // again, for ever.
        input = preWhitespaceInput;

        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));

                    if (closeComment < 0)
                    {
                        outOfData = true;
                        return;
                    }

                    input += closeComment + 3;
                    continue;
                }

                break;
            }

            if (c == 0)
            {
                outOfData = true;
                return;
            }

            if (c == '&')
            {
                juce::String entity;
                readEntity (entity);

                if (! safe)
                    return;

                // An expansion that starts with '<' and has at least two characters is parsed,
                // from its own text, as elements one level deeper. Afterwards the position and
                // outOfData flag in the document are restored.
                if (entity.startsWithChar ('<') && entity[1] != 0)
                {
                    const auto oldInput = input;
                    const auto oldOutOfData = outOfData;

                    input = entity.getCharPointer();
                    outOfData = false;

                    // Every element in the expansion is read, stopping at the first thing that is
                    // not an element or at a refusal.
                    while (readNextElement (true, depth + 1))
                        if (! safe)
                            return;

                    if (! safe)
                        return;

                    input = oldInput;
                    outOfData = oldOutOfData;
                }
            }
            else
            {
                for (;; ++input)
                {
                    const auto nextChar = *input;

                    if (nextChar == '\r' && input[1] == '\n')
                        continue;

                    if (nextChar == '<' || nextChar == '&')
                        break;

                    if (nextChar == 0)
                    {
                        outOfData = true;
                        return;
                    }
                }
            }
        }

        if (input == preWhitespaceInput)
        {
            // If nothing was consumed, the parser would repeat this step for ever, so the text is
            // refused.
            refuse();
            return;
        }
    }
}
