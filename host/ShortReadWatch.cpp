/*
 * Forwards every stream call to the owned source, and read alone adds anything: it latches a flag
 * once a read returns fewer bytes than were asked for.
 */
#include "ShortReadWatch.h"

ShortReadWatch::ShortReadWatch (std::unique_ptr<juce::InputStream> sourceToWatch)
    : source (std::move (sourceToWatch))
{
    jassert (source != nullptr);
}

juce::int64 ShortReadWatch::getTotalLength() { return source->getTotalLength(); }
bool ShortReadWatch::isExhausted() { return source->isExhausted(); }
juce::int64 ShortReadWatch::getPosition() { return source->getPosition(); }
bool ShortReadWatch::setPosition (juce::int64 newPosition) { return source->setPosition (newPosition); }

int ShortReadWatch::read (void* destBuffer, int maxBytesToRead)
{
    const auto numRead = source->read (destBuffer, maxBytesToRead);
    // The flag stays set through later full reads until forgetShortReads clears it.
    cameUpShort = cameUpShort || numRead < maxBytesToRead;
    return numRead;
}
