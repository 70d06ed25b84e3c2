/*
 * Pins down the processor's saved state: the exact bytes a fresh processor writes, the number
 * forms it writes, and how a restore treats equal, snapped, clamped, non-finite, missing, unknown,
 * oversized and malformed input. Each StateTest gets its own processor and an inspector on it,
 * which exposes the cached values the processing side reads and the pending style request.
 * ChangeRecorder counts parameter listener calls and processor-level notifications, so a test can
 * prove that a restore which changes nothing tells nobody. Envelopes come from makeState, which
 * puts magic bytes and a length before the text, and the size tests tie both reading and saving to
 * StateDocument's one-mebibyte limit.
 */
#include "CorvaneAudioProcessor.h"
#include "CorvaneProcessorInspector.h"
#include "Parameters.h"
#include "StateDocument.h"
#include "StateTestHelpers.h"

#include <gtest/gtest.h>

using namespace StateTestHelpers;

namespace
{
    // What a fresh processor saves: a declaration, one space, then one child per parameter, in
    // alphabetical order of ID, each holding its default value.
    const juce::String freshText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>"
        "<PARAM id=\"input\" value=\"0.0\"/><PARAM id=\"lofi\" value=\"0.0\"/>"
        "<PARAM id=\"mix\" value=\"100.0\"/><PARAM id=\"output\" value=\"0.0\"/>"
        "<PARAM id=\"strength\" value=\"100.0\"/><PARAM id=\"style\" value=\"0.0\"/></PARAMETERS>";

    // Values unlike the defaults, so that any change a restore makes shows.
    const Values setValues { 7.0f, 40.0f, 25.0f, -12.0f, 60.0f, 6.0f };

    // Every call the parameter tree and the processor make to their listeners.
    class ChangeRecorder final : private juce::AudioProcessorValueTreeState::Listener,
                                 private juce::AudioProcessorListener
    {
    public:
        // Registers with the tree for each parameter ID and with the processor itself, and the
        // destructor unregisters both, so a recorder must be destroyed before its processor, as
        // the tests' locals are.
        explicit ChangeRecorder (CorvaneAudioProcessor& p) : processor (p)
        {
            for (const auto& id : parameterIds())
                processor.getValueTreeState().addParameterListener (id, this);

            processor.addListener (this);
        }

        ~ChangeRecorder() override
        {
            processor.removeListener (this);

            for (const auto& id : parameterIds())
                processor.getValueTreeState().removeParameterListener (id, this);
        }

        // IDs in the order their callbacks arrived, duplicates kept, so comparing the exact list
        // also proves that each parameter fired once.
        juce::StringArray changedIds;
        // Counts processor-listener calls for parameter changes, the kind a host is told of.
        int hostNotifications = 0;

    private:
        void parameterChanged (const juce::String& id, float) override { changedIds.add (id); }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++hostNotifications; }
        // Required by the interface and ignored, so that only parameter changes are counted.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        CorvaneAudioProcessor& processor;
    };

    class StateTest : public testing::Test
    {
    protected:
        void restoreText (const juce::String& text) { restore (processor, makeState (text)); }

        CorvaneAudioProcessor processor;
        // Declared after processor, so it is built from a processor that is already constructed.
        CorvaneProcessorInspector inspector { processor };
    };
}

//==============================================================================
TEST_F (StateTest, FreshProcessorSavesTheExactDocument)
{
    const auto block = save (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // 264 bytes: four magic bytes, a four-byte little-endian length of 255 that counts the text
    // alone, the 255 text bytes, and a zero byte at index 263.
    ASSERT_EQ (block.getSize(), 264u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (block.getData()), 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), 255u);
    EXPECT_EQ (textOf (block), freshText);
    EXPECT_EQ (bytes[263], 0);
}

TEST_F (StateTest, SavingReplacesEarlierContentOfTheBlock)
{
    juce::MemoryBlock block (1000, true);
    block.fillWith (0xAB);
    // The 1000 bytes of 0xAB must be replaced, not appended to, so the block shrinks to the 264
    // bytes of a fresh save.
    processor.getStateInformation (block);

    EXPECT_EQ (block.getSize(), 264u);
    EXPECT_EQ (textOf (block), freshText);
}

