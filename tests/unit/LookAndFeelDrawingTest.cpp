/*
 * Pixel tests for the two knob look-and-feels and the horizontal slider look-and-feel. Each case
 * renders a slider into an ARGB image over black, then checks exact colours at chosen pixels, the
 * coverage and centroid of a white blob, or the number of pixels two renders differ in. renderKnob
 * calls drawRotarySlider directly with the slider's own rotary angles, while
 * renderHorizontalSlider paints the whole component so the layout decides where track and thumb
 * land. measureWhite reads the blue channel as white coverage, which only holds while nothing else
 * drawn has any blue.
 */
#include "HorizontalSliderLookAndFeel.h"
#include "LargeKnobLookAndFeel.h"
#include "SmallKnobLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    // The fill expected exactly at each knob's centre and just inside its rim.
    const juce::Colour discColour (0xFF096E00);
    const juce::Colour background = juce::Colours::black;

    // Knob pixels are disc (blue 0), black background (blue 0) or white: the
    // blue channel is the coverage of white.
    float whiteness (juce::Colour c) { return c.getBlue() / 255.0f; }

    // The slider sits in a parent so a case can disable the parent; setUp runs after the bounds
    // are set and before drawing.
    juce::Image renderKnob (juce::LookAndFeel_V4& lookAndFeel, int size, float sliderPos,
                            const std::function<void (juce::Slider&)>& setUp = {})
    {
        juce::Component parent;
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        parent.addAndMakeVisible (slider);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setBounds (0, 0, size, size);

        if (setUp)
            setUp (slider);

        juce::Image image (juce::Image::ARGB, size, size, true);
        {
            juce::Graphics g (image);
            g.fillAll (background);
            // Taking the angles from the slider keeps the drawing the same as one the slider would
            // ask for.
            const auto rotary = slider.getRotaryParameters();
            lookAndFeel.drawRotarySlider (g, 0, 0, size, size, sliderPos,
                                          rotary.startAngleRadians, rotary.endAngleRadians, slider);
        }

        // Detached before returning so the slider no longer points at the caller's look-and-feel.
        slider.setLookAndFeel (nullptr);
        return image;
    }

    // area is summed white coverage in pixels; centroid is the coverage-weighted mean of pixel
    // centres.
    struct Blob
    {
        float area = 0.0f;
        juce::Point<float> centroid;
    };

    // White coverage inside a circle around where the dot should be.
    Blob measureWhite (const juce::Image& image, juce::Point<float> around, float radius)
    {
        Blob blob;
        double sumX = 0, sumY = 0, sum = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Pixel centres sit half a pixel in, so coordinates compare directly with the
                // fractional centres in the cases.
                const juce::Point<float> centre ((float) x + 0.5f, (float) y + 0.5f);
                // Only pixels whose centre lies inside the circle count; the margin beyond the dot
                // takes in its antialiased edge.
                if (centre.getDistanceFrom (around) > radius)
                    continue;

                const auto w = whiteness (image.getPixelAt (x, y));
                sum += w;
                sumX += w * centre.x;
                sumY += w * centre.y;
            }

        blob.area = (float) sum;
        // With no white at all the centroid stays at the default (0, 0), which fails any position
        // check away from the corner.
        if (sum > 0)
            blob.centroid = { (float) (sumX / sum), (float) (sumY / sum) };
        return blob;
    }

    struct DotCase
    {
        bool large;
        int size;
        float sliderPos;
        juce::Point<float> centre;
        // The dot's expected diameter in pixels.
        float thumbWidth;
    };
}

TEST (KnobDrawing, DiscColourAtTheCentreForEverySize)
{
    LargeKnobLookAndFeel large;
    SmallKnobLookAndFeel small;

    // Sizes 5 to 20 add odd and tiny knobs, where size / 2 must still land on the disc.
    std::vector<int> sizes { 158, 72, 36 };
    for (int s = 5; s <= 20; ++s)
        sizes.push_back (s);

    for (auto* lookAndFeel : { static_cast<juce::LookAndFeel_V4*> (&large), static_cast<juce::LookAndFeel_V4*> (&small) })
        for (auto size : sizes)
            for (auto pos : { 0.0f, 0.5f, 1.0f })
            {
                const auto image = renderKnob (*lookAndFeel, size, pos);
                // Exact ARGB, so any antialiasing or overlay reaching the centre fails.
                EXPECT_EQ (image.getPixelAt (size / 2, size / 2).getARGB(), discColour.getARGB())
                    << "size " << size << " pos " << pos;
            }
}

