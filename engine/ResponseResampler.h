#pragma once

#include <vector>

// Adapts an impulse response to another sample rate by its magnitude response.
//
// The responses start at full scale on their first frames, and a band-limited
// interpolation of such a start rings before time zero. A zero-latency
// convolver cannot play what comes before time zero, and cutting it off fills
// in the deep low-frequency cut of the brighter styles (by up to 40 dB at
// 96 kHz). Instead, the response at the new rate is built as the minimum-phase
// response with the same magnitude below both Nyquist frequencies: causal,
// without latency, and the same filter at every rate. The responses are
// minimum phase by design (a handset, and in the booths a direct sound that
// outweighs the room), so their shape in time barely moves.
struct ResponseResampler
{
    // The response, whose audible part runs from its first sample to its last,
    // at the new rate: ceil(length x ratio) frames plus a short faded extension
    // for the minimum-phase tail, at the same filter gain (a frame at the new
    // rate weighs fromRate / toRate of one at the old).
    static std::vector<float> adapt (const float* samples, int length, double fromRate, double toRate);
};