TEST_F (StateTest, ChangedValuesAreSavedInTheTreesNumberForm)
{
    // In parameterValues order: style 5, strength 12.34, lofi 0.5, input -23.99, mix 0.01, output
    // 24. A float that is not exactly representable is written as the double of that float, so
    // 12.34 becomes 12.34000015258789, while 0.5 and 24 are exact and stay short.
    setPlainValues (processor, { 5.0f, 12.34f, 0.5f, -23.99f, 0.01f, 24.0f });

    EXPECT_EQ (textOf (save (processor)),
               document (child ("input", "-23.98999977111816") + child ("lofi", "0.5") + child ("mix", "0.009999999776482582")
                         + child ("output", "24.0") + child ("strength", "12.34000015258789") + child ("style", "5.0")));
}

//==============================================================================
TEST_F (StateTest, RestoringAFreshStateIntoAFreshProcessorChangesNothing)
{
    ChangeRecorder recorder (processor);
    const auto before = parameterValues (processor);

    restore (processor, makeState (freshText));

    EXPECT_EQ (parameterValues (processor), before);
    EXPECT_TRUE (recorder.changedIds.isEmpty());
    EXPECT_EQ (recorder.hostNotifications, 0);
    EXPECT_FALSE (inspector.styleChangePending());
    EXPECT_EQ (textOf (save (processor)), freshText);
}

TEST_F (StateTest, RestoringTheBytesJustSavedChangesNothing)
{
    setPlainValues (processor, { 12.0f, 33.33f, 0.01f, -23.99f, 99.99f, 17.5f });
    // Setting style above raised a style request; clearing it means the later check shows that the
    // restore itself raised none.
    inspector.clearStyleRequest();
    const auto saved = save (processor);
    const auto before = parameterValues (processor);

    ChangeRecorder recorder (processor);
    restore (processor, saved);

    EXPECT_EQ (parameterValues (processor), before);
    EXPECT_TRUE (recorder.changedIds.isEmpty());
    EXPECT_EQ (recorder.hostNotifications, 0);
    EXPECT_FALSE (inspector.styleChangePending());
    // Compares the two blocks byte for byte, header included.
    EXPECT_EQ (save (processor), saved);
}

TEST_F (StateTest, RestoredStyleRaisesARequest)
{
    ChangeRecorder recorder (processor);
    restoreText (document (child ("style", "5.0")));

    EXPECT_EQ (parameterValues (processor)[0], 5.0f);
    EXPECT_EQ (recorder.changedIds, juce::StringArray { "style" });
    EXPECT_TRUE (inspector.styleChangePending());
    // The request carries the restored style as a whole number, and the inspector's cached copy
    // already follows it when restore returns.
    EXPECT_EQ (inspector.pendingStyle(), 5);
    EXPECT_EQ (inspector.cachedStyle(), 5.0f);
}

TEST_F (StateTest, RestoredValuesAreSnappedAndClamped)
{
    struct Case { const char* id; const char* text; size_t index; float expected; };

    // Style snaps to the nearest whole step and clamps to 0 to 19; text that is no number, or is
    // empty, reads as 0; a leading space and exponent notation are both accepted. The other
    // parameters clamp to their range ends, even from beyond the float range.
    const Case cases[] {
        { "style", "5.4", 0, 5.0f },
        { "style", "5.6", 0, 6.0f },
        { "style", "25", 0, 19.0f },
        { "style", "-3", 0, 0.0f },
        { "style", "many", 0, 0.0f },
        { "style", "", 0, 0.0f },
        { "style", " 4", 0, 4.0f },
        { "style", "1e1", 0, 10.0f },
        { "mix", "250", 4, 100.0f },
        { "input", "-100", 3, -24.0f },
        { "output", "1e39", 5, 24.0f },
        { "output", "-1e300", 5, -24.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = \"" + c.text + "\"");
        // A fresh processor for each case, set away from the defaults, so a change to any value
        // other than the named one would show.
        CorvaneAudioProcessor p;
        setPlainValues (p, setValues);

        restore (p, makeState (document (child (c.id, c.text))));

        auto expected = setValues;
        expected[c.index] = c.expected;
        EXPECT_EQ (parameterValues (p), expected);
    }

    // Snapped to the parameter's own steps.
    restoreText (document (child ("mix", "33.333")));
    CorvaneAudioProcessor reference;
    // Compares against what setting 33.33 yields rather than against a literal, so the check holds
    // whatever the mix step is.
    setPlainValue (reference, mixParamId, 33.33f);
    EXPECT_EQ (parameterValues (processor)[4], parameterValues (reference)[4]);
}