TEST (KnobDrawing, DotSitsWhereTheProportionsPutIt)
{
    // The dots at 0 and 1 mirror about the vertical centre line: 44.48 + 113.52 = 158 and 23.52 +
    // 48.48 = 72.
    const DotCase cases[] = {
        { true, 158, 0.0f, { 44.48f, 126.51f }, 17.6f },
        { true, 158, 0.5f, { 79.0f, 20.27f }, 17.6f },
        { true, 158, 1.0f, { 113.52f, 126.51f }, 17.6f },
        { false, 72, 0.0f, { 23.52f, 53.18f }, 11.2f },
        { false, 72, 0.5f, { 36.0f, 14.76f }, 11.2f },
        { false, 72, 1.0f, { 48.48f, 53.18f }, 11.2f },
    };

    LargeKnobLookAndFeel large;
    SmallKnobLookAndFeel small;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.large ? "large " : "small ") + juce::String (c.sliderPos));
        const auto image = renderKnob (c.large ? static_cast<juce::LookAndFeel_V4&> (large)
                                               : static_cast<juce::LookAndFeel_V4&> (small),
                                       c.size, c.sliderPos);
        // Search radius is half the dot plus 2.5 pixels, so the whole antialiased dot counts while
        // the rim stays outside.
        const auto blob = measureWhite (image, c.centre, c.thumbWidth * 0.5f + 2.5f);
        // Area of a disc of that diameter, π * 17.6² / 4 ≈ 243.3 pixels for the large knob; 2% is
        // allowed for antialiasing.
        const auto expectedArea = juce::MathConstants<float>::pi * c.thumbWidth * c.thumbWidth * 0.25f;

        EXPECT_NEAR (blob.centroid.x, c.centre.x, 0.1f);
        EXPECT_NEAR (blob.centroid.y, c.centre.y, 0.1f);
        EXPECT_NEAR (blob.area, expectedArea, expectedArea * 0.02f);
    }
}

TEST (KnobDrawing, WhiteRimOfOnePixelAroundTheDisc)
{
    LargeKnobLookAndFeel large;
    SmallKnobLookAndFeel small;

    for (auto [lookAndFeel, size] : { std::pair<juce::LookAndFeel_V4*, int> { &large, 158 }, { &small, 72 } })
    {
        const auto image = renderKnob (*lookAndFeel, size, 0.5f);
        const auto mid = size / 2;

        // Across the rim at its left, right and bottom: one pixel of white in all.
        float left = 0, right = 0, bottom = 0;
        // Summing coverage over four pixels inward from each edge gives about 1 for a one-pixel
        // rim, however it straddles pixel edges.
        for (int i = 0; i < 4; ++i)
        {
            left += whiteness (image.getPixelAt (i, mid));
            right += whiteness (image.getPixelAt (size - 1 - i, mid));
            bottom += whiteness (image.getPixelAt (mid, size - 1 - i));
        }

        EXPECT_NEAR (left, 1.0f, 0.1f) << size;
        EXPECT_NEAR (right, 1.0f, 0.1f) << size;
        EXPECT_NEAR (bottom, 1.0f, 0.1f) << size;
        // Just inside the rim the disc shows, untouched.
        EXPECT_EQ (image.getPixelAt (3, mid).getARGB(), discColour.getARGB()) << size;
    }
}

