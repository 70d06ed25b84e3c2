#pragma once

// The sample rates the processor serves, ends included. Every style stays
// finite and bounded from a few hertz to a couple of megahertz; the range
// leaves a wide margin below (the equaliser styles turn unstable at 3 Hz and
// below) and reaches past the highest rate an interface offers (768 kHz).
// Below 1 kHz a telephone's band lies beyond Nyquist anyway; above 1 MHz the
// responses and their preparation only grow.
struct SampleRateRange
{
    static constexpr double lowest = 1000.0;
    static constexpr double highest = 1000000.0;

    // False for not-a-number as for any rate outside the range.
    static bool serves (double sampleRate) noexcept;
};
