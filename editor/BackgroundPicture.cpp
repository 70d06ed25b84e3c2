/*
 * Hands the editor the embedded background bytes and their size.
 */
#include "BackgroundPicture.h"

#include <CorvaneBinaryData.h>

BackgroundPicture getBackgroundPicture() noexcept
{
    return { CorvaneBinaryData::background_png, CorvaneBinaryData::background_pngSize };
}
