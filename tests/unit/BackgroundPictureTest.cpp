/*
 * Checks the shipped background picture against its SVG source and against what the editor needs.
 * A small PNG chunk reader checks the embedded file's header, chunk order and CRCs, and rejects
 * chunks that would vary from one render to the next. The framework's decoder then confirms that
 * the file loads as opaque RGB. One test reruns the render script and demands the same bytes, so
 * the embedded file cannot drift from the SVG. The caption tests find each caption element in the
 * parsed SVG, resolve the attributes it inherits, and check its placement against the control
 * bounds (doubled into picture pixels) and its contrast against the decoded pixels.
 */
#include <CorvaneBinaryData.h>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The embedded picture is what ships; the SVG beside it is its source.
namespace
{
    // Picture size in pixels; control bounds given in window pixels are multiplied by 2 to land in
    // this space.
    constexpr int pictureWidth = 1600;
    constexpr int pictureHeight = 1000;

    juce::File sourceDirectory()
    {
        // The source tree's root as the macro gives it; both the SVG and the render script are
        // found under it.
        return juce::File (CORVANE_SOURCE_DIR);
    }

    juce::MemoryBlock embeddedPicture()
    {
        return { CorvaneBinaryData::background_png, (size_t) CorvaneBinaryData::background_pngSize };
    }

    //==========================================================================
    struct PngChunk
    {
        // Holds the four type characters, the data without its length, type or CRC, and whether
        // the stored CRC equals one computed over type and data.
        std::string type;
        std::vector<uint8_t> data;
        bool crcMatches;
    };

