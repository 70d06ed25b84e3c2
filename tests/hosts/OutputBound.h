#pragma once

// The largest magnitude the plug-in may put out, whatever its settings, worked
// out from its gain ranges and its embedded responses read from the source tree.
class OutputBound
{
public:
    // The responses as the plug-in's convolver holds them at that rate.
    explicit OutputBound (double sampleRate);

    // Largest sum of absolute sample values of any response, in any channel.
    double getLargestResponseSum() const noexcept { return largestResponseSum; }

    // For any input whose peak is inputPeak: output gain at most, times the dry
    // copy plus the boosted signal with its largest made-up convolution, plus
    // the lo-fi block's ceiling with its low-passes' overshoot.
    double forInputPeak (double inputPeak) const noexcept;

private:
    double largestResponseSum = 0.0;
};
