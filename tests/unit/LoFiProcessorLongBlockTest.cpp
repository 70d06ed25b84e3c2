#include "AllocationCounter.h"
#include "LoFiProcessor.h"
#include "TestBuffers.h"

#include <gtest/gtest.h>

#include <cmath>

// Hosts may hand over more samples than they announced at preparation: the
// block then works through them in pieces, still without allocating.
TEST (LoFiProcessorLongBlock, BlocksBeyondThePreparedSizeAllocateNothingAndStayBounded)
{
    for (const auto numChannels : { 1, 2 })
    {
        LoFiProcessor loFi;
        loFi.prepare (48000.0, 64);

        auto buffer = makeNoise (numChannels, 3001, 7, 4.0f);

        AllocationCounter counter;
        loFi.process (buffer, 1.0f);
        EXPECT_EQ (counter.getCount(), 0) << numChannels << " channels";

        // The low-passes can overshoot the saturation's bounds a little, never by much.
        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                ASSERT_LT (std::abs (buffer.getSample (c, n)), 2.0f) << "channel " << c << " sample " << n;
    }
}