// Not-a-number is no number; an infinity, or a number beyond the float range,
// is out of range like any other and clamps to the range's end.
TEST_F (StateTest, ValuesThatAreNotFiniteClampOrReadAsNoNumber)
{
    struct Range { float start, end; const char* startText; const char* endText; };
    // In parameterValues order, with each end written as the save writes it.
    const Range ranges[] { { 0.0f, 19.0f, "0.0", "19.0" }, { 0.0f, 100.0f, "0.0", "100.0" }, { 0.0f, 100.0f, "0.0", "100.0" },
                           { -24.0f, 24.0f, "-24.0", "24.0" }, { 0.0f, 100.0f, "0.0", "100.0" }, { -24.0f, 24.0f, "-24.0", "24.0" } };

    enum class Reads { noNumber, start, end };
    struct Case { const char* text; Reads reads; };
    const Case cases[] { { "nan", Reads::noNumber }, { "-nan", Reads::noNumber }, { "NaN", Reads::noNumber },
                         { "inf", Reads::end }, { "+INF", Reads::end }, { "Infinity", Reads::end }, { "1e400", Reads::end },
                         { "-inf", Reads::start }, { "-Infinity", Reads::start }, { "-1e400", Reads::start } };

    const auto ids = parameterIds();

    for (size_t i = 0; i < ids.size(); ++i)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (ids[i] + " = \"" + c.text + "\"");
            CorvaneAudioProcessor p;
            CorvaneProcessorInspector pInspector (p);
            setPlainValues (p, setValues);

            restore (p, makeState (document (child (ids[i], c.text))));

            auto expected = setValues;
            // No number reads as 0 for every parameter, and 0 lies inside each range here; for
            // example, input given -inf reads -24 and saves as -24.0.
            expected[i] = c.reads == Reads::noNumber ? 0.0f : c.reads == Reads::start ? ranges[i].start : ranges[i].end;
            EXPECT_EQ (parameterValues (p), expected);

            // The inspector's cached copies must stay finite as well, not only the tree's values.
            for (auto cached : { pInspector.cachedStyle(), pInspector.cachedStrength(), pInspector.cachedLofi(),
                                 pInspector.cachedInputDb(), pInspector.cachedMix(), pInspector.cachedOutputDb() })
                EXPECT_TRUE (std::isfinite (cached));

            const auto savedText = c.reads == Reads::noNumber ? "0.0" : c.reads == Reads::start ? ranges[i].startText : ranges[i].endText;
            EXPECT_TRUE (textOf (save (p)).contains (child (ids[i], savedText))) << textOf (save (p));
        }
    }
}

