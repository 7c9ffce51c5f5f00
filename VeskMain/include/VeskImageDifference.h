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

/// An opaque image of the same size: black where the images agree, rising through blue, green
/// and yellow to red as the largest channel difference of a pixel grows; a difference of
/// `fullScale` or more is pure red. Throws InvalidParametersException when the sizes differ.
Image differenceHeatMap(const Image& first, const Image& second, uint8 fullScale = 64);

} // namespace Vesk
