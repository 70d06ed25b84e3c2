/*
 * Looks up a weak entry keyed by the bytes' address, their size and the rate. It returns the entry
 * while any holder keeps it alive; otherwise it levels the bytes anew, sweeps out expired entries,
 * and keeps a weak reference to the new result.
 */
#include "StyleResponseCache.h"

std::shared_ptr<const StyleResponse> StyleResponseCache::get (const char* data, size_t size, double sampleRate)
{
    const Key key { data, size, sampleRate };

    // On a miss, operator[] inserts an empty weak pointer, which the sweep below erases again.
    if (auto held = responses[key].lock())
        return held;

    auto levelled = StyleResponse::levelled (data, size, sampleRate);

    // Responses no instance holds any more are forgotten.
    for (auto it = responses.begin(); it != responses.end();)
        it = it->second.expired() ? responses.erase (it) : std::next (it);

    // Bytes that do not decode leave no entry behind.
    if (! levelled.has_value())
        return {};

    auto shared = std::make_shared<const StyleResponse> (std::move (*levelled));
    responses[key] = shared;
    return shared;
}