    uint32_t readBigEndian32 (const uint8_t* p)
    {
        // PNG stores integers most significant byte first, so the bytes 00 00 06 40 read as 1600.
        return (uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | uint32_t (p[3]);
    }

    // Returns the chunks in file order, or fails the test on a malformed file.
    std::vector<PngChunk> readPngChunks (const juce::MemoryBlock& file)
    {
        static const uint8_t signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        const auto* bytes = static_cast<const uint8_t*> (file.getData());
        const auto size = file.getSize();

        std::vector<PngChunk> chunks;

        if (size < sizeof (signature) || ! std::equal (std::begin (signature), std::end (signature), bytes))
        {
            ADD_FAILURE() << "no PNG signature";
            return chunks;
        }

        size_t pos = sizeof (signature);

        while (pos < size)
        {
            // Each chunk has 12 bytes besides its data (4 of length, 4 of type, 4 of CRC), so
            // fewer than 12 remaining cannot hold a complete chunk.
            if (size - pos < 12)
            {
                ADD_FAILURE() << "truncated chunk header at byte " << pos;
                break;
            }

            const auto length = readBigEndian32 (bytes + pos);

            // Compared as a subtraction rather than as pos + 12 + length, so a huge length cannot
            // wrap around; size - pos is at least 12 here, so this subtraction cannot wrap either.
            if (length > size - pos - 12)
            {
                ADD_FAILURE() << "chunk at byte " << pos << " runs past the end";
                break;
            }

            const auto* typeAndData = bytes + pos + 4;
            const auto crc = readBigEndian32 (typeAndData + 4 + length);
            // The PNG CRC covers the type and the data but not the length, which is why it starts
            // at typeAndData.
            const auto computed = (uint32_t) crc32 (0, typeAndData, (uInt) (4 + length));

            chunks.push_back ({ std::string (reinterpret_cast<const char*> (typeAndData), 4),
                                std::vector<uint8_t> (typeAndData + 4, typeAndData + 4 + length),
                                crc == computed });
            // Skips the length, type, data and CRC; an empty IEND chunk moves pos on by 12.
            pos += 12 + length;
        }

        return chunks;
    }

    //==========================================================================
    // Captions in the SVG, against the controls' bounds in window pixels.
    struct Caption
    {
        // The id names the SVG element; control is the control's bounds in window pixels.
        const char* id;
        const char* text;
        juce::Rectangle<int> control;
    };

    const Caption captions[] = {
        { "caption-strength", "Strength", { 64, 129, 72, 72 } },
        { "caption-lofi", "Lo-fi", { 64, 270, 72, 72 } },
        { "caption-style", "Style", { 613, 154, 158, 158 } },
        { "caption-in", "In", { 50, 426, 218, 22 } },
        { "caption-mix", "Mix", { 291, 426, 218, 22 } },
        { "caption-out", "Out", { 532, 426, 218, 22 } },
    };

    // Everything a caption must keep clear of, in picture pixels: each
    // control, and the band of its value label (24 to 4 px above it).
    std::vector<juce::Rectangle<float>> occupiedAreas()
    {
        std::vector<juce::Rectangle<float>> areas;

        for (const auto& caption : captions)
        {
            // For example, the Style control at (613, 154) of size 158 becomes (1226, 308) of size
            // 316.
            const auto control = caption.control.toFloat() * 2.0f;
            areas.push_back (control);
            // The band runs from 24 to 4 px above the control's top; Strength at y 129 gives 105
            // to 125, which is 210 to 250 in the picture.
            areas.push_back (caption.control.withY (caption.control.getY() - 24).withHeight (20).toFloat() * 2.0f);
        }

        return areas;
    }

    // A caption's extent, kept generous so that it over- rather than
    // underestimates: a full em above the baseline, 0.3 em below it, and
    // 0.75 em of advance per character for this wide sans-serif family.
    juce::Rectangle<float> captionBox (float x, float baseline, float fontSize, int numCharacters)
    {
        // For "Mix" at font size 30, halfWidth is 0.375 × 30 × 3 = 33.75, so the box is 67.5 wide
        // and 39 tall, its top 30 above the baseline.
        const auto halfWidth = 0.375f * fontSize * (float) numCharacters;
        return { x - halfWidth, baseline - fontSize, 2.0f * halfWidth, 1.3f * fontSize };
    }

    struct SvgCaption
    {
        juce::String text, textAnchor, fill;
        float x = 0, y = 0, fontSize = 0;
        bool transformed = false;
    };

    // Finds the element with this id and resolves the attributes that the
    // caption may inherit from the groups around it.
    bool findCaption (const juce::XmlElement& element, const juce::String& id,
                      std::vector<const juce::XmlElement*>& path, SvgCaption& result)
    {
        // Holds every element from the root down to this one. It stays filled on success, so the
        // inherited lookup can walk it.
        path.push_back (&element);

        if (element.getStringAttribute ("id") == id)
        {
            auto inherited = [&path] (const char* name) -> juce::String
            {
                // Nearest first, so an attribute on the element itself wins over one on any group
                // around it.
                for (auto it = path.rbegin(); it != path.rend(); ++it)
                    if ((*it)->hasAttribute (name))
                        return (*it)->getStringAttribute (name);
                return {};
            };

            result.text = element.getAllSubText().trim();
            result.textAnchor = inherited ("text-anchor");
            result.fill = inherited ("fill");
            // A missing x or y reads as -1.
            result.x = (float) element.getDoubleAttribute ("x", -1.0);
            result.y = (float) element.getDoubleAttribute ("y", -1.0);
            // A missing font-size resolves to an empty string and so to 0, which the placement
            // test's fontSize > 0 assertion rejects.
            result.fontSize = inherited ("font-size").getFloatValue();
            // A transform on the element or on any group above it would move the text away from
            // its x and y.
            result.transformed = std::any_of (path.begin(), path.end(),
                                              [] (auto* e) { return e->hasAttribute ("transform"); });
            return true;
        }

        for (auto* child : element.getChildIterator())
            if (findCaption (*child, id, path, result))
                return true;

        // On a miss the element leaves the path, so its siblings' lookups see only their own
        // ancestors.
        path.pop_back();
        return false;
    }

    SvgCaption readCaption (const juce::XmlElement& svg, const char* id)
    {
        std::vector<const juce::XmlElement*> path;
        SvgCaption caption;
        // EXPECT rather than ASSERT because this function returns a value; a missing id returns a
        // default caption with empty text.
        EXPECT_TRUE (findCaption (svg, id, path, caption)) << "no element with id " << id;
        return caption;
    }

    std::unique_ptr<juce::XmlElement> parseArtwork()
    {
        const auto file = sourceDirectory().getChildFile ("resources/background.svg");
        auto svg = juce::parseXML (file);
        EXPECT_NE (svg, nullptr) << "cannot parse " << file.getFullPathName();
        return svg;
    }

    //==========================================================================
    double relativeLuminance (juce::Colour colour)
    {
        auto linear = [] (juce::uint8 channel)
        {
            const auto c = channel / 255.0;
            // Undoes the sRGB transfer curve to get linear light.
            return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
        };

        // The relative-luminance weights used by WCAG.
        return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
    }

    double contrastRatio (juce::Colour a, juce::Colour b)
    {
        const auto la = relativeLuminance (a);
        const auto lb = relativeLuminance (b);
        // The WCAG ratio lies between 1 and 21; white against black gives 1.05 / 0.05 = 21.
        return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
    }

    juce::Image decodeEmbeddedPicture()
    {
        return juce::ImageCache::getFromMemory (CorvaneBinaryData::background_png,
                                                CorvaneBinaryData::background_pngSize);
    }
}

//==============================================================================
TEST (BackgroundPicture, IsAn8BitRgbPngOf1600By1000WithoutAlphaInterlaceGammaOrTime)
{
    const auto file = embeddedPicture();
    EXPECT_LT (file.getSize(), 2u * 1024u * 1024u);

    const auto chunks = readPngChunks (file);
    // IHDR, at least one IDAT, and IEND.
    ASSERT_GE (chunks.size(), 3u);

    const auto& header = chunks.front();
    ASSERT_EQ (header.type, "IHDR");
    // Width, height, bit depth, colour type, compression, filter and interlace: 4 + 4 + 5 bytes.
    ASSERT_EQ (header.data.size(), 13u);
    EXPECT_EQ (readBigEndian32 (header.data.data()), (uint32_t) pictureWidth);
    EXPECT_EQ (readBigEndian32 (header.data.data() + 4), (uint32_t) pictureHeight);
    EXPECT_EQ (header.data[8], 8) << "bit depth";
    EXPECT_EQ (header.data[9], 2) << "colour type: RGB without alpha";
    EXPECT_EQ (header.data[10], 0) << "compression";
    EXPECT_EQ (header.data[11], 0) << "filter method";
    EXPECT_EQ (header.data[12], 0) << "interlace";

    EXPECT_EQ (chunks.back().type, "IEND");
    EXPECT_TRUE (chunks.back().data.empty());

    // firstData starts past the end and stays there when there is no IDAT, which the assertion
    // below then catches.
    size_t firstData = chunks.size(), lastData = 0;

    for (size_t i = 0; i < chunks.size(); ++i)
    {
        const auto& type = chunks[i].type;
        EXPECT_TRUE (chunks[i].crcMatches) << type << " chunk " << i;

        // No palette or transparency; no gamma, colour-space or time chunks
        // (a time chunk would make every render differ).
        for (const auto* forbidden : { "PLTE", "tRNS", "gAMA", "cHRM", "sRGB", "iCCP", "tIME" })
            EXPECT_NE (type, forbidden);

        // IHDR may appear only first and IEND only last.
        EXPECT_TRUE (i == 0 || type != "IHDR");
        EXPECT_TRUE (i + 1 == chunks.size() || type != "IEND");

        if (type == "IDAT")
        {
            firstData = std::min (firstData, i);
            lastData = std::max (lastData, i);
        }
    }

    ASSERT_LT (firstData, chunks.size()) << "no image data";

    // Every chunk from the first IDAT to the last must be IDAT, so together they form one unbroken
    // run.
    for (auto i = firstData; i <= lastData; ++i)
        EXPECT_EQ (chunks[i].type, "IDAT") << "image data chunks must follow each other";
}

TEST (BackgroundPicture, FrameworkDecodesItAsAnOpaqueRgbImage)
{
    const auto image = decodeEmbeddedPicture();

    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), pictureWidth);
    EXPECT_EQ (image.getHeight(), pictureHeight);
    // RGB rather than ARGB, so there is no alpha channel.
    EXPECT_EQ (image.getFormat(), juce::Image::RGB);
}