TEST (KnobDrawing, ValueArcShowsOnlyWithASliderColourAndWhenEnabled)
{
    LargeKnobLookAndFeel large;
    const int topX = 79, topY = 20; // the arc's top, where the dot is not at the end of the range

    const auto plain = renderKnob (large, 158, 1.0f);
    // The default fill colour has zero alpha, so with no slider colour the arc leaves the disc
    // showing.
    EXPECT_EQ (plain.getPixelAt (topX, topY).getARGB(), discColour.getARGB());

    const auto coloured = renderKnob (large, 158, 1.0f, [] (juce::Slider& s)
    {
        s.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    });
    EXPECT_EQ (coloured.getPixelAt (topX, topY).getARGB(), juce::Colours::red.getARGB());

    // Below the value, only up to the dot: at 0.25 the top is not yet reached.
    const auto quarter = renderKnob (large, 158, 0.25f, [] (juce::Slider& s)
    {
        s.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    });
    // At 0.25 the arc stops before the top, so the disc colour remains there.
    EXPECT_EQ (quarter.getPixelAt (topX, topY).getARGB(), discColour.getARGB());

    const auto disabled = renderKnob (large, 158, 1.0f, [] (juce::Slider& s)
    {
        s.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
        s.setEnabled (false);
    });
    EXPECT_EQ (disabled.getPixelAt (topX, topY).getARGB(), discColour.getARGB());

    const auto parentDisabled = renderKnob (large, 158, 1.0f, [] (juce::Slider& s)
    {
        s.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
        // Disabling only the parent also hides the arc, as the slider counts as disabled then.
        s.getParentComponent()->setEnabled (false);
    });
    EXPECT_EQ (parentDisabled.getPixelAt (topX, topY).getARGB(), discColour.getARGB());

    // The background arc is drawn too, in its own colour, even when disabled.
    const auto outlined = renderKnob (large, 158, 0.0f, [] (juce::Slider& s)
    {
        s.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::blue);
        s.setEnabled (false);
    });
    // At 0 the value arc covers nothing, so blue at the top can only be the background arc.
    EXPECT_EQ (outlined.getPixelAt (topX, topY).getARGB(), juce::Colours::blue.getARGB());
}

TEST (KnobDrawing, ColourTablesAndLayout)
{
    LargeKnobLookAndFeel large;
    SmallKnobLookAndFeel small;

    for (auto* lookAndFeel : { static_cast<juce::LookAndFeel_V4*> (&large), static_cast<juce::LookAndFeel_V4*> (&small) })
    {
        EXPECT_EQ (lookAndFeel->findColour (juce::Slider::thumbColourId).getARGB(), 0xFFFFFFFFu);
        // Outline and fill defaults both have zero alpha, so arcs show only when a slider sets its
        // own colours.
        EXPECT_EQ (lookAndFeel->findColour (juce::Slider::rotarySliderOutlineColourId).getARGB(), 0x00FFFFFFu);
        EXPECT_EQ (lookAndFeel->findColour (juce::Slider::rotarySliderFillColourId).getARGB(), 0x00FFFFFFu);

        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        slider.setBounds (0, 0, 158, 158);
        // The knob gets the slider's whole bounds, with no room kept for a text box.
        EXPECT_EQ (lookAndFeel->getSliderLayout (slider).sliderBounds, juce::Rectangle<int> (0, 0, 158, 158));
    }

    HorizontalSliderLookAndFeel horizontal;
    EXPECT_EQ (horizontal.findColour (juce::Slider::trackColourId).getARGB(), 0xFF8A8A8Au);
    EXPECT_EQ (horizontal.findColour (juce::Slider::backgroundColourId).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (horizontal.findColour (juce::Slider::thumbColourId).getARGB(), 0xFFFFFFFFu);
}

//==============================================================================
namespace
{
    // Same as the horizontal look-and-feel's default track colour checked above.
    const juce::Colour trackGrey (0xFF8A8A8A);

    // Range 0 to 1 on a 218 × 22 slider; painting the whole component takes positions from the
    // layout, not from this helper.
    juce::Image renderHorizontalSlider (HorizontalSliderLookAndFeel& lookAndFeel, double value,
                                        const std::function<void (juce::Slider&)>& setUp = {})
    {
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setBounds (0, 0, 218, 22);

        if (setUp)
            setUp (slider);

        juce::Image image (juce::Image::ARGB, 218, 22, true);
        {
            juce::Graphics g (image);
            g.fillAll (background);
            slider.paintEntireComponent (g, false);
        }

        slider.setLookAndFeel (nullptr);
        return image;
    }

    // Expects both images the same size; counts every pixel whose colour differs at all.
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    }
}

