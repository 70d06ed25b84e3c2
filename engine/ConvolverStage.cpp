#include "ConvolverStage.h"

namespace
{
    // The framework's convolver cross-fades to a new response over this long,
    // with a linear ramp.
    constexpr double crossFadeSeconds = 0.05;

    // A preparation waits at most this long for the loaded style's response.
    constexpr int preparationTimeoutMilliseconds = 10000;
}

ConvolverStage::ConvolverStage() : channel (worker->openChannel())
{
}

ConvolverStage::~ConvolverStage() = default;

//==============================================================================
void ConvolverStage::prepare (const Settings& newSettings, const ResponseKey& loaded, int loadedTag)
{
    const auto changed = ! prepared || released || newSettings.sampleRate != settings.sampleRate
                      || newSettings.numChannels != settings.numChannels;

    if (! prepared)
    {
        fadeOutput.setSize (2, maximumPieceSize);
        fadeGains.setSize (1, maximumPieceSize);
    }

    settings = newSettings;
    settings.pieceSize = juce::jlimit (1, maximumPieceSize, settings.pieceSize);

    if (! changed)
        return;

    // Everything held was built for another rate or channel count, or has
    // played since the release.
    dropEverything();
    crossFade.reset (settings.sampleRate, crossFadeSeconds);
    prepared = true;
    released = false;

    if (loaded.isNone())
        return;

    request (loaded, loadedTag, true);

    if (waitUntilReady (preparationTimeoutMilliseconds) && incoming != nullptr)
    {
        playing = std::move (incoming);
        owned = wanted;
        ownedTag = wantedTag;
    }
}

void ConvolverStage::release() noexcept
{
    released = true;
}

void ConvolverStage::dropEverything() noexcept
{
    pullArrival();

    for (auto* convolver : { &playing, &fading, &incoming })
        giveBack (*convolver, false);

    // The worker may still send what it was building; its key names the old
    // rate or channel count, or it is as good as new.
    crossFading = false;
    active = false;
    fresh = true;
    clearing = false;
    wanted = owned = {};
    wantedTag = ownedTag = -1;
    lastBuildSerial = 0;
}

//==============================================================================
void ConvolverStage::post (const ResponseKey& key, bool build, bool urgent) noexcept
{
    ConvolverChannel::Request r;
    r.serial = ++serial;
    r.key = key;
    r.settings = settings;
    r.build = build;
    channel->request (r, urgent);

    if (build)
        lastBuildSerial = r.serial;
}

void ConvolverStage::request (const ResponseKey& asked, int tag, bool urgent) noexcept
{
    // Built for the channels the stage is prepared for, whatever the caller
    // named; with none, there is nothing to convolve.
    auto key = asked;
    key.numChannels = settings.numChannels;

    if (key == wanted || key.numChannels < 1)
        return;

    // The convolver being cleared comes back only while its response is
    // wanted; asking for another lets it go.
    if (clearing && key != owned)
    {
        clearing = false;
        owned = {};
        ownedTag = -1;
    }

    wanted = key;
    wantedTag = tag;
    post (key, key != owned, urgent);

    if (incoming != nullptr && incoming->getKey() != wanted)
        giveBack (incoming, false);
}

std::optional<int> ConvolverStage::takeFailedRequest() noexcept
{
    if (lastBuildSerial == 0 || channel->getFailedSerial() != lastBuildSerial || wanted == owned)
        return {};

    lastBuildSerial = 0;
    wanted = owned;
    wantedTag = ownedTag;

    // The worker learns that the response held is the one wanted again.
    post (owned, false, false);
    return ownedTag;
}

bool ConvolverStage::waitUntilReady (int timeoutMilliseconds) noexcept
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    for (;;)
    {
        pullArrival();

        if (wanted.isNone() || (incoming != nullptr && incoming->getKey() == wanted)
            || (playing != nullptr && playing->getKey() == wanted))
            return true;

        if (lastBuildSerial != 0 && channel->getFailedSerial() == lastBuildSerial)
            return false;

        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline || ! channel->waitForWorker ((int) (deadline - now)))
            return false;
    }
}

//==============================================================================
void ConvolverStage::pullArrival() noexcept
{
    std::unique_ptr<StyleConvolver> arrived (channel->takeArrival());

    if (arrived == nullptr)
        return;

    if (! wanted.isNone() && arrived->getKey() == wanted)
    {
        giveBack (incoming, false);
        incoming = std::move (arrived);
    }
    else
    {
        giveBack (arrived, false);
    }
}

void ConvolverStage::installIncoming() noexcept
{
    pullArrival();

    if (incoming == nullptr)
        return;

    const auto sameResponse = incoming->getKey() == owned;

    if (sameResponse && playing != nullptr)
    {
        giveBack (incoming, false);
        return;
    }

    if (! active || fresh)
    {
        // Nothing of the stage is heard yet: the convolver simply takes over,
        // as the clean start of a stage coming back or just prepared.
        giveBack (playing, false);
        playing = std::move (incoming);
    }
    else
    {
        // From the response that plays, or from silence, to the new one.
        fading = std::move (playing);
        playing = std::move (incoming);
        crossFading = true;
        crossFade.setCurrentAndTargetValue (1.0f);
        crossFade.setTargetValue (0.0f);
    }

    owned = playing->getKey();
    ownedTag = wantedTag;
    clearing = false;
}

