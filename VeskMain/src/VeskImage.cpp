/*
 * Holds an image as tightly packed rows of 8-bit RGBA, top row first, and moves it to and from PNG
 * through libpng's simplified API. Loading reads the file under a size cap, then decodePNG checks
 * the header against the limits before allocating pixels. Saving encodes completely in memory and
 * then hands the bytes to an atomic file write. Procedural images are built from a name such as
 * "checker:64", and one parser serves both the name test and the creation.
 */
#include "VeskImage.h"

#include "VeskException.h"
#include "VeskFileSystem.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Vesk
{
namespace
{
constexpr uint32 kDefaultProceduralSize = 64;
// Bounds a procedural image to 4096 * 4096 * 4 bytes, which is 64 MiB.
constexpr uint32 kMaxProceduralSize = 4096;
constexpr uint32 kCheckerCells = 8;

enum class ProceduralKind
{
    Checker,
    Gradient,
    Noise,
    NormalsFlat,
    NormalsBumps
};

struct ProceduralEntry
{
    const char* name;
    ProceduralKind kind;
};

const ProceduralEntry kProceduralEntries[] = {{"checker", ProceduralKind::Checker},
                                              {"gradient", ProceduralKind::Gradient},
                                              {"noise", ProceduralKind::Noise},
                                              {"normals_flat", ProceduralKind::NormalsFlat},
                                              {"normals_bumps", ProceduralKind::NormalsBumps}};
// Checks only the number of entries, so a change to the table has to be matched here deliberately.
static_assert(std::size(kProceduralEntries) == 5, "one entry per procedural image kind");

struct ProceduralRequest
{
    ProceduralKind kind;
    uint32 size;
};

// Splits "checker:64" into kind and size; false when the name is not a procedural one or the
// size is not a plain decimal number in range.
bool parseProceduralName(const String& name, ProceduralRequest& request)
{
    // Without a colon this is npos, and substr(0, npos) then yields the whole name.
    const String::size_type colon = name.find(':');
    const String base = name.substr(0, colon);
    const ProceduralEntry* entry = nullptr;
    for (const ProceduralEntry& e : kProceduralEntries)
        if (base == e.name)
            entry = &e;
    if (!entry)
        return false;
    // Written before the size is checked, so the request is meaningful only when the function
    // returns true.
    request.kind = entry->kind;
    request.size = kDefaultProceduralSize;
    if (colon == String::npos)
        return true;
    const String digits = name.substr(colon + 1);
    // Five digits at most keep stoul from overflowing, and the digit test rejects the signs and
    // spaces stoul would accept. "00064" passes and means 64; "99999" passes here but fails the
    // range check below.
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned long size = std::stoul(digits);
    if (size < 1 || size > kMaxProceduralSize)
        return false;
    request.size = uint32(size);
    return true;
}

// A small integer hash (the finaliser of a 32-bit mixer): the same bytes on every machine.
uint32 hashPosition(uint32 x, uint32 y, uint32 channel)
{
    // Unsigned arithmetic wraps, which the mixing relies on. Position (0, 0) in channel 0 hashes
    // to 0, because every later step maps 0 to 0.
    uint32 h = x * 0x8da6b343u ^ y * 0xd8163841u ^ channel * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

uint8 ramp(uint32 position, uint32 size)
{
    // A single pixel has no span to divide by.
    if (size <= 1)
        return 255;
    // Adding half the divisor rounds to nearest. With size 64, position 0 gives 0, position 32
    // gives (8160 + 31) / 63 = 130 and position 63 gives 255.
    return uint8((position * 255u + (size - 1) / 2) / (size - 1));
}

// A normal stored as a texel: n * 0.5 + 0.5 per channel, alpha opaque.
Image::Pixel encodeNormal(double x, double y, double z)
{
    // The vector must not be zero; both callers pass z = 1. The flat normal (0, 0, 1) becomes
    // (128, 128, 255), since 127.5 rounds away from zero.
    const double length = std::sqrt(x * x + y * y + z * z);
    const auto channel = [length](double c)
    { return uint8(std::lround((c / length * 0.5 + 0.5) * 255.0)); };
    return Image::Pixel{channel(x), channel(y), channel(z), 255};
}

// The normal of the height field h(s, t) = A sin(2 pi k s) sin(2 pi k t) over the image, s to
// the right and t upwards (the tangent frame of a surface whose u runs right and v down:
// tangent +s, binormal +t): n = (-dh/ds, -dh/dt, 1), slopes up to 2 pi k A = 0.5.
Image::Pixel bumpsNormal(uint32 x, uint32 y, uint32 size)
{
    constexpr double kBumpsPerSide = 2;
    // Dividing by 2 pi k cancels the factor w in the slopes, so changing the number of bumps does
    // not change their steepness.
    constexpr double kAmplitude = 0.5 / (2 * 3.14159265358979323846 * kBumpsPerSide);
    const double w = 2 * 3.14159265358979323846 * kBumpsPerSide;
    // Samples at pixel centres, and flips t because row 0 is the top. With size 64, pixel (0, 0)
    // has s = 0.0078 and t = 0.9922.
    const double s = (x + 0.5) / size, t = 1.0 - (y + 0.5) / size;
    const double dhds = kAmplitude * w * std::cos(w * s) * std::sin(w * t);
    const double dhdt = kAmplitude * w * std::sin(w * s) * std::cos(w * t);
    return encodeNormal(-dhds, -dhdt, 1);
}
} // namespace

// The width is widened before the multiplication, so large dimensions do not wrap in 32 bits.
Image::Image(uint32 width, uint32 height, const Pixel& fill)
    : mWidth(width), mHeight(height), mPixels(std::size_t(width) * height * 4)
{
    for (std::size_t i = 0; i < mPixels.size(); i += 4)
        std::copy(fill.begin(), fill.end(), mPixels.begin() + std::ptrdiff_t(i));
}

Image::Pixel Image::getPixel(uint32 x, uint32 y) const
{
    if (x >= mWidth || y >= mHeight)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the " +
                        std::to_string(mWidth) + "x" + std::to_string(mHeight) + " image",
                    "Image::getPixel");
    // Four bytes per pixel, row by row: in an image 10 wide, pixel (1, 2) starts at byte (2 * 10 +
    // 1) * 4 = 84.
    const uint8* p = &mPixels[(std::size_t(y) * mWidth + x) * 4];
    return Pixel{p[0], p[1], p[2], p[3]};
}

void Image::setPixel(uint32 x, uint32 y, const Pixel& value)
{
    if (x >= mWidth || y >= mHeight)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the " +
                        std::to_string(mWidth) + "x" + std::to_string(mHeight) + " image",
                    "Image::setPixel");
    std::copy(value.begin(), value.end(),
              mPixels.begin() + std::ptrdiff_t((std::size_t(y) * mWidth + x) * 4));
}

