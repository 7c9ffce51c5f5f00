/*
 * Checks images in memory and on disk, and the measures used to compare two of them. Pictures are
 * small and built pixel by pixel, so every expected value can be worked out by hand. Tests that
 * write files first ask for an emptied folder of their own, which lets them count what a save left
 * behind. A hand-patched PNG header drives the size limits without any large data. The comparison
 * tests go from per-channel metrics to the colours of the heat map and its legend.
 */
#include "VeskException.h"
#include "VeskImage.h"
#include "VeskImageDifference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace Vesk;

namespace
{
// Returns an existing, empty folder under the system's temporary directory. Anything left from an
// earlier run is deleted first, so each test needs a name of its own, or it would wipe another's
// files.
std::filesystem::path scratchFolder(const char* name)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vantle-image-tests-" + std::string(name));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
} // namespace

TEST(Image, PngRoundTripKeepsEveryByteAndRowOrder)
{
    // The size is not square and two opposite corners get their own colours, so swapped axes or a
    // reversed row order cannot pass unnoticed.
    Image image(3, 2, {10, 20, 30, 255});
    image.setPixel(0, 0, {255, 0, 0, 255}); // top left
    image.setPixel(2, 1, {0, 0, 255, 128}); // bottom right, half transparent
    const std::filesystem::path file = scratchFolder("roundtrip") / "small.png";
    image.savePNG(file.string());

    const Image loaded = Image::loadPNG(file.string());
    EXPECT_EQ(loaded, image);
    EXPECT_EQ(loaded.getPixel(0, 0), (Image::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(loaded.getPixel(2, 1), (Image::Pixel{0, 0, 255, 128}));
    // Counts the folder's entries. It was empty before the save, so exactly one means that the
    // image is all that was left there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                            std::filesystem::directory_iterator()),
              1)
        << "a temporary stayed beside the image";
}

namespace
{
/// A PNG of one IHDR chunk claiming the size and a tiny IDAT: 68 bytes, whatever the size.
std::vector<uint8> pngHeaderClaiming(uint32 width, uint32 height)
{
    // Starts from a real 1x1 file so that the signature, chunk layout and pixel data are well
    // formed, and only the fields patched below differ.
    const std::vector<uint8> real = Image(1, 1).encodePNG();
    std::vector<uint8> bytes = real;
    // IHDR's width and height follow the 8-byte signature, the chunk length and type.
    for (int i = 0; i < 4; ++i)
    {
        // PNG stores numbers with the highest byte first. Width starts at 8 + 4 + 4 = 16 and
        // height at 20. A width of 1000000 is 0x000F4240, so its bytes are 0, 15, 66 and 64.
        bytes[16 + i] = uint8(width >> (24 - 8 * i));
        bytes[20 + i] = uint8(height >> (24 - 8 * i));
    }
    // The chunk's CRC over type and data, so only the size is wrong.
    uint32 crc = 0xffffffffu;
    // Covers the 4 type bytes and the 13 data bytes, offsets 12 to 28. The chunk length before
    // them is not part of the checksum.
    for (size_t i = 12; i < 29; ++i)
    {
        crc ^= bytes[i];
        // One step of the bitwise CRC-32: 0u - (crc & 1u) is all ones when the low bit is set and
        // zero otherwise, so the polynomial is applied only when a one is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    // The checksum follows directly after the data, at 12 + 17 = 29, again with the highest byte
    // first.
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = uint8(crc >> (24 - 8 * i));
    return bytes;
}
} // namespace

TEST(Image, HeadersClaimingTooManyPixelsAreRefusedBeforeDecoding)
{
    // The first two rows exceed the side limit, the default one and a stricter one given by the
    // caller. The third has sides of exactly the permitted 16384 but would need 16384 * 16384 * 4
    // bytes, which is 1024 MiB, so it meets the memory limit instead.
    struct Case
    {
        uint32 width, height;
        Image::Limits limits;
        const char* message;
    } cases[] = {
        {1000000, 1000000, {}, "'huge.png' is 1000000x1000000 pixels; at most 16384 pixels a side"},
        {4096, 100, {2048, 1u << 30}, "'huge.png' is 4096x100 pixels; at most 2048 pixels a side"},
        {16384, 16384, {}, "'huge.png' is 16384x16384 pixels, more than the 256 MiB an image"},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8> bytes = pngHeaderClaiming(c.width, c.height);
        try
        {
            Image::decodePNG(bytes.data(), bytes.size(), "huge.png", c.limits);
            FAIL() << c.message;
        }
        catch (const InvalidParametersException& e)
        {
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test and the message may go on after the expected text.
            EXPECT_EQ(e.getDescription().rfind(c.message, 0), 0u) << e.getDescription();
        }
    }
    // Within the limits the same header is decoded (and fails on its missing pixels, not on
    // its size).
    const std::vector<uint8> small = pngHeaderClaiming(2, 2);
    try
    {
        Image::decodePNG(small.data(), small.size(), "small.png");
    }
    catch (const InvalidParametersException& e)
    {
        EXPECT_NE(e.getDescription().find("could not be decoded"), String::npos)
            << e.getDescription();
    }
}

// The red value records each pixel's original row. Three rows are used because with an odd height
// the middle one must stay where it is.
TEST(Image, FlipVerticallySwapsTopAndBottomRows)
{
    Image image(1, 3);
    for (uint32 y = 0; y < 3; ++y)
        image.setPixel(0, y, {uint8(y), 0, 0, 255});
    image.flipVertically();
    EXPECT_EQ(image.getPixel(0, 0)[0], 2);
    EXPECT_EQ(image.getPixel(0, 1)[0], 1);
    EXPECT_EQ(image.getPixel(0, 2)[0], 0);
}

TEST(Image, BadInputGivesClearErrorsAndWritesNothing)
{
    const std::filesystem::path folder = scratchFolder("errors");
    EXPECT_THROW(Image::loadPNG((folder / "missing.png").string()), FileNotFoundException);

    const std::filesystem::path garbage = folder / "garbage.png";
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before it is loaded.
    std::ofstream(garbage) << "not a png";
    try
    {
        Image::loadPNG(garbage.string());
        FAIL() << "garbage decoded";
    }
    catch (const InvalidParametersException& e)
    {
        // The file name must appear in the message, so that a user with many images knows which
        // one is damaged.
        EXPECT_NE(e.getDescription().find("garbage.png"), String::npos) << e.getDescription();
    }

    const std::filesystem::path unwritable = folder / "no-such-folder" / "out.png";
    // Saving does not create missing folders: it has to fail, and the check below confirms that no
    // folder appeared.
    EXPECT_THROW(Image(2, 2).savePNG(unwritable.string()), Exception);
    EXPECT_FALSE(std::filesystem::exists(unwritable.parent_path()));
    // Coordinates run from 0 to width - 1, so x = 1 is already outside an image one pixel wide.
    EXPECT_THROW(Image(1, 1).getPixel(1, 0), InvalidParametersException);
}

TEST(Image, ProceduralImagesByName)
{
    const Image checker = Image::createProcedural("checker:16");
    ASSERT_EQ(checker.getWidth(), 16u);
    ASSERT_EQ(checker.getHeight(), 16u);
    // At size 16 the squares are 2 pixels wide: (0,0) and (1,1) share a white one, (2,0) lies in
    // the black one beside it, and (2,2) is white again on the diagonal.
    EXPECT_EQ(checker.getPixel(0, 0), (Image::Pixel{255, 255, 255, 255}));
    EXPECT_EQ(checker.getPixel(1, 1), (Image::Pixel{255, 255, 255, 255}));
    EXPECT_EQ(checker.getPixel(2, 0), (Image::Pixel{0, 0, 0, 255}));
    EXPECT_EQ(checker.getPixel(2, 2), (Image::Pixel{255, 255, 255, 255}));

    const Image gradient = Image::createProcedural("gradient");
    // Without a size in the name the side is 64, so 63 is the last index. Red reaches 255 there
    // along x, green does so along y, and blue stays at 128.
    ASSERT_EQ(gradient.getWidth(), 64u);
    EXPECT_EQ(gradient.getPixel(0, 0), (Image::Pixel{0, 0, 128, 255}));
    EXPECT_EQ(gradient.getPixel(63, 0), (Image::Pixel{255, 0, 128, 255}));
    EXPECT_EQ(gradient.getPixel(0, 63), (Image::Pixel{0, 255, 128, 255}));

    // Noise must repeat exactly for the same name, or images made from it could not be compared
    // between runs.
    EXPECT_EQ(Image::createProcedural("noise:32"), Image::createProcedural("noise:32"));
    EXPECT_NE(Image::createProcedural("noise:32").getPixel(0, 0),
              Image::createProcedural("noise:32").getPixel(1, 0));

    // Covers unknown names, an empty, zero, oversized or negative size, and text after the number.
    // The name check and the creation must agree on each of them.
    for (const char* bad : {"checkers", "checker:", "checker:0", "checker:5000", "noise:-4",
                            "gradient:1x", "brick.png"})
    {
        EXPECT_FALSE(Image::isProceduralName(bad)) << bad;
        EXPECT_THROW(Image::createProcedural(bad), InvalidParametersException) << bad;
    }
    EXPECT_TRUE(Image::isProceduralName("checker"));
    EXPECT_TRUE(Image::isProceduralName("noise:1"));
}

TEST(ImageDifference, MetricsOfAKnownDifference)
{
    // Four pixels; one differs by 40 in red and 4 in green, one by 2 in blue.
    Image first(2, 2, {100, 100, 100, 255});
    Image second = first;
    second.setPixel(0, 0, {140, 104, 100, 255});
    second.setPixel(1, 1, {100, 100, 102, 255});

    // With a threshold of 8 only the first pixel counts as over it, one of four, giving a share of
    // 0.25. The second differs by just 2.
    const ImageDifference d = compareImages(first, second, 8);
    EXPECT_EQ(d.maxError, (std::array<uint8, 4>{40, 4, 2, 0}));
    // Means are taken over all four pixels, equal ones included: 40 / 4 = 10, 4 / 4 = 1 and 2 / 4
    // = 0.5.
    EXPECT_DOUBLE_EQ(d.meanError[0], 10.0);
    EXPECT_DOUBLE_EQ(d.meanError[1], 1.0);
    EXPECT_DOUBLE_EQ(d.meanError[2], 0.5);
    EXPECT_DOUBLE_EQ(d.meanError[3], 0.0);
    EXPECT_EQ(d.getMaxError(), 40);
    EXPECT_DOUBLE_EQ(d.getMeanError(), 10.0); // the worst channel's mean
    EXPECT_DOUBLE_EQ(d.overThresholdShare, 0.25);
    // MSE over 16 channel values: (1600 + 16 + 4) / 16.
    EXPECT_NEAR(d.psnr, 10 * std::log10(255.0 * 255.0 / (1620.0 / 16.0)), 1e-9);

    const ImageDifference same = compareImages(first, first);
    // Identical images have a mean squared error of zero, for which the ratio is infinite. Code
    // that prints or compares it has to expect that.
    EXPECT_TRUE(std::isinf(same.psnr));
    EXPECT_EQ(same.getMaxError(), 0);
    EXPECT_EQ(same.overThresholdShare, 0.0);

    EXPECT_THROW(compareImages(first, Image(3, 2)), InvalidParametersException);
}

TEST(ImageDifference, HeatMapShowsThePassThresholdAsTheStepFromBlueToYellow)
{
    struct Step
    {
        int difference;
        Image::Pixel colour;
    };
    // Threshold 4 of full scale 64: tolerated differences are blue, failing ones yellow to red.
    const Step steps[] = {
        {0, {0, 0, 0, 255}},     {1, {0, 0, 96, 255}},   {4, {64, 160, 255, 255}},
        {5, {255, 255, 0, 255}}, {64, {255, 0, 0, 255}}, {200, {255, 0, 0, 255}},
    };
    // One pixel per step, so that the column index is also the index into the table.
    Image first(std::size(steps), 1, {50, 50, 50, 255});
    Image second = first;
    // The difference is put into green alone, on a base of 50. It is capped at 205 so that the sum
    // stays within a byte; the step of 200 gives 250 and is not cut.
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        EXPECT_EQ(heatMapColour(steps[i].difference, 64, 4), steps[i].colour)
            << steps[i].difference;
        // The largest channel difference decides, whichever channel it is in.
        second.setPixel(uint32(i), 0,
                        {50, uint8(50 + std::min(steps[i].difference, 205)), 50, 255});
    }
    const Image heat = differenceHeatMap(first, second, 64, 4);
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(heat.getPixel(uint32(i), 0), steps[i].colour) << steps[i].difference;

    // Half way between the threshold and full scale is orange.
    const Image::Pixel between = heatMapColour(35, 64, 4);
    EXPECT_EQ(between[0], 255);
    // Green falls from 255 at difference 5 to 0 at 64. 35 lies close to the middle, 34.5, so green
    // is near 128 while red stays full.
    EXPECT_NEAR(between[1], 128, 4);
    EXPECT_EQ(between[2], 0);

    // Without a threshold the smallest difference is already warm.
    EXPECT_EQ(heatMapColour(1, 64), (Image::Pixel{255, 255, 0, 255}));

    // The legend runs the same scale from 0 at the left to full scale at the right.
    const Image legend = heatMapLegend(65, 2, 64, 4);
    // A width of 65 gives one column for each difference from 0 to 64, so the column number can be
    // used directly as the difference. Columns 4 and 5 lie on either side of the threshold.
    EXPECT_EQ(legend.getPixel(0, 1), heatMapColour(0, 64, 4));
    EXPECT_EQ(legend.getPixel(4, 0), heatMapColour(4, 64, 4));
    EXPECT_EQ(legend.getPixel(5, 0), heatMapColour(5, 64, 4));
    EXPECT_EQ(legend.getPixel(64, 1), (Image::Pixel{255, 0, 0, 255}));
}