TEST_F (StateTest, RootTagIsComparedWithoutLetterCase)
{
    // A lowercase root is accepted, and the following save writes that same tag, showing that the
    // tree took on the restored type.
    restoreText (document (child ("mix", "50.0"), "parameters"));

    EXPECT_EQ (parameterValues (processor)[4], 50.0f);
    EXPECT_TRUE (textOf (save (processor)).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <parameters>"));

    // The tree now has the restored type; the usual root still restores.
    restoreText (document (child ("mix", "40.0")));
    EXPECT_EQ (parameterValues (processor)[4], 40.0f);
}

TEST_F (StateTest, OtherRootTagsAreIgnored)
{
    setPlainValues (processor, setValues);
    ChangeRecorder recorder (processor);

    for (const auto* tag : { "PARAM", "PARAMETER", "PARAMETERSX", "STATE" })
        restoreText (document (child ("mix", "50.0"), tag));

    // A lone child with no root around it is refused as well.
    restoreText (child ("mix", "50.0"));

    EXPECT_EQ (parameterValues (processor), setValues);
    EXPECT_TRUE (recorder.changedIds.isEmpty());
}

TEST_F (StateTest, BytesWithoutADocumentAreIgnored)
{
    setPlainValues (processor, setValues);
    const auto text = document (child ("mix", "50.0"));
    const auto valid = makeState (text);

    struct Case { const char* name; juce::MemoryBlock bytes; };
    std::vector<Case> cases;

    // Each case must leave the values alone: empty bytes, the header only, a length of zero, a
    // length with the sign bit set, text that is not XML, a root left unclosed by dropping the 13
    // bytes of the closing tag, and a document that is only a declaration.
    cases.push_back ({ "empty", juce::MemoryBlock() });
    cases.push_back ({ "eight bytes", juce::MemoryBlock (valid.getData(), 8) });
    cases.push_back ({ "length 0", makeState (text, 0u) });
    cases.push_back ({ "negative length", makeState (text, 0x80000000u) });
    cases.push_back ({ "no XML", makeState ("mix=50") });
    cases.push_back ({ "unclosed root", makeState (text.dropLastCharacters (13)) });
    cases.push_back ({ "only a declaration", makeState ("<?xml version=\"1.0\"?>") });

    auto otherMagic = valid;
    // Changes only the fourth magic byte, so the length and the text stay valid.
    static_cast<char*> (otherMagic.getData())[3] = '?';
    cases.push_back ({ "other magic", otherMagic });

    ChangeRecorder recorder (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restore (processor, c.bytes);
        EXPECT_EQ (parameterValues (processor), setValues);
    }

    // Null data with a zero or positive size, and a negative size, must all be ignored.
    processor.setStateInformation (nullptr, 0);
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (valid.getData(), -5);

    EXPECT_EQ (parameterValues (processor), setValues);
    EXPECT_TRUE (recorder.changedIds.isEmpty());

    // After all the refusals the processor can still restore a valid state.
    restore (processor, valid);
    EXPECT_EQ (parameterValues (processor)[4], 50.0f);
}

TEST_F (StateTest, DocumentNamingOnlyMixChangesOnlyMix)
{
    setPlainValues (processor, setValues);
    ChangeRecorder recorder (processor);

    restoreText (document (child ("mix", "50.0")));

    auto expected = setValues;
    expected[4] = 50.0f;
    EXPECT_EQ (parameterValues (processor), expected);
    EXPECT_EQ (recorder.changedIds, juce::StringArray { "mix" });

    // The others get children of their own, after the document's, in the order of the IDs.
    EXPECT_EQ (textOf (save (processor)),
               document (child ("mix", "50.0") + child ("input", "-12.0") + child ("lofi", "25.0")
                         + child ("output", "6.0") + child ("strength", "40.0") + child ("style", "7.0")));
}

TEST_F (StateTest, UnknownChildrenSurviveTheNextSave)
{
    // An unknown PARAM ID and an unknown element sit between known children; the save must
    // reproduce them in place, with the escaped ampersand written the same way.
    const auto children = child ("mix", "50.0") + "<PARAM id=\"future\" value=\"3\"/>" + "<EXTRA note=\"a &amp; b\"/>"
                          + child ("input", "0.0") + child ("lofi", "0.0") + child ("output", "0.0")
                          + child ("strength", "100.0") + child ("style", "0.0");

    restoreText (document (children));

    EXPECT_EQ (parameterValues (processor)[4], 50.0f);
    EXPECT_EQ (textOf (save (processor)), document (children));
}

TEST_F (StateTest, ChangedValuesAreWrittenInTheTreesFormUnchangedOnesAsTheDocumentHadThem)
{
    // input moves from its default of 0, so it is rewritten in the tree's double form; mix equals
    // its default of 100 and keeps the document's 100; style 5.4 snaps to 5, which is a change,
    // and is written as 5.0.
    restoreText (document (child ("input", "12.34") + child ("mix", "100") + child ("style", "5.4")));

    const auto saved = textOf (save (processor));
    EXPECT_TRUE (saved.contains (child ("input", "12.34000015258789"))) << saved;
    EXPECT_TRUE (saved.contains (child ("mix", "100"))) << saved;
    EXPECT_TRUE (saved.contains (child ("style", "5.0"))) << saved;
}

TEST_F (StateTest, ValuesApproximatelyEqualToTheCurrentOnesChangeNothing)
{
    setPlainValues (processor, setValues);
    ChangeRecorder recorder (processor);

    // One step of float rounding away from each current value, negative ones included.
    juce::String children;
    const auto ids = parameterIds();

    for (size_t i = 0; i < ids.size(); ++i)
    {
        // One float step toward positive infinity, so -12 moves slightly toward zero; nine
        // significant digits are enough to write that float back exactly, so the restore sees a
        // value one step away and must treat it as equal.
        const auto nearby = std::nextafter (setValues[i], std::numeric_limits<float>::infinity());
        children << child (ids[i], juce::String ((double) nearby, 9));
    }

    restoreText (document (children));

    EXPECT_EQ (parameterValues (processor), setValues);
    EXPECT_TRUE (recorder.changedIds.isEmpty());
    EXPECT_EQ (recorder.hostNotifications, 0);
}

TEST_F (StateTest, AChildWithoutValueGivesTheDefault)
{
    setPlainValues (processor, setValues);
    // Both children lack a value attribute; style falls back to its default of 0 and mix to 100,
    // the defaults that freshText shows.
    restoreText (document ("<PARAM id=\"mix\"/><PARAM id=\"style\"/>"));

    auto expected = setValues;
    expected[0] = 0.0f;
    expected[4] = 100.0f;
    EXPECT_EQ (parameterValues (processor), expected);
}

TEST_F (StateTest, LengthFieldLargerThanTheBytesIsCutToThem)
{
    const auto text = document (child ("mix", "50.0"));

    // A length of 100000 over a block of a few hundred bytes is read only as far as the bytes go.
    auto block = makeState (text, 100000u);
    restore (processor, block);
    EXPECT_EQ (parameterValues (processor)[4], 50.0f);

    // Without the zero byte too.
    CorvaneAudioProcessor other;
    // Drops the trailing zero, so the text runs to the very end of the block.
    block.setSize (block.getSize() - 1);
    restore (other, block);
    EXPECT_EQ (parameterValues (other)[4], 50.0f);
}

// A real state is a few hundred bytes; up to 1 MiB (1048576 bytes, envelope
// included) is read, anything larger is refused before its text is parsed.
// (Read, a state must also save within the limit: see below.)
TEST_F (StateTest, StateLargerThanOneMebibyteIsRefused)
{
    setPlainValues (processor, setValues);

    // A document that sets mix to 50, padded by a child that names nothing to
    // exactly the given size.
    const auto stateOfSize = [] (int size)
    {
        // Measures the envelope with an empty padding child, then fills that child's value with
        // 7s; an unpadded state of 300 bytes, asked for 1048577 bytes, would get 1048277 sevens.
        const auto unpadded = makeState (document (child ("mix", "50.0") + child ("future", "")));
        const auto padding = size - (int) unpadded.getSize();
        auto block = makeState (document (child ("mix", "50.0") + child ("future", juce::String::repeatedString ("7", padding))));
        EXPECT_EQ ((int) block.getSize(), size);
        return block;
    };

    const auto unchangedSave = save (processor);
    ChangeRecorder recorder (processor);

    // One byte over the limit, a page over it, and four times the limit.
    for (const auto size : { 1048577, 1048576 + 4096, 4 * 1048576 })
    {
        SCOPED_TRACE (size);
        restore (processor, stateOfSize (size));
        EXPECT_EQ (parameterValues (processor), setValues);
    }

    EXPECT_TRUE (recorder.changedIds.isEmpty());
    // Refused states also leave the saved bytes unchanged.
    EXPECT_EQ (save (processor), unchangedSave);

    // A page under the limit is read, and only mix reports a change.
    restore (processor, stateOfSize (1048576 - 4096));
    EXPECT_EQ (parameterValues (processor)[4], 50.0f);
    EXPECT_EQ (recorder.changedIds, juce::StringArray { "mix" });
}

// What the processor saves can be larger than what it read: a declaration,
// children for the parameters a document leaves out, characters the writer
// escapes, values rewritten at their longest later on. Every state it accepts,
// at and around the limit, saves in bytes that a new processor restores.
TEST_F (StateTest, EveryAcceptedStateSavesInBytesThatRestoreIt)
{
    const auto allSix = child ("input", "-12.0") + child ("lofi", "25.0") + child ("mix", "50.0")
                        + child ("output", "6.0") + child ("strength", "40.0") + child ("style", "7.0");

    struct Kind { const char* name; juce::String children; const char* padding; bool declaration; };
    const Kind kinds[] {
        { "the six parameters", allSix, "7", true },
        { "the six parameters, no declaration", allSix, "7", false },
        { "mix alone", child ("mix", "50.0"), "7", true },
        { "padding the writer escapes", allSix, ">", true },
    };

    // The children, then one that names nothing, its attribute padded with the
    // character to exactly the given size.
    const auto stateOfSize = [] (const Kind& kind, int size)
    {
        const auto text = [&kind] (int padding)
        {
            auto body = "<PARAMETERS>" + kind.children + "<PAD a=\"" + juce::String::repeatedString (kind.padding, padding)
                        + "\"/></PARAMETERS>";
            return kind.declaration ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + body : body;
        };

        // The padding is the target size less the size of the same state with no padding, each
        // padding character taking one byte; the > padding is a character the writer escapes when
        // it saves.
        const auto block = makeState (text (size - (int) makeState (text (0)).getSize()));
        EXPECT_EQ ((int) block.getSize(), size);
        return block;
    };

    // The longest text the tree writes for each parameter's values.
    const Values longestValues { 10.0f, 0.01f, 0.01f, -0.09f, 0.01f, -0.09f };
    constexpr auto limit = StateDocument::maximumSizeInBytes;

    for (const auto& kind : kinds)
    {
        for (const auto size : { limit, limit - 1, limit - 73, limit - 200, limit - 4096, 300000 })
        {
            SCOPED_TRACE (juce::String (kind.name) + ", " + juce::String (size) + " bytes");
            CorvaneAudioProcessor restored;
            setPlainValues (restored, setValues);
            // A refused state leaves setValues in place, so the checks below hold whether the
            // state was read or not.
            restore (restored, stateOfSize (kind, size));

            for (const auto& values : { parameterValues (restored), longestValues })
            {
                // First the values as restored, then the longest-text values; each is saved,
                // checked against the limit and restored into a fresh processor.
                setPlainValues (restored, values);
                const auto saved = save (restored);
                EXPECT_LE ((int) saved.getSize(), limit);

                CorvaneAudioProcessor fresh;
                restore (fresh, saved);
                EXPECT_EQ (parameterValues (fresh), parameterValues (restored));
            }
        }
    }

    // Not all refused: well below the limit, a state is read.
    CorvaneAudioProcessor reference;
    restore (reference, stateOfSize (kinds[0], limit - 4096));
    // The values of allSix (style 7, strength 40, lofi 25, input -12, mix 50, output 6) show that
    // the state was read and not refused.
    EXPECT_EQ (parameterValues (reference), (Values { 7.0f, 40.0f, 25.0f, -12.0f, 50.0f, 6.0f }));
}

// The room kept for values: the longest text of any value of any parameter.
TEST (StateDocumentLimit, NoParameterValueIsWrittenLongerThanTheRoomKeptForIt)
{
    CorvaneAudioProcessor processor;

    for (const auto& id : parameterIds())
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        const auto& range = parameter->getNormalisableRange();
        auto longest = 0;

        // Walks each range at its step, passes each value through the normalised form and back as
        // the tree stores it, and measures the double text that juce::var writes for it.
        for (auto value = range.start; value <= range.end; value += range.interval)
        {
            const auto written = juce::var ((double) parameter->convertFrom0to1 (parameter->convertTo0to1 (value))).toString();
            longest = juce::jmax (longest, (int) written.getNumBytesAsUTF8());
        }

        EXPECT_LE (longest, StateDocument::longestValueTextInBytes) << id;
    }
}