void Image::flipVertically()
{
    const std::size_t row = getRowSize();
    // The test for zero height keeps mHeight - 1 from wrapping to a huge row number. With 5 rows,
    // 0 swaps with 4 and 1 with 3, while row 2 stays where it is.
    for (uint32 top = 0, bottom = mHeight ? mHeight - 1 : 0; top < bottom; ++top, --bottom)
        std::swap_ranges(mPixels.begin() + std::ptrdiff_t(top * row),
                         mPixels.begin() + std::ptrdiff_t((top + 1) * row),
                         mPixels.begin() + std::ptrdiff_t(bottom * row));
}

Image Image::decodePNG(const void* bytes, std::size_t size, const String& name,
                       const Limits& limits)
{
    png_image png;
    // libpng requires the structure to be zeroed and its version set before the first call.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    // Reads only the header, so the dimensions are known before any pixel memory is committed.
    if (!png_image_begin_read_from_memory(&png, bytes, size))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "'" + name + "' is not a readable PNG image: " + png.message,
                    "Image::decodePNG");
    const String dimensions = std::to_string(png.width) + "x" + std::to_string(png.height);
    if (png.width > limits.maxDimension || png.height > limits.maxDimension)
    {
        png_image_free(&png);
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "'" + name + "' is " + dimensions + " pixels; at most " +
                        std::to_string(limits.maxDimension) + " pixels a side can be loaded",
                    "Image::decodePNG");
    }
    // Needed besides the side limit, because two permitted sides can still multiply to too much:
    // 16384 x 16384 takes 1 GiB. The byte count is that of the decoded RGBA pixels, not of the
    // file.
    if (std::size_t(png.width) * png.height * 4 > limits.maxBytes)
    {
        png_image_free(&png);
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "'" + name + "' is " + dimensions + " pixels, more than the " +
                        std::to_string(limits.maxBytes >> 20) + " MiB an image may take",
                    "Image::decodePNG");
    }
    // Asks libpng to convert whatever the file stores to the four-byte layout of Image. The row
    // stride of 0 below means rows without padding.
    png.format = PNG_FORMAT_RGBA;
    Image image(png.width, png.height);
    if (!png_image_finish_read(&png, nullptr, image.getData(), 0, nullptr))
    {
        // Copied before png is released, for use in the exception text.
        const String message = png.message;
        png_image_free(&png);
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "'" + name + "' could not be decoded: " + message,
                    "Image::decodePNG");
    }
    return image;
}

