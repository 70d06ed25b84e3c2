#include "StyleResponseCache.h"

const StyleResponse* StyleResponseCache::ResponseSet::find (const char* data) const noexcept
{
    for (const auto& [bytes, response] : responses)
        if (bytes == data)
            return &response;

    return nullptr;
}

std::shared_ptr<const StyleResponseCache::ResponseSet> StyleResponseCache::forRate (double sampleRate,
                                                                                    const StyleEntry* rows,
                                                                                    size_t numRows)
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (auto held = sets[sampleRate].lock())
        return held;

    auto set = std::make_shared<ResponseSet>();
    set->sampleRate = sampleRate;

    for (size_t i = 0; i < numRows; ++i)
        if (auto response = StyleResponse::levelled (rows[i].data, rows[i].size, sampleRate))
            set->responses.emplace_back (rows[i].data, std::move (*response));

    // Rates no instance runs at any more are forgotten.
    for (auto it = sets.begin(); it != sets.end();)
        it = it->second.expired() ? sets.erase (it) : std::next (it);

    sets[sampleRate] = set;
    return set;
}
