/*
 * Fills the processor's style table and turns a style index into what the loader worker needs: the
 * embedded response bytes, the makeup gain as a linear factor, and the current rate. Equaliser
 * styles carry no bytes. For them, responseKeyFor() returns an empty key and selectStyle() posts
 * nothing, so loadedStyleIndex keeps its previous value. For response styles, selectStyle() stores
 * the index as soon as the request is posted, before the worker has built anything.
 */
#include "CorvaneAudioProcessor.h"
#include "StyleMakeupGains.h"

#include <CorvaneBinaryData.h>


void CorvaneAudioProcessor::buildStyleTable()
{
    using namespace CorvaneBinaryData;

    // The embedded sizes arrive as int and are widened to size_t for the entry.
    const auto response = [] (const char* data, int size, const char* name)
    {
        return StyleEntry { data, (size_t) size, name };
    };

    const auto equaliser = [] (const char* name)
    {
        return StyleEntry { nullptr, 0, name };
    };

    // The position in this list is the style index, and styleMakeupGainDb is read by that same
    // index. Reordering the table therefore needs the gains reordered with it; the table and the
    // gain array both hold 20 entries.
    styleTable = { equaliser ("Classic 1"),
                   equaliser ("Classic 2"),
                   response (classic_3_wav, classic_3_wavSize, "Classic 3"),
                   equaliser ("Classic 4"),
                   equaliser ("Classic 5"),
                   response (ipad_pro_wav, ipad_pro_wavSize, "iPad Pro"),
                   response (iphone_12_pro_wav, iphone_12_pro_wavSize, "iPhone 12 Pro"),
                   response (iphone_12_wav, iphone_12_wavSize, "iPhone 12"),
                   response (iphone_13_mini_wav, iphone_13_mini_wavSize, "iPhone 13 Mini"),
                   response (iphone_13_pro_wav, iphone_13_pro_wavSize, "iPhone 13 Pro"),
                   response (iphone_13_wav, iphone_13_wavSize, "iPhone 13"),
                   response (iphone_se_2015_wav, iphone_se_2015_wavSize, "iPhone SE 2015"),
                   response (iphone_se_2021_wav, iphone_se_2021_wavSize, "iPhone SE 2021"),
                   response (oneplus_6_wav, oneplus_6_wavSize, "OnePlus 6"),
                   response (phone_booth_a_wav, phone_booth_a_wavSize, "Phone Booth A"),
                   response (phone_booth_b_wav, phone_booth_b_wavSize, "Phone Booth B"),
                   response (galaxy_s4_wav, galaxy_s4_wavSize, "Samsung Galaxy S4"),
                   response (galaxy_s9_wav, galaxy_s9_wavSize, "Samsung Galaxy S9"),
                   response (galaxy_s10_wav, galaxy_s10_wavSize, "Samsung Galaxy S10"),
                   response (galaxy_s10_plus_wav, galaxy_s10_plus_wavSize, "Samsung Galaxy S10+") };
}

ResponseKey CorvaneAudioProcessor::responseKeyFor (int styleIndex) const
{
    // An out-of-range index gives a default key, just as an equaliser style does below.
    if (! juce::isPositiveAndBelow (styleIndex, numStyles))
        return {};

    const auto& entry = styleTable[(size_t) styleIndex];

    if (entry.data == nullptr || entry.size == 0)
        return {};

    // The dB figure becomes a linear factor: for example, index 2's 14.9 dB gives about 5.56.
    return { entry.data, entry.size, juce::Decibels::decibelsToGain (styleMakeupGainDb[styleIndex]),
             (double) currentSampleRate };
}

bool CorvaneAudioProcessor::loadStyleImpulseResponse (const char* data, size_t size, float makeupGain, int styleIndex)
{
    // An equaliser entry has no bytes, so it is refused here and no request reaches the worker.
    if (data == nullptr || size == 0)
        return false;

    // The worker levels the response for the current rate (or finds it
    // levelled already), builds a convolver with it and sends it over; bytes
    // that do not decode come back as a failed request, which leaves the
    // convolver as it is.
    convolver.request ({ data, size, makeupGain, (double) currentSampleRate },
                       styleIndex, isNonRealtime());
    return true;
}

void CorvaneAudioProcessor::selectStyle (int index)
{
    // An index outside the table is ignored, and the current style stays loaded.
    if (index < 0 || index >= numStyles)
        return;

    const auto& entry = styleTable[(size_t) index];

    // The index is stored only when a request was posted, so loadedStyleIndex names the last
    // response style asked for.
    if (loadStyleImpulseResponse (entry.data, entry.size, juce::Decibels::decibelsToGain (styleMakeupGainDb[index]), index))
        loadedStyleIndex.store (index);
}
