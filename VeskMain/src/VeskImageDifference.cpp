/*
 * Measures how far two images of equal size differ and draws the difference as colours.
 * compareImages gathers the statistics, while differenceHeatMap colours each pixel by its largest
 * channel difference. That map and the legend both go through heatMapColour, so a colour means the
 * same in either when they get the same fullScale and threshold. Alpha counts like the other
 * channels throughout.
 */
#include "VeskImageDifference.h"

#include "VeskException.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace Vesk
{
namespace
{
void requireSameSize(const Image& first, const Image& second, const char* operation)
{
    if (first.getWidth() != second.getWidth() || first.getHeight() != second.getHeight())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "images of different sizes cannot be compared (" +
                        std::to_string(first.getWidth()) + "x" + std::to_string(first.getHeight()) +
                        " and " + std::to_string(second.getWidth()) + "x" +
                        std::to_string(second.getHeight()) + ")",
                    operation);
}

/// Colour stops of the two parts of the heat map scale.
struct HeatStop
{
    double level;
    Image::Pixel colour;
};
// Level 0 stands for a difference of 1 and level 1 for the threshold itself; a difference of 0 is
// handled separately as black.
const HeatStop kToleratedStops[] = {{0, {0, 0, 96, 255}}, {1, {64, 160, 255, 255}}};
static_assert(std::size(kToleratedStops) == 2, "dark blue to light blue");
const HeatStop kFailingStops[] = {
    {0, {255, 255, 0, 255}}, {0.5, {255, 128, 0, 255}}, {1, {255, 0, 0, 255}}};
static_assert(std::size(kFailingStops) == 3, "yellow, orange, red");

/// Linear between the stops around `level` (0..1).
template <std::size_t N> Image::Pixel interpolate(const HeatStop (&stops)[N], double level)
{
    level = std::clamp(level, 0.0, 1.0);
    std::size_t high = 1;
    // Stops at the last stop at the latest, so high - 1 and high are both valid. For the failing
    // stops, level 0.25 lies halfway between the first two and gives (255, 192, 0).
    while (high < N - 1 && stops[high].level < level)
        ++high;
    const HeatStop& a = stops[high - 1];
    const HeatStop& b = stops[high];
    // Stops at equal levels would otherwise divide by zero.
    const double t = b.level > a.level ? (level - a.level) / (b.level - a.level) : 0.0;
    Image::Pixel p{};
    for (int c = 0; c < 4; ++c)
        p[c] = uint8(std::lround(a.colour[c] * (1 - t) + b.colour[c] * t));
    return p;
}

} // namespace

uint8 ImageDifference::getMaxError() const
{
    // The worst channel speaks for the whole image.
    return *std::max_element(maxError.begin(), maxError.end());
}

double ImageDifference::getMeanError() const
{
    return *std::max_element(meanError.begin(), meanError.end());
}

ImageDifference compareImages(const Image& first, const Image& second, uint8 threshold)
{
    requireSameSize(first, second, "compareImages");
    ImageDifference result;
    result.threshold = threshold;
    const std::size_t pixels = std::size_t(first.getWidth()) * first.getHeight();
    // Returns before the divisions by the pixel count. Two empty images count as identical, hence
    // the infinite ratio.
    if (pixels == 0)
    {
        result.psnr = std::numeric_limits<double>::infinity();
        return result;
    }
    // One pixel can add 4 * 65025 to the squares, so a 32-bit total could overflow after about
    // 16,500 pixels.
    std::array<uint64, 4> sums{0, 0, 0, 0};
    uint64 squares = 0;
    std::size_t over = 0;
    const uint8* a = first.getData();
    const uint8* b = second.getData();
    for (std::size_t i = 0; i < pixels; ++i)
    {
        int largest = 0;
        for (int c = 0; c < 4; ++c)
        {
            const int d = std::abs(int(a[i * 4 + c]) - int(b[i * 4 + c]));
            sums[c] += uint64(d);
            squares += uint64(d * d);
            result.maxError[c] = std::max(result.maxError[c], uint8(d));
            largest = std::max(largest, d);
        }
        // A pixel counts once however many channels are over, and a difference equal to the
        // threshold is still tolerated.
        if (largest > threshold)
            ++over;
    }
    for (int c = 0; c < 4; ++c)
        result.meanError[c] = double(sums[c]) / double(pixels);
    const double meanSquare = double(squares) / double(pixels * 4);
    // Identical images have no error to divide by. If every channel is off by 1, the mean square
    // is 1 and the result is about 48.13 dB.
    result.psnr = meanSquare == 0 ? std::numeric_limits<double>::infinity()
                                  : 10.0 * std::log10(255.0 * 255.0 / meanSquare);
    result.overThresholdShare = double(over) / double(pixels);
    return result;
}

Image::Pixel heatMapColour(int difference, uint8 fullScale, uint8 threshold)
{
    if (difference <= 0)
        return Image::Pixel{0, 0, 0, 255};
    // Differences 1 to threshold spread over the blue stops: with threshold 5, a difference of 3
    // gives 2 / 4 = 0.5. Threshold 1 leaves a single step and would divide by zero.
    if (difference <= threshold)
        return interpolate(kToleratedStops,
                           threshold == 1 ? 1.0 : double(difference - 1) / double(threshold - 1));
    // The failing part spans threshold+1 .. fullScale (at least one step).
    const int first = threshold + 1;
    // With threshold 5 and fullScale 25, 6 is yellow and 25 red, and interpolate clamps larger
    // differences to red. If fullScale is not above threshold + 1, every failing difference is
    // red.
    const int last = std::max<int>(fullScale, first);
    return interpolate(kFailingStops,
                       last == first ? 1.0 : double(difference - first) / double(last - first));
}

Image heatMapLegend(uint32 width, uint32 height, uint8 fullScale, uint8 threshold)
{
    Image legend(width, height);
    for (uint32 x = 0; x < width; ++x)
    {
        // Maps the first column to 0 and the last to fullScale. With width 256 and fullScale 64,
        // column 128 shows 32. A single column has no span and shows fullScale.
        const int difference =
            width < 2 ? fullScale : int(std::lround(double(x) * fullScale / double(width - 1)));
        const Image::Pixel colour = heatMapColour(difference, fullScale, threshold);
        for (uint32 y = 0; y < height; ++y)
            legend.setPixel(x, y, colour);
    }
    return legend;
}

Image differenceHeatMap(const Image& first, const Image& second, uint8 fullScale, uint8 threshold)
{
    requireSameSize(first, second, "differenceHeatMap");
    Image heat(first.getWidth(), first.getHeight());
    for (uint32 y = 0; y < first.getHeight(); ++y)
        for (uint32 x = 0; x < first.getWidth(); ++x)
        {
            const Image::Pixel a = first.getPixel(x, y);
            const Image::Pixel b = second.getPixel(x, y);
            // The same measure as in compareImages, so with the same threshold the pixels counted
            // there as over it get the failing colours here.
            int largest = 0;
            for (int c = 0; c < 4; ++c)
                largest = std::max(largest, std::abs(int(a[c]) - int(b[c])));
            heat.setPixel(x, y, heatMapColour(largest, fullScale, threshold));
        }
    return heat;
}

} // namespace Vesk