TEST (HorizontalSliderDrawing, FrameworkAreaGivesTheTrackAndThumbPlaces)
{
    HorizontalSliderLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setBounds (0, 0, 218, 22);
    // 11 pixels are taken off each end: 218 - 2 * 11 = 196.
    EXPECT_EQ (lookAndFeel.getSliderLayout (slider).sliderBounds, juce::Rectangle<int> (11, 0, 196, 22));
    slider.setLookAndFeel (nullptr);

    const auto middle = renderHorizontalSlider (lookAndFeel, 0.5);

    // Track (15, 9, 188, 4): grey right of the thumb, nothing above or below.
    for (int y = 9; y < 13; ++y)
        EXPECT_EQ (middle.getPixelAt (150, y).getARGB(), trackGrey.getARGB()) << y;
    // Rows 9 to 12 are the track; rows 8 and 13 are still background, so the track is 4 pixels
    // tall.
    EXPECT_EQ (middle.getPixelAt (150, 8).getARGB(), background.getARGB());
    EXPECT_EQ (middle.getPixelAt (150, 13).getARGB(), background.getARGB());
    // Left of the thumb the filled part is white, the table's background colour.
    EXPECT_EQ (middle.getPixelAt (16, 11).getARGB(), juce::Colours::white.getARGB());
    EXPECT_EQ (middle.getPixelAt (50, 11).getARGB(), juce::Colours::white.getARGB());

    // Thumb of 19.8 pixels centred at (109, 11).
    EXPECT_EQ (middle.getPixelAt (109, 11).getARGB(), juce::Colours::white.getARGB());
    EXPECT_EQ (middle.getPixelAt (109, 2).getARGB(), juce::Colours::white.getARGB());
    // The thumb's radius is 9.9, so 8 pixels from its centre is white and 11 pixels away shows the
    // track.
    EXPECT_EQ (middle.getPixelAt (117, 11).getARGB(), juce::Colours::white.getARGB());
    EXPECT_EQ (middle.getPixelAt (120, 11).getARGB(), trackGrey.getARGB());
}

// The framework's positions run from 11 to 207; the thumb's centre stops at the
// track's ends, 4 pixels inside, wherever the position lies beyond them.
TEST (HorizontalSliderDrawing, ThumbStopsInsideTheTrackAtBothEnds)
{
    // Only the thumb shows, white on black.
    HorizontalSliderLookAndFeel lookAndFeel;
    // Track and fill are made transparent so the only white is the thumb.
    lookAndFeel.setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
    lookAndFeel.setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);

    constexpr float diameter = 19.8f;
    const auto expectedArea = juce::MathConstants<float>::pi * diameter * diameter * 0.25f;

    const auto measure = [&] (const juce::Image& image, float expectedX)
    {
        const auto blob = measureWhite (image, { expectedX, 11.0f }, diameter * 0.5f + 2.5f);
        EXPECT_NEAR (blob.centroid.x, expectedX, 0.1f);
        EXPECT_NEAR (blob.centroid.y, 11.0f, 0.1f);
        EXPECT_NEAR (blob.area, expectedArea, expectedArea * 0.02f);
    };

    // Through the slider, at both ends of its range and in the middle.
    for (const auto& [value, centre] : { std::pair<double, float> { 0.0, 15.0f }, { 0.5, 109.0f }, { 1.0, 203.0f } })
    {
        SCOPED_TRACE ("value " + juce::String (value));
        measure (renderHorizontalSlider (lookAndFeel, value), centre);
    }

    // Positions beyond the area.
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);

    // -40 and 11 both stop at 15, and 207 and 400 both at 203.
    for (const auto& [position, centre] : { std::pair<float, float> { -40.0f, 15.0f }, { 11.0f, 15.0f },
                                            { 207.0f, 203.0f }, { 400.0f, 203.0f } })
    {
        SCOPED_TRACE ("position " + juce::String (position));
        juce::Image image (juce::Image::ARGB, 218, 22, true);
        {
            juce::Graphics g (image);
            g.fillAll (background);
            // Drawn straight into the framework area; the two zero positions are left unused by
            // this style.
            lookAndFeel.drawLinearSlider (g, 11, 0, 196, 22, position, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
        }
        measure (image, centre);
    }
}

