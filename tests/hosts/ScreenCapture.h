#pragma once

#include <juce_graphics/juce_graphics.h>

// What the X server shows in an area of the screen, whichever program drew it:
// a hosted plug-in draws its editor through its own copy of the framework, into
// a window of its own, which the host's component snapshots cannot see. The
// area is clipped to the screen; an empty image means no screen.
juce::Image captureScreenArea (juce::Rectangle<int> area);
