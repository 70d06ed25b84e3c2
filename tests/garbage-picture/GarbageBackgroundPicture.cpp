#include "BackgroundPicture.h"

// Takes the place of the embedded picture in this test program: the linker uses
// this definition and leaves the library's one out.
namespace
{
    // No image format recognises these bytes. (A PNG signature followed by
    // garbage is not usable here: the framework's PNG reader, built against the
    // system libpng, crashes on it instead of failing.)
    const unsigned char garbage[] = "this is not a picture in any format the framework reads";
}

BackgroundPicture getBackgroundPicture() noexcept
{
    return { garbage, (int) sizeof (garbage) };
}