// The same limits bound the file read and the decoded pixels. With maxBytes at 64 MiB, a file of
// up to 68 MiB plus 4 KiB is read.
Image Image::loadPNG(const String& path, const Limits& limits)
{
    // Compression can make a file a little larger than its pixels, never by much.
    const String bytes =
        FileSystem::readRegularFile(path, limits.maxBytes + (limits.maxBytes >> 4) + 4096);
    return decodePNG(bytes.data(), bytes.size(), path, limits);
}

std::vector<uint8> Image::encodePNG() const
{
    if (isEmpty())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "an empty image cannot be written as PNG",
                    "Image::encodePNG");
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = mWidth;
    png.height = mHeight;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call does the writing.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, getData(), 0, nullptr))
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, String("PNG encoding failed: ") + png.message,
                    "Image::encodePNG");
    std::vector<uint8> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, getData(), 0, nullptr))
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, String("PNG encoding failed: ") + png.message,
                    "Image::encodePNG");
    // Trims the buffer to the size the second call reported.
    bytes.resize(size);
    return bytes;
}

void Image::savePNG(const String& path) const
{
    // Encoding finishes before the path is touched, so an encoding failure leaves an existing file
    // as it was.
    const std::vector<uint8> bytes = encodePNG();
    FileSystem::writeFileAtomically(path, bytes.data(), bytes.size());
}

bool Image::isProceduralName(const String& name)
{
    ProceduralRequest request;
    // The parsed request is dropped; sharing the parser means a name accepted here is also
    // accepted by createProcedural.
    return parseProceduralName(name, request);
}

Image Image::createProcedural(const String& name)
{
    ProceduralRequest request;
    if (!parseProceduralName(name, request))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "'" + name +
                        "' is not a procedural image (checker, gradient, noise, normals_flat or "
                        "normals_bumps, optionally with :SIZE from 1 to 4096)",
                    "Image::createProcedural");
    const uint32 size = request.size;
    Image image(size, size);
    // At least 1, since a size below 8 would give 0 and the checker would divide by it. Size 64
    // gives 8 cells of 8 pixels; size 10 gives cells of 1 pixel, so 10 a side.
    const uint32 cell = std::max(1u, size / kCheckerCells);
    for (uint32 y = 0; y < size; ++y)
        for (uint32 x = 0; x < size; ++x)
        {
            Pixel p{0, 0, 0, 255};
            switch (request.kind)
            {
            case ProceduralKind::Checker:
            {
                // The top left cell has an even sum and is white.
                const uint8 v = ((x / cell + y / cell) % 2 == 0) ? 255 : 0;
                p = Pixel{v, v, v, 255};
                break;
            }
            case ProceduralKind::Gradient:
                p = Pixel{ramp(x, size), ramp(y, size), 128, 255};
                break;
            case ProceduralKind::Noise:
                // Each colour channel keeps the low byte of its own hash.
                p = Pixel{uint8(hashPosition(x, y, 0)), uint8(hashPosition(x, y, 1)),
                          uint8(hashPosition(x, y, 2)), 255};
                break;
            case ProceduralKind::NormalsFlat:
                p = encodeNormal(0, 0, 1);
                break;
            case ProceduralKind::NormalsBumps:
                p = bumpsNormal(x, y, size);
                break;
            }
            image.setPixel(x, y, p);
        }
    return image;
}

} // namespace Vesk