TEST (HorizontalSliderDrawing, FilledPartEndsAtTheThumb)
{
    HorizontalSliderLookAndFeel lookAndFeel;
    // A transparent thumb leaves the end of the filled part visible.
    lookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);

    const auto middle = renderHorizontalSlider (lookAndFeel, 0.5);
    // The fill ends partway into pixel 108, giving a near-white grey whose red equals its blue.
    const auto atEnd = middle.getPixelAt (108, 11);
    EXPECT_GE (atEnd.getRed(), 240);
    EXPECT_EQ (atEnd.getRed(), atEnd.getBlue());
    EXPECT_EQ (middle.getPixelAt (107, 11).getARGB(), juce::Colours::white.getARGB());
    EXPECT_EQ (middle.getPixelAt (109, 11).getARGB(), trackGrey.getARGB());

    // At the start of the range nothing is filled.
    const auto start = renderHorizontalSlider (lookAndFeel, 0.0);
    // At value 0 the pixel just inside the track is grey, so nothing is filled.
    EXPECT_EQ (start.getPixelAt (17, 11).getARGB(), trackGrey.getARGB());
}

TEST (HorizontalSliderDrawing, ColoursOnTheSliderComponentChangeNothing)
{
    HorizontalSliderLookAndFeel lookAndFeel;
    const auto plain = renderHorizontalSlider (lookAndFeel, 0.3);
    const auto coloured = renderHorizontalSlider (lookAndFeel, 0.3, [] (juce::Slider& s)
    {
        s.setColour (juce::Slider::trackColourId, juce::Colours::red);
        s.setColour (juce::Slider::backgroundColourId, juce::Colours::green);
        s.setColour (juce::Slider::thumbColourId, juce::Colours::blue);
    });
    // The slider's own colours are ignored; every colour comes from the look-and-feel's table.
    EXPECT_EQ (differingPixels (plain, coloured), 0);

    lookAndFeel.setColour (juce::Slider::trackColourId, juce::Colours::red);
    const auto fromTable = renderHorizontalSlider (lookAndFeel, 0.3);
    // A colour set on the table does show, on the track right of the thumb.
    EXPECT_EQ (fromTable.getPixelAt (150, 11).getARGB(), juce::Colours::red.getARGB());
}

TEST (HorizontalSliderDrawing, OtherStylesDrawNothing)
{
    HorizontalSliderLookAndFeel lookAndFeel;
    juce::Slider slider;
    slider.setLookAndFeel (&lookAndFeel);

    juce::Image empty (juce::Image::ARGB, 218, 218, true);
    {
        juce::Graphics g (empty);
        g.fillAll (background);
    }

    for (auto style : { juce::Slider::LinearVertical, juce::Slider::LinearBar, juce::Slider::LinearBarVertical,
                        juce::Slider::TwoValueHorizontal, juce::Slider::TwoValueVertical,
                        juce::Slider::ThreeValueHorizontal, juce::Slider::ThreeValueVertical })
    {
        // The style is set on the slider as well as passed in, so neither one alone could make it
        // draw.
        slider.setSliderStyle (style);
        auto image = empty.createCopy();
        {
            juce::Graphics g (image);
            lookAndFeel.drawLinearSlider (g, 11, 0, 196, 218, 109.0f, 50.0f, 150.0f, style, slider);
        }
        // For each of these styles the image stays bitwise the same as the plain black one.
        EXPECT_EQ (differingPixels (image, empty), 0) << (int) style;
    }

    slider.setLookAndFeel (nullptr);
}
