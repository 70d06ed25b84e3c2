#pragma once

#include "ConvolverWorker.h"

#include <array>
#include <memory>
#include <optional>

// An instance's convolution stage as its audio thread sees it: the convolver
// that plays, the one it cross-fades from after a change of response, and the
// requests for new ones, which the process-wide worker builds.
//
// Nothing here waits in real time: a request is a write and a semaphore post,
// a built convolver is taken from the channel when it is there, and one no
// longer needed goes back to the worker to be cleared or freed. Offline (and
// while preparing) the stage may wait for the worker instead, so that every
// render of the same automation is the same.
//
// Changing from one response to another while the stage plays cross-fades
// over 50 ms with the framework convolver's own ramp; a stage just prepared or
// coming back from an equaliser chain starts on the response it finds (offline,
// the one asked for). When the stage is left, its convolver goes back to be
// cleared, so that on return it plays nothing it heard before; a return in
// real time that comes before the cleared convolver does plays silence until
// then and fades it in.
class ConvolverStage
{
public:
    using Settings = StyleConvolver::Settings;

    // The longest piece any convolver is prepared for.
    static constexpr int maximumPieceSize = 256;

    ConvolverStage();
    ~ConvolverStage();

    // Before processing, or on the audio thread just before a longer block.
    // At a new rate or channel count, and after release(), every convolver
    // is dropped; the response named (if any) is then built for the new rate
    // and in place when this returns. Otherwise nothing changes but the piece
    // size the next convolvers are built with.
    void prepare (const Settings& settings, const ResponseKey& loaded, int loadedTag);

    // The next preparation starts from silence.
    void release() noexcept;

    //==============================================================================
    // Audio thread.

    // Asks for the response; the tag names it to the caller (a style index).
    // Urgent when the caller will wait for it.
    void request (const ResponseKey& key, int tag, bool urgent) noexcept;

    // For offline processing: waits until the response last asked for is
    // here, so that it is taken up in the next call of process(). False when
    // it failed or the worker took longer than the timeout.
    bool waitUntilReady (int timeoutMilliseconds) noexcept;

    // When the worker could not build the response last asked for, the
    // request is dropped and this returns the tag of the response the stage
    // holds (-1 for none), once.
    std::optional<int> takeFailedRequest() noexcept;

    // The block of a convolution style, processed in place; one or two
    // channels, any length. Offline, a stage coming back from an equaliser
    // chain waits for its cleared convolver.
    void process (juce::dsp::AudioBlock<float>& block, bool mayWait) noexcept;

    // Called for every block of an equaliser style instead.
    void idle() noexcept;

    //==============================================================================
    // The channels the stage was prepared for: its convolvers keep state for no more.
    int getNumChannels() const noexcept { return settings.numChannels; }

    const StyleConvolver* getPlaying() const noexcept { return playing.get(); }

    // Frames of the response that plays; 0 for silence.
    int getResponseSize() const;

    // A response was asked for, or is being cross-faded to, or cleared.
    bool isHandOverInFlight() const noexcept;

private:
    void pullArrival() noexcept;
    void installIncoming() noexcept;
    void processPiece (juce::dsp::AudioBlock<float>& piece) noexcept;
    void crossFadePiece (juce::dsp::AudioBlock<float>& piece) noexcept;
    void leave() noexcept;
    void dropEverything() noexcept;
    void giveBack (std::unique_ptr<StyleConvolver>& convolver, bool clear) noexcept;
    void flushUnreturned() noexcept;
    void post (const ResponseKey& key, bool build, bool urgent) noexcept;

    juce::SharedResourcePointer<ConvolverWorker> worker;
    std::shared_ptr<ConvolverChannel> channel;

    Settings settings;
    bool prepared = false;
    bool released = false;

    std::unique_ptr<StyleConvolver> playing, fading, incoming;
    // Convolvers to hand back once the queue back has room, each with
    // whether it is to be cleared.
    std::array<std::pair<std::unique_ptr<StyleConvolver>, bool>, 16> unreturned;

    // What the last request asked for, and what the stage holds (playing, or
    // being cleared while the stage is left).
    ResponseKey wanted, owned;
    int wantedTag = -1, ownedTag = -1;
    bool clearing = false;

    juce::uint32 serial = 0;
    juce::uint32 lastBuildSerial = 0;

    bool active = false;
    // Nothing has played since the stage was prepared or entered.
    bool fresh = true;

    bool crossFading = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> crossFade;
    juce::AudioBuffer<float> fadeOutput;
    juce::AudioBuffer<float> fadeGains;

    JUCE_DECLARE_NON_COPYABLE (ConvolverStage)
};
