#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// One row of the style table: the style's embedded response file, or none for
// an equaliser style, and its display name.
struct StyleEntry
{
    const char* data = nullptr;
    size_t size = 0;
    juce::String name;
};