//==============================================================================
void ConvolverStage::process (juce::dsp::AudioBlock<float>& block, bool mayWait) noexcept
{
    flushUnreturned();

    if (! active)
    {
        active = true;
        fresh = true;

        if (mayWait && playing == nullptr)
            waitUntilReady (preparationTimeoutMilliseconds);
    }

    const auto numSamples = (int) block.getNumSamples();

    for (int start = 0; start < numSamples;)
    {
        if (! crossFading)
            installIncoming();

        auto longest = settings.pieceSize;

        for (const auto* convolver : { playing.get(), crossFading ? fading.get() : nullptr })
            if (convolver != nullptr)
                longest = juce::jmin (longest, convolver->getPieceSize());

        const auto length = juce::jmin (longest, numSamples - start);
        auto piece = block.getSubBlock ((size_t) start, (size_t) length);
        processPiece (piece);

        fresh = false;
        start += length;
    }
}

void ConvolverStage::processPiece (juce::dsp::AudioBlock<float>& piece) noexcept
{
    if (crossFading)
        crossFadePiece (piece);
    else if (playing != nullptr)
        playing->process (juce::dsp::ProcessContextReplacing<float> (piece));
    else
        piece.clear();
}

void ConvolverStage::crossFadePiece (juce::dsp::AudioBlock<float>& piece) noexcept
{
    // The framework convolver's own cross-fade, step for step: the outgoing
    // response scaled by the ramp from 1 to 0, the incoming one by its
    // complement, each the ramp's next value per sample.
    const auto numSamples = (int) piece.getNumSamples();
    const auto numChannels = piece.getNumChannels();
    auto* gains = fadeGains.getWritePointer (0);

    for (int n = 0; n < numSamples; ++n)
        gains[n] = crossFade.getNextValue();

    auto outgoing = juce::dsp::AudioBlock<float> (fadeOutput).getSubsetChannelBlock (0, numChannels).getSubBlock (0, (size_t) numSamples);
    outgoing.clear();

    if (fading != nullptr)
        fading->process (juce::dsp::ProcessContextNonReplacing<float> (juce::dsp::AudioBlock<const float> (piece), outgoing));

    for (size_t c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::multiply (outgoing.getChannelPointer (c), gains, numSamples);

    juce::FloatVectorOperations::multiply (gains, -1.0f, numSamples);
    juce::FloatVectorOperations::add (gains, 1.0f, numSamples);

    if (playing != nullptr)
        playing->process (juce::dsp::ProcessContextReplacing<float> (piece));
    else
        piece.clear();

    for (size_t c = 0; c < numChannels; ++c)
    {
        juce::FloatVectorOperations::multiply (piece.getChannelPointer (c), gains, numSamples);
        juce::FloatVectorOperations::add (piece.getChannelPointer (c), outgoing.getChannelPointer (c), numSamples);
    }

    if (! crossFade.isSmoothing())
    {
        giveBack (fading, false);
        crossFading = false;
    }
}

void ConvolverStage::idle() noexcept
{
    flushUnreturned();

    if (active)
        leave();

    installIncoming();
}

void ConvolverStage::leave() noexcept
{
    active = false;

    if (crossFading)
    {
        giveBack (fading, false);
        crossFading = false;
    }

    if (playing == nullptr)
        return;

    // The worker clears it for the return only while its response is the one
    // asked for; with another on its way, it is let go.
    if (wanted == owned)
    {
        clearing = true;
        giveBack (playing, true);
    }
    else
    {
        giveBack (playing, false);
        owned = {};
        ownedTag = -1;
    }
}

//==============================================================================
void ConvolverStage::giveBack (std::unique_ptr<StyleConvolver>& convolver, bool clear) noexcept
{
    if (convolver == nullptr)
        return;

    if (channel->giveBack (convolver.get(), clear))
    {
        convolver.release();
        return;
    }

    // The queue back holds more than the stage ever hands back between two
    // visits of the worker; should it be full, the convolver waits here.
    for (auto& [slot, toClear] : unreturned)
    {
        if (slot == nullptr)
        {
            slot = std::move (convolver);
            toClear = clear;
            return;
        }
    }

    jassertfalse;
}

void ConvolverStage::flushUnreturned() noexcept
{
    for (auto& [slot, toClear] : unreturned)
        if (slot != nullptr && channel->giveBack (slot.get(), toClear))
            slot.release();
}

//==============================================================================
int ConvolverStage::getResponseSize() const
{
    return playing != nullptr ? playing->getResponseSize() : 0;
}

bool ConvolverStage::isHandOverInFlight() const noexcept
{
    return wanted != owned || incoming != nullptr || crossFading || clearing;
}