TEST (BackgroundPicture, EmbeddedPngEqualsAFreshRenderOfTheArtwork)
{
    const auto script = sourceDirectory().getChildFile ("tools/render-background.sh");
    ASSERT_TRUE (script.existsAsFile());

    juce::TemporaryFile output (".png");
    juce::ChildProcess render;
    ASSERT_TRUE (render.start (juce::StringArray { "bash", script.getFullPathName(),
                                                   output.getFile().getFullPathName() }));
    // Keeps the script's output so it can be shown if the exit code is not 0.
    const auto messages = render.readAllProcessOutput();
    // The timeout is in milliseconds: two minutes.
    ASSERT_TRUE (render.waitForProcessToFinish (120000));
    ASSERT_EQ (render.getExitCode(), 0u) << messages;

    juce::MemoryBlock rendered;
    ASSERT_TRUE (output.getFile().loadFileAsData (rendered));
    // Comparing sizes first reports both sizes when they differ.
    EXPECT_EQ (rendered.getSize(), embeddedPicture().getSize());
    EXPECT_TRUE (rendered == embeddedPicture())
        << "resources/background.png is stale: run tools/render-background.sh and commit it";
}

TEST (BackgroundPicture, CaptionsAreCentredJustBelowTheirControlsAndClearOfControlsAndLabels)
{
    const auto svg = parseArtwork();
    ASSERT_NE (svg, nullptr);
    const auto occupied = occupiedAreas();
    const auto picture = juce::Rectangle<float> (0, 0, pictureWidth, pictureHeight);

    for (const auto& expected : captions)
    {
        SCOPED_TRACE (expected.id);
        const auto caption = readCaption (*svg, expected.id);
        const auto control = expected.control.toFloat() * 2.0f;

        EXPECT_EQ (caption.text, expected.text);
        EXPECT_EQ (caption.textAnchor, "middle");
        EXPECT_FALSE (caption.transformed) << "positions are read as picture pixels";
        ASSERT_GT (caption.fontSize, 0.0f);

        // Exact equality; Style's centre is 1226 + 316 / 2 = 1384.
        EXPECT_EQ (caption.x, control.getCentreX());

        const auto box = captionBox (caption.x, caption.y, caption.fontSize, caption.text.length());
        // The box's top must lie at or below the control's bottom and at most 40 px below it.
        EXPECT_GE (box.getY(), control.getBottom()) << "caption reaches up into its control";
        EXPECT_LE (box.getY(), control.getBottom() + 40.0f) << "caption too far below its control";
        EXPECT_TRUE (picture.contains (box));

        for (const auto& area : occupied)
            EXPECT_FALSE (box.intersects (area)) << "caption overlaps " << area.toString();
    }
}

