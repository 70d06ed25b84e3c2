/*
 * Copies a rectangle of the X root window into an RGB image. captureScreenArea opens the default
 * display, clips the area to that screen's size, reads the clipped pixels in one XGetImage call,
 * and turns each pixel into red, green and blue bytes through channelFrom and the image's own
 * colour masks. It frees the X image and closes the display before returning. It returns an empty
 * image when no display opens, when the area lies wholly off the screen, or when XGetImage fails.
 */
#include "ScreenCapture.h"

// After the framework's headers: Xlib defines macros that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    // Scales the bits under mask to 0 to 255. For a mask of 0xF800, shift becomes 11 and maximum
    // 31, so a pixel of 0x8000 gives 16 * 255 / 31 = 131.
    int channelFrom (unsigned long pixel, unsigned long mask)
    {
        // A zero mask would keep the shift loop below from ending.
        if (mask == 0)
            return 0;

        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;

        const auto maximum = mask >> shift;
        return (int) (((pixel & mask) >> shift) * 255 / maximum);
    }
}

juce::Image captureScreenArea (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    const auto screen = DefaultScreen (display);
    // The area is clipped first because XGetImage fails on a rectangle outside the root window.
    const auto clipped = area.getIntersection ({ 0, 0, DisplayWidth (display, screen), DisplayHeight (display, screen) });
    juce::Image result;

    if (! clipped.isEmpty())
    {
        if (auto* pixels = XGetImage (display, RootWindow (display, screen), clipped.getX(), clipped.getY(),
                                      (unsigned int) clipped.getWidth(), (unsigned int) clipped.getHeight(),
                                      AllPlanes, ZPixmap))
        {
            result = juce::Image (juce::Image::RGB, clipped.getWidth(), clipped.getHeight(), false);
            juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < clipped.getHeight(); ++y)
            {
                for (int x = 0; x < clipped.getWidth(); ++x)
                {
                    const auto pixel = XGetPixel (pixels, x, y);
                    out.setPixelColour (x, y, juce::Colour ((juce::uint8) channelFrom (pixel, pixels->red_mask),
                                                            (juce::uint8) channelFrom (pixel, pixels->green_mask),
                                                            (juce::uint8) channelFrom (pixel, pixels->blue_mask)));
                }
            }

            XDestroyImage (pixels);
        }
    }

    XCloseDisplay (display);
    return result;
}
