// Feeds arbitrary bytes to the PNG decoder. Whatever a file's header claims, decoding never
// allocates more than the limits allow, never crashes, and an image that decodes survives
// encoding: encoding it and decoding the result gives the same pixels.

#include "VeskException.h"
#include "VeskImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Small limits keep each run fast; the header check is the same for any limit.
    Vesk::Image::Limits limits;
    limits.maxDimension = 2048;
    limits.maxBytes = std::size_t(4) << 20;
    Vesk::Image image;
    try
    {
        image = Vesk::Image::decodePNG(data, size, "fuzz.png", limits);
    }
    catch (const Vesk::InvalidParametersException&)
    {
        return 0;
    }
    if (image.getWidth() > limits.maxDimension || image.getHeight() > limits.maxDimension ||
        image.getSize() > limits.maxBytes)
        __builtin_trap();
    if (image.isEmpty())
        return 0;
    const std::vector<Vesk::uint8> encoded = image.encodePNG();
    if (Vesk::Image::decodePNG(encoded.data(), encoded.size(), "encoded.png", limits) != image)
        __builtin_trap();
    return 0;
}