TEST (BackgroundPicture, CaptionsContrastAtLeast4Point5To1WithThePixelsAroundThem)
{
    const auto svg = parseArtwork();
    ASSERT_NE (svg, nullptr);
    const auto image = decodeEmbeddedPicture();
    ASSERT_TRUE (image.isValid());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    // Pixels around the caption box, up to this far out, are sampled as its background.
    constexpr int ringWidth = 6;

    for (const auto& expected : captions)
    {
        SCOPED_TRACE (expected.id);
        const auto caption = readCaption (*svg, expected.id);
        // Only #rrggbb fills are accepted; the "ff" prefix gives fromString, which reads ARGB hex,
        // a fully opaque colour.
        ASSERT_TRUE (caption.fill.startsWithChar ('#') && caption.fill.length() == 7) << caption.fill;
        const auto ink = juce::Colour::fromString ("ff" + caption.fill.substring (1));

        const auto box = captionBox (caption.x, caption.y, caption.fontSize, caption.text.length())
                             .getSmallestIntegerContainer();
        // Clipped to the picture, so pixel reads near its edges stay inside it.
        const auto around = box.expanded (ringWidth).getIntersection ({ 0, 0, pictureWidth, pictureHeight });

        // 21 is the highest ratio possible, so the first pixel in the ring lowers it.
        auto worstContrast = 21.0;
        auto inkPixels = 0;

        for (auto y = around.getY(); y < around.getBottom(); ++y)
        {
            for (auto x = around.getX(); x < around.getRight(); ++x)
            {
                const auto colour = pixels.getPixelColour (x, y);

                // Inside the box, pixels within a ratio of 1.15 of the ink count as lettering;
                // outside it, in the ring only, the lowest ratio becomes worstContrast.
                if (box.contains (x, y))
                    inkPixels += contrastRatio (colour, ink) < 1.15 ? 1 : 0;
                else
                    worstContrast = std::min (worstContrast, contrastRatio (colour, ink));
            }
        }

        EXPECT_GE (worstContrast, 4.5);
        // Fewer than 100 ink pixels means the lettering in the picture does not sit where the SVG
        // places it.
        EXPECT_GE (inkPixels, 100) << "the caption's lettering is not in the picture where the SVG puts it";
    }
}
