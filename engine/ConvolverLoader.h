#pragma once

#include <juce_dsp/juce_dsp.h>

// The background thread on which the convolvers of every instance in the process
// build their responses, so that an idle instance keeps no thread of its own.
// Instances hold it through juce::SharedResourcePointer: it lives while any of
// them does.
//
// The framework's queue takes one poster at a time, while instances run on
// whichever threads the host gives them; whoever posts to it holds postLock
// (see ResponseHandOver for when a convolver posts).
struct ConvolverLoader
{
    juce::dsp::ConvolutionMessageQueue queue;
    juce::SpinLock postLock;
};
