#include "BenchInstance.h"
#include "CorvaneProcessorInspector.h"
#include "Parameters.h"

#include <chrono>
#include <ctime>
#include <thread>

BenchInstance::BenchInstance (double rate, int preparedBlockSize) : sampleRate (rate)
{
    host.initialiseAtBlockSize (juce::AudioChannelSet::stereo(), sampleRate, preparedBlockSize);
}

void BenchInstance::setPlainValue (const juce::String& id, float plainValue)
{
    auto& parameters = host.getParameters();
    const auto index = parameters.indexOf (id);
    auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (parameters.getParameter (index));
    // The parameter list takes normalised values, so the plain value is mapped through the
    // parameter's own range first.
    parameters.setValue (index, parameter.convertTo0to1 (plainValue));
}

CorvaneAudioProcessor& BenchInstance::getProcessor()
{
    return dynamic_cast<CorvaneAudioProcessor&> (host.getProcessor());
}

void BenchInstance::processSilence (int numSamples, int blockSize)
{
    juce::AudioBuffer<float> block (2, blockSize);

    // The last block is always full size, so more than numSamples may run: 2880 samples at 512 run
    // six blocks, 3072 samples.
    for (int done = 0; done < numSamples; done += blockSize)
    {
        block.clear();
        host.process (block);
    }
}

int BenchInstance::getCurrentResponseSize()
{
    return CorvaneProcessorInspector (getProcessor()).responseSize();
}

bool BenchInstance::waitForNewResponse (int sizeBefore, int blockSize)
{
    // The block that takes the request hands the response over; the background
    // thread then builds it, and a later block installs it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    // Each pass sleeps 1 ms so the background thread can build, then runs one block so a finished
    // response can be installed.
    while (getCurrentResponseSize() == sizeBefore)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        processSilence (blockSize, blockSize);
    }

    // 0.06 s outlasts the 50 ms crossfade; at 48 kHz that is 2880 samples.
    processSilence ((int) (0.06 * sampleRate), blockSize);
    return true;
}

bool BenchInstance::selectAndSettle (int style, float lofiPercent, int blockSize)
{
    const auto sizeBefore = getCurrentResponseSize();

    setPlainValue (styleParamId, (float) style);
    setPlainValue (lofiParamId, lofiPercent);
    // One block takes the request; only after it can a new response size appear.
    processSilence (blockSize, blockSize);

    // Equaliser styles build no response, so they skip the wait.
    if (! bench::isEqualiserStyle (style) && ! waitForNewResponse (sizeBefore, blockSize))
        return false;

    // Every ramp lasts 50 ms.
    processSilence ((int) (0.06 * sampleRate), blockSize);

    // The old response is freed on the background thread.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    return true;
}

namespace bench
{
    bool isEqualiserStyle (int style) { return style == 0 || style == 1 || style == 3 || style == 4; }
    bool isBoothStyle (int style) { return style == 14 || style == 15; }

    std::string styleKind (int style)
    {
        if (isEqualiserStyle (style))
            return "equaliser";

        if (isBoothStyle (style))
            return "booth";

        // Style 2 is the only "response"; every other index that is neither equaliser nor booth is
        // "phone".
        return style == 2 ? "response" : "phone";
    }

    double threadCpuSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
    }

    double wallSeconds()
    {
        // Only differences of this value mean anything, since the steady clock's epoch is
        // arbitrary.
        return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }
}