TEST_F (StateTest, LengthFieldShorterThanTheTextCutsIt)
{
    const auto text = document (child ("mix", "50.0"));
    // The length field covers only the document, so the trailing <garbage lies outside the text
    // that is read.
    restore (processor, makeState (text + "<garbage", (juce::uint32) text.getNumBytesAsUTF8()));

    EXPECT_EQ (parameterValues (processor)[4], 50.0f);
}

//==============================================================================
// Text the framework's parser cannot be given safely holds no state.
TEST_F (StateTest, UnsafeTextIsIgnored)
{
    setPlainValues (processor, setValues);

    // A parameter document whose root holds elements this many levels deep.
    const auto nested = [] (int depth)
    {
        // The root is level 1, and depth minus 1 nested elements follow the mix child, so nested
        // (16) holds 15 of them and nested (17) holds 16.
        return document (child ("mix", "50.0") + juce::String::repeatedString ("<a>", depth - 1)
                         + juce::String::repeatedString ("</a>", depth - 1));
    };

    struct Case { const char* name; juce::String text; };
    // Each case would set mix to 50 if it were read; the checks below require that none is read.
    const Case cases[] {
        { "nested 17 deep", nested (17) },
        { "nested 200000 deep", nested (200000) },
        { "unclosed and nested", document (child ("mix", "50.0")).replace ("</PARAMETERS>", juce::String::repeatedString ("<a>", 100000)) },
        { "document type", "<!DOCTYPE PARAMETERS [<!ENTITY e \"<a>&e;</a>\">]>" + document (child ("mix", "50.0") + "<x>&e;</x>") },
        { "text the parser never finishes", document (child ("mix", "50.0") + "<?pi?>x") },
        { "attribute name", document ("<PARAM id=\"mix\" 6alue=\"50.0\"/>") },
        { "tag name", document ("<1PARAM id=\"mix\" value=\"50.0\"/>") },
        { "cut character reference", document (child ("mix", "50.0")).dropLastCharacters (13) + "&#x" },
        { "cut reference in a value", document ({}).dropLastCharacters (13) + "<PARAM id=\"mix\" value=\"&#x" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restoreText (c.text);
        EXPECT_EQ (parameterValues (processor), setValues);
    }

    // The deepest document that is still read, so the refusal falls between 16 and 17 levels.
    restoreText (nested (16));
    EXPECT_EQ (parameterValues (processor)[4], 50.0f);
}

TEST_F (StateTest, TextThatIsNotUtf8IsIgnored)
{
    setPlainValues (processor, setValues);
    const auto text = document (child ("mix", "50.0"));

    // Bytes in an allocation of their exact size, so that reading past them shows.
    const auto restoreExactly = [this] (const juce::MemoryBlock& block, size_t size)
    {
        std::vector<char> bytes (static_cast<const char*> (block.getData()), static_cast<const char*> (block.getData()) + size);
        processor.setStateInformation (bytes.data(), (int) bytes.size());
    };

    // A lead byte as the very last byte, covered by the length field.
    auto cut = makeState (text + "x", (juce::uint32) text.getNumBytesAsUTF8() + 1);
    // The second-to-last byte is the x, just before the zero byte; 0xF0 opens a four-byte UTF-8
    // sequence, and no continuation bytes follow it here.
    static_cast<juce::uint8*> (cut.getData())[cut.getSize() - 2] = 0xF0;
    // Passes one byte fewer, dropping the zero, so the lead byte is the last byte of the
    // allocation.
    restoreExactly (cut, cut.getSize() - 1);

    // A byte that never occurs in UTF-8, inside an attribute that names nothing.
    auto invalid = makeState (document (child ("mix", "50.0") + "<x a=\"?\"/>"));
    auto* bytes = static_cast<juce::uint8*> (invalid.getData());
    *std::find (bytes, bytes + invalid.getSize(), (juce::uint8) '?') = 0xFF;
    restoreExactly (invalid, invalid.getSize());

    EXPECT_EQ (parameterValues (processor), setValues);
}
