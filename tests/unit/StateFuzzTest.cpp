/*
 * Feeds generated byte inputs to setStateInformation on one processor and checks that the
 * parameters stay finite and in range, and change only when the bytes parse as a parameter
 * document. StateFuzzer starts from four valid states, two real saves and two hand-built
 * documents. Each call to next picks one of seven generators, which either build bytes from
 * scratch or mutate a copy of a valid state. Its public random is seeded with a constant and the
 * test also draws on it, so the whole input sequence repeats from run to run and a reported input
 * number can be reproduced.
 */
#include "CorvaneAudioProcessor.h"
#include "Parameters.h"
#include "StateTestHelpers.h"

#include <gtest/gtest.h>

using namespace StateTestHelpers;

// Hostile bytes handed to setStateInformation: random bytes, truncations, bit
// flips and splices of valid states, huge length fields, deep, wide and
// malformed XML. Each input sits in an allocation of its exact size, so that
// the AddressSanitizer build sees any read past it. No input may crash or
// hang, and the parameters may change only when the bytes hold a parameter
// document.
namespace
{
    class StateFuzzer
    {
    public:
        // The first two are real saves, one at the defaults and one with six changed values. The
        // hand-built two add a lowercase root, an unknown element holding references, nested
        // unknown elements, and values that are fractional, not a number or beyond the float
        // range, so mutations start from varied accepted shapes.
        StateFuzzer()
        {
            CorvaneAudioProcessor p;
            validStates.push_back (save (p));

            setPlainValues (p, { 12.0f, 33.33f, 0.01f, -23.99f, 99.99f, 17.5f });
            validStates.push_back (save (p));

            validStates.push_back (makeState (document (child ("mix", "50.0") + "<EXTRA a=\"&amp;&#x41;\"/>", "parameters")));
            validStates.push_back (makeState (document (child ("style", "5.4") + child ("input", "-nan") + child ("output", "1e39")
                                                        + "<x><y><z/></y></x>" + child ("lofi", "12.34"))));
        }

        // Returns the next input.
        std::vector<char> next()
        {
            // nextInt (8) yields 0 to 7, and both 6 and 7 fall to the default, so token soup comes
            // up about a quarter of the time and each other generator about an eighth.
            switch (random.nextInt (8))
            {
                case 0:  return randomBytes();
                case 1:  return truncated();
                case 2:  return flipped();
                case 3:  return spliced();
                case 4:  return withLengthField();
                case 5:  return nestedDocument();
                default: return tokenSoup();
            }
        }

        // Public so that the test's perturbations draw from the same sequence; with the fixed seed
        // every run produces the same inputs in the same order.
        juce::Random random { 0x5eed };

    private:
        static std::vector<char> toBytes (const juce::MemoryBlock& block)
        {
            const auto* data = static_cast<const char*> (block.getData());
            return { data, data + block.getSize() };
        }

        std::vector<char> pickValid() { return toBytes (validStates[(size_t) random.nextInt ((int) validStates.size())]); }

        std::vector<char> randomBytes()
        {
            std::vector<char> bytes ((size_t) random.nextInt (300));

            for (auto& b : bytes)
                b = (char) random.nextInt (256);

            // Often behind the right magic, so that the text itself gets read.
            if (bytes.size() >= 8 && random.nextBool())
            {
                // The four magic bytes, then a length of 0 to 399 that bears no relation to how
                // many bytes follow; swapIfBigEndian makes it little-endian on any host, and the
                // size check above leaves room for both fields.
                std::memcpy (bytes.data(), "VC2!", 4);
                const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) random.nextInt (400));
                std::memcpy (bytes.data() + 4, &length, 4);
            }

