#pragma once

#include "StyleResponse.h"

#include <map>
#include <memory>
#include <tuple>

// The embedded responses levelled for a rate, each built the first time an
// instance asks for it at that rate and shared by every instance that holds
// it; once none does, it is forgotten. Only the loader worker uses it.
class StyleResponseCache
{
public:
    // The levelled response of the bytes at the rate, built now unless some
    // instance holds it already; nothing for bytes that do not decode.
    std::shared_ptr<const StyleResponse> get (const char* data, size_t size, double sampleRate);

private:
    using Key = std::tuple<const char*, size_t, double>;
    std::map<Key, std::weak_ptr<const StyleResponse>> responses;
};
