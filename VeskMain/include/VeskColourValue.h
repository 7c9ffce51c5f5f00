/*
 * Arithmetic works on each channel separately, alpha included, and returns a new colour without
 * clamping, so sums and products may leave the range 0 to 1.
 */
#pragma once
// RGBA colour with float channels.

#include "VeskPrerequisites.h"

namespace Vesk
{
class ColourValue
{
public:
    // Declaration order matters: ptr() and operator[] treat these floats as one array starting at
    // r, so index 3 is alpha.
    float r = 1, g = 1, b = 1, a = 1;

    constexpr ColourValue() = default;
    constexpr ColourValue(float red, float green, float blue, float alpha = 1)
        : r(red), g(green), b(blue), a(alpha)
    {
    }

    constexpr bool operator==(const ColourValue& c) const
    {
        // Exact comparison: colours that differ only by rounding are unequal.
        return r == c.r && g == c.g && b == c.b && a == c.a;
    }
    constexpr bool operator!=(const ColourValue& c) const { return !(*this == c); }
    constexpr ColourValue operator+(const ColourValue& c) const
    {
        return {r + c.r, g + c.g, b + c.b, a + c.a};
    }
    constexpr ColourValue operator*(const ColourValue& c) const
    {
        return {r * c.r, g * c.g, b * c.b, a * c.a};
    }
    // Alpha is scaled too: opaque white times 0.5 has alpha 0.5.
    constexpr ColourValue operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    float operator[](size_t i) const { return (&r)[i]; }
    float& operator[](size_t i) { return (&r)[i]; }
    const float* ptr() const { return &r; }
    float* ptr() { return &r; }

    static const ColourValue ZERO;
    static const ColourValue Black;
    static const ColourValue White;
    static const ColourValue Red;
    static const ColourValue Green;
    static const ColourValue Blue;
};
} // namespace Vesk
