#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The processor's state as hosts keep it: the parameter tree as the
// framework's XML inside the framework's binary envelope. Reading and
// preparing a restored tree are separate so that the tree's own replacement
// stays with the processor.
class StateDocument
{
public:
    // A real state is a few hundred bytes; anything larger than this is
    // refused unread, since parsing it and building its tree would cost time
    // and memory out of all proportion (tens of megabytes take seconds and
    // gigabytes).
    static constexpr int maximumSizeInBytes = 1048576;

    // The tree writes a parameter's value as a number of at most this many
    // characters (20 for the longest value of any of ours).
    static constexpr int longestValueTextInBytes = 24;

    // The tree the bytes hold, or an invalid tree unless they are no larger
    // than maximumSizeInBytes and carry an XML document, safe to parse, whose
    // root tag equals rootTag in any letter case.
    static juce::ValueTree read (const void* data, int sizeInBytes, const juce::String& rootTag);

    // The bytes a host keeps for the tree: its XML on one line in the envelope.
    static void write (const juce::ValueTree& tree, juce::MemoryBlock& destData);

    // Readies a tree from read() for the parameter tree's replaceState, so that
    // the replacement does what a restore must:
    // - a parameter the document does not name keeps its value, and gets a
    //   child of its own carrying it, appended in the order of the IDs;
    // - a "value" that is approximately the parameter's current value leaves
    //   the parameter alone and calls no listener;
    // - a "value" that reads as not-a-number counts as text that is no
    //   number, that is 0; one that reads as an infinity is out of range and
    //   clamps to the range's end;
    // - a value that the restore changes is kept in the tree's number form,
    //   so the next save writes the parameter's new value.
    static void prepareForReplacement (juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters);

    // Whether a tree readied by prepareForReplacement, once it is the parameter
    // tree, saves in bytes that read() accepts, with room for every parameter's
    // value to grow to its longest text: then so does every later save, and
    // every state those saves restore. The save can be larger than the bytes
    // read (a declaration, children for parameters the document left out,
    // characters the writer escapes); a state whose save could not be read
    // back is refused like any other, rather than lost at the next load.
    static bool fitsWhenSaved (const juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters);
};
