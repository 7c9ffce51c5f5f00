#pragma once
// Difference metrics between two images of the same size, and a heat map that shows where they
// differ. Used to compare the fixed-function reference image with the generated programs' image.

#include "VeskImage.h"

#include <array>

namespace Vesk
{
struct ImageDifference
{
    /// Largest absolute difference per channel (r, g, b, a), 0..255.
    std::array<uint8, 4> maxError{0, 0, 0, 0};
    /// Mean absolute difference per channel, 0..255.
    std::array<double, 4> meanError{0, 0, 0, 0};
    /// Peak signal-to-noise ratio in dB over all four channels; +infinity for equal images.
    double psnr = 0;
    /// The threshold the share below was counted against.
    uint8 threshold = 0;
    /// Share (0..1) of pixels whose largest channel difference exceeds the threshold.
    double overThresholdShare = 0;

    /// Largest of the four per-channel maxima.
    uint8 getMaxError() const;
    /// Largest of the four per-channel means.
    double getMeanError() const;
};

/// Compares two images. Throws InvalidParametersException when the sizes differ.
ImageDifference compareImages(const Image& first, const Image& second, uint8 threshold = 8);

/// The colour of a pixel whose largest channel difference is `difference`, on a scale in two
/// parts so that the pass threshold shows: black for none, dark to light blue up to and
/// including `threshold` (differences a comparison tolerates), then from yellow just over the
/// threshold to pure red at `fullScale` and beyond. With `threshold` 0 every difference is
/// yellow or warmer.
Image::Pixel heatMapColour(int difference, uint8 fullScale = 64, uint8 threshold = 0);

/// An opaque image of the same size, each pixel heatMapColour of its largest channel
/// difference. Throws InvalidParametersException when the sizes differ.
Image differenceHeatMap(const Image& first, const Image& second, uint8 fullScale = 64,
                        uint8 threshold = 0);

/// The scale of the heat map as an image: differences 0 to `fullScale` from left to right,
/// each column heatMapColour of its difference (column x shows difference
/// round(x * fullScale / (width - 1))).
Image heatMapLegend(uint32 width, uint32 height, uint8 fullScale = 64, uint8 threshold = 0);

} // namespace Vesk
