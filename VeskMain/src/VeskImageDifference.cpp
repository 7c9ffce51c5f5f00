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

// Heat map colour stops from no difference to full scale.
const Image::Pixel kHeatStops[] = {
    {0, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}, {255, 0, 0, 255}};
static_assert(std::size(kHeatStops) == 5, "black, blue, green, yellow, red");

Image::Pixel heatColour(double level)
{
    const double scaled = std::clamp(level, 0.0, 1.0) * double(std::size(kHeatStops) - 1);
    const std::size_t low = std::min(std::size_t(scaled), std::size(kHeatStops) - 2);
    const double t = scaled - double(low);
    Image::Pixel p{};
    for (int c = 0; c < 4; ++c)
        p[c] = uint8(std::lround(kHeatStops[low][c] * (1 - t) + kHeatStops[low + 1][c] * t));
    return p;
}

} // namespace

uint8 ImageDifference::getMaxError() const
{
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
    if (pixels == 0)
    {
        result.psnr = std::numeric_limits<double>::infinity();
        return result;
    }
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
        if (largest > threshold)
            ++over;
    }
    for (int c = 0; c < 4; ++c)
        result.meanError[c] = double(sums[c]) / double(pixels);
    const double meanSquare = double(squares) / double(pixels * 4);
    result.psnr = meanSquare == 0 ? std::numeric_limits<double>::infinity()
                                  : 10.0 * std::log10(255.0 * 255.0 / meanSquare);
    result.overThresholdShare = double(over) / double(pixels);
    return result;
}

Image differenceHeatMap(const Image& first, const Image& second, uint8 fullScale)
{
    requireSameSize(first, second, "differenceHeatMap");
    Image heat(first.getWidth(), first.getHeight());
    const double scale = fullScale == 0 ? 1.0 : double(fullScale);
    for (uint32 y = 0; y < first.getHeight(); ++y)
        for (uint32 x = 0; x < first.getWidth(); ++x)
        {
            const Image::Pixel a = first.getPixel(x, y);
            const Image::Pixel b = second.getPixel(x, y);
            int largest = 0;
            for (int c = 0; c < 4; ++c)
                largest = std::max(largest, std::abs(int(a[c]) - int(b[c])));
            heat.setPixel(x, y, heatColour(largest / scale));
        }
    return heat;
}

} // namespace Vesk
