#pragma once

#include <juce_core/juce_core.h>

// An input stream that passes everything on to another and remembers whether
// a read delivered fewer bytes than were asked for. A reader that asks for
// exactly the bytes of the frames it wants (WAV and AIFF do) has then reached
// the end of a file that holds fewer frames than its header claims; the
// reader itself fills the gap with silence and carries on.
class ShortReadWatch final : public juce::InputStream
{
public:
    explicit ShortReadWatch (std::unique_ptr<juce::InputStream> sourceToWatch);

    bool hasReadComeUpShort() const noexcept { return cameUpShort; }
    void forgetShortReads() noexcept { cameUpShort = false; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    std::unique_ptr<juce::InputStream> source;
    bool cameUpShort = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortReadWatch)
};
