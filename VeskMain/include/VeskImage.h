#pragma once
// An RGBA8 image: four bytes per pixel, rows stored top row first (row 0 is the top of the
// picture, as PNG stores it and as textures are uploaded). PNG reading and writing go through
// libpng; procedural images ("checker", "gradient", "noise", optionally ":SIZE") need no file.
// Two procedural normal maps hold normals as n * 0.5 + 0.5: "normals_flat" (every texel the
// unperturbed normal (0, 0, 1)) and "normals_bumps" (a smooth height field of 2 x 2 bumps with
// slopes up to 0.5, x to the right and y up the image, as a tangent frame with u right and v down
// has them; on the engine's plane the same texels are also its object-space normals).

#include "VeskPrerequisites.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Vesk
{
/// What a decoded image may take. A PNG header states its size in 20 bytes, so a tiny file can
/// ask for terabytes: the header is checked against these before anything is allocated.
struct ImageLimits
{
    /// Largest width and height (a renderer passes its texture size limit).
    uint32 maxDimension = 16384;
    /// Largest decoded size in bytes (RGBA8): 256 MiB, an 8192 x 8192 image.
    std::size_t maxBytes = std::size_t(256) << 20;
};

class Image
{
public:
    using Pixel = std::array<uint8, 4>;

    /// An empty image (0 x 0).
    Image() = default;
    /// A width x height image filled with one colour (default transparent black).
    Image(uint32 width, uint32 height, const Pixel& fill = Pixel{0, 0, 0, 0});

    uint32 getWidth() const { return mWidth; }
    uint32 getHeight() const { return mHeight; }
    bool isEmpty() const { return mWidth == 0 || mHeight == 0; }
    /// Bytes of one row (width x 4); rows follow each other without padding.
    std::size_t getRowSize() const { return std::size_t(mWidth) * 4; }
    std::size_t getSize() const { return mPixels.size(); }
    uint8* getData() { return mPixels.data(); }
    const uint8* getData() const { return mPixels.data(); }

    /// Pixel at column x, row y (row 0 on top). Out-of-range coordinates throw
    /// InvalidParametersException.
    Pixel getPixel(uint32 x, uint32 y) const;
    void setPixel(uint32 x, uint32 y, const Pixel& value);

    /// Swaps rows so that the bottom row becomes the top one (GL reads back bottom row first).
    void flipVertically();

    bool operator==(const Image& other) const = default;

    using Limits = ImageLimits;

    /// Decodes PNG bytes of any colour type and depth into RGBA8. `name` only labels errors.
    /// Throws InvalidParametersException when the bytes are not a readable PNG or the image is
    /// wider, taller or bigger than the limits allow (checked before decoding).
    static Image decodePNG(const void* bytes, std::size_t size, const String& name,
                           const Limits& limits = Limits());
    /// Reads a PNG file (a regular file no larger than the limits could hold). Throws
    /// FileNotFoundException if it cannot be opened, IOException if it is no such file.
    static Image loadPNG(const String& path, const Limits& limits = Limits());
    /// Encodes the image as PNG bytes.
    std::vector<uint8> encodePNG() const;
    /// Writes a PNG file through FileSystem::writeFileAtomically, so a failed write never leaves
    /// a half-written image behind. Throws IOException naming the file and the system's reason.
    void savePNG(const String& path) const;

    /// True for "checker", "gradient", "noise" with or without ":SIZE".
    static bool isProceduralName(const String& name);
    /// Builds a procedural image: SIZE x SIZE (default 64, 1..4096), the same bytes on every run.
    ///  - "checker": 8 x 8 cells (at least one pixel each), white where (cellX + cellY) is even,
    ///    black elsewhere, opaque;
    ///  - "gradient": red rises with x, green with y (0 at the first, 255 at the last pixel),
    ///    blue 128, opaque;
    ///  - "noise": red, green and blue hashed from the pixel position, opaque.
    /// Throws InvalidParametersException for other names or a bad size.
    static Image createProcedural(const String& name);

private:
    uint32 mWidth = 0;
    uint32 mHeight = 0;
    std::vector<uint8> mPixels;
};

} // namespace Vesk