            return bytes;
        }

        std::vector<char> truncated()
        {
            auto bytes = pickValid();
            bytes.resize ((size_t) random.nextInt ((int) bytes.size() + 1));
            return bytes;
        }

        std::vector<char> flipped()
        {
            auto bytes = pickValid();

            // One to four single-bit flips at random positions; a position can be drawn twice, so
            // two flips may cancel and leave a valid state.
            for (int i = 1 + random.nextInt (4); --i >= 0;)
                bytes[(size_t) random.nextInt ((int) bytes.size())] ^= (char) (1 << random.nextInt (8));

            return bytes;
        }

        std::vector<char> spliced()
        {
            auto a = pickValid();
            const auto b = pickValid();
            // A prefix of a of any length, including none, followed by b from a start of 0 to size
            // minus 1, so at least b's last byte survives; a and b can be the same state.
            a.resize ((size_t) random.nextInt ((int) a.size() + 1));
            a.insert (a.end(), b.begin() + random.nextInt ((int) b.size()), b.end());
            return a;
        }

        std::vector<char> withLengthField()
        {
            auto bytes = pickValid();
            // Extremes of the length field, plus the block's own size and that size less the 8
            // header bytes; for the 264-byte fresh save, whose field holds 255, these are 264 and
            // 256. nextInt() with no argument can be negative and wraps to a large unsigned value.
            const juce::uint32 lengths[] { 0xffffffffu, 0x7fffffffu, 0x80000000u, (juce::uint32) bytes.size(),
                                           (juce::uint32) bytes.size() - 8, (juce::uint32) random.nextInt() };
            const auto length = juce::ByteOrder::swapIfBigEndian (lengths[random.nextInt (6)]);
            std::memcpy (bytes.data() + 4, &length, 4);

            if (random.nextBool())
                bytes.pop_back(); // no zero byte

            return bytes;
        }

        std::vector<char> nestedDocument()
        {
            // Mostly just around the bound; now and then far beyond it.
            const auto depth = random.nextInt (20) == 0 ? 1000 + random.nextInt (5000) : random.nextInt (40);
            const auto open = juce::String (random.nextBool() ? "<a>" : "<a x=\"1\">");
            const auto closed = random.nextBool();

            auto text = document (child ("mix", juce::String (random.nextInt (101)))
                                  + juce::String::repeatedString (open, depth)
                                  + (closed ? juce::String::repeatedString ("</a>", depth) : juce::String()));

            // A quarter of the time the deep document is replaced by a wide one: 100 to 299
            // repetitions of a mix child and an empty element under the root.
            if (random.nextInt (4) == 0)
                text = document (juce::String::repeatedString (child ("mix", "10.0") + "<w/>", 100 + random.nextInt (200)));

            return toBytes (makeState (text));
        }

        std::vector<char> tokenSoup()
        {
            static const char* const tokens[] {
                "<a>", "</a>", "<a/>", "<b x=\"1\">", "/>", ">", "<", "\"", "'", "=", " ", "\r\n", "&", ";", "&amp;",
                "&lt;", "&#x", "&#x41;", "&#65;", "&#", "&x", "<!--", "-->", "<?", "?>", "<![CDATA[", "]]>", "<!DOCTYPE a>",
                "<PARAMETERS>", "</PARAMETERS>", "<parameters>", "<PARAM id=\"mix\" value=\"", "42", "nan", "\"/>",
                "<PARAM id=\"style\" value=\"7\"/>", "<PARAM id=\"input\"/>", "id", "value", "mix", "<1a>", "base64:",
            };

            juce::String text;

            if (random.nextBool())
                text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

            // Up to 59 tokens, mixing XML fragments (comments, CDATA, DOCTYPE, entity and
            // character references) with real pieces of parameter children, so a soup can now and
            // then form a readable document.
            for (int i = random.nextInt (60); --i >= 0;)
                text << tokens[random.nextInt ((int) juce::numElementsInArray (tokens))];

            // The length field is the exact UTF-8 byte count, except one time in ten when it is
            // all ones.
            return toBytes (makeState (text, random.nextInt (10) == 0 ? 0xffffffffu : (juce::uint32) text.getNumBytesAsUTF8()));
        }

        std::vector<juce::MemoryBlock> validStates;
    };

    // Whether the text of the bytes is a document with the parameter tree's root tag.
    bool holdsParameterDocument (const std::vector<char>& bytes)
    {
        // The framework's own binary-to-XML reader decides, apart from the processor, whether the
        // bytes hold a document; the root tag is compared without letter case, as StateTest shows
        // the processor accepts.
        auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.data(), (int) bytes.size());
        return xml != nullptr && xml->getTagName().equalsIgnoreCase ("PARAMETERS");
    }

    void expectInRange (const Values& values)
    {
        // Bounds in the order in which parameterValues returns the values: style, strength, lofi,
        // input, mix, output.
        const std::pair<float, float> ranges[] { { 0.0f, 19.0f }, { 0.0f, 100.0f }, { 0.0f, 100.0f },
                                                 { -24.0f, 24.0f }, { 0.0f, 100.0f }, { -24.0f, 24.0f } };

        for (size_t i = 0; i < values.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (values[i]));
            ASSERT_GE (values[i], ranges[i].first);
            ASSERT_LE (values[i], ranges[i].second);
        }
    }
}

TEST (StateFuzz, HostileBytesNeverCrashAndChangeNothingUnlessTheyHoldADocument)
{
    constexpr int numInputs = 20000;

    StateFuzzer fuzzer;
    CorvaneAudioProcessor processor;
    int numChanges = 0;

    for (int i = 0; i < numInputs; ++i)
    {
        const auto bytes = fuzzer.next();

        // Move away from the values the valid states hold, so that restoring one shows.
        if (i % 16 == 0)
            setPlainValues (processor, { (float) fuzzer.random.nextInt (20), 1.0f, 2.0f, 3.0f, 4.0f, 5.0f });

        const auto before = parameterValues (processor);
        processor.setStateInformation (bytes.data(), (int) bytes.size());
        const auto after = parameterValues (processor);

        if (after != before)
        {
            ++numChanges;
            // Only this direction is checked: a change implies a document, but a document can
            // still be refused, for example when it is nested too deep or is too large.
            ASSERT_TRUE (holdsParameterDocument (bytes)) << "input " << i;
        }

        expectInRange (after);

        // An ASSERT failing inside the void helper expectInRange only returns from that helper, so
        // the test has to stop here itself.
        if (HasFatalFailure())
            return;

        // What is saved after any of this restores to the same values.
        if (i % 200 == 0)
        {
            CorvaneAudioProcessor other;
            restore (other, save (processor));
            // A fresh processor given the save must reach the same values, even after all the
            // hostile restores made into the source.
            ASSERT_EQ (parameterValues (other), after) << "input " << i;
        }
    }

    // The inputs reach the restore often enough to mean something.
    EXPECT_GT (numChanges, numInputs / 20);
}
