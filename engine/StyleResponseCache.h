#pragma once

#include "StyleEntry.h"
#include "StyleResponse.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The embedded responses, levelled and resampled for one sample rate, built once
// per rate for every instance in the process (instances hold it through
// juce::SharedResourcePointer). Building them takes a preparation the time of
// resampling sixteen responses; a style request then only copies one.
class StyleResponseCache
{
public:
    // The levelled responses of the rows that have one, in row order; keyed by
    // the row's bytes.
    class ResponseSet
    {
    public:
        const StyleResponse* find (const char* data) const noexcept;

        double sampleRate = 0.0;

    private:
        friend class StyleResponseCache;
        std::vector<std::pair<const char*, StyleResponse>> responses;
    };

    // The set for the rate, built now unless an instance holds it already. A
    // set lives as long as an instance holds it.
    template <size_t numRows>
    std::shared_ptr<const ResponseSet> forRate (double sampleRate, const std::array<StyleEntry, numRows>& rows)
    {
        return forRate (sampleRate, rows.data(), numRows);
    }

    std::shared_ptr<const ResponseSet> forRate (double sampleRate, const StyleEntry* rows, size_t numRows);

private:
    std::mutex mutex;
    std::map<double, std::weak_ptr<const ResponseSet>> sets;
};
