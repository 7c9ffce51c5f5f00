#pragma once
// Texture layer blending and scene (frame buffer) blending.
//
// Layer blend operations and sources carry the values the texturing stage switches on:
// operations source1 0 ... blend_diffuse_colour 14, sources current 0, texture 1, diffuse 2,
// specular 3, manual 4.

#include "VeskColourValue.h"

namespace Vesk
{
enum LayerBlendType
{
    LBT_COLOUR = 0,
    LBT_ALPHA = 1
};

/// Simple layer blends of the `colour_op` shorthand; each maps onto an extended operation.
enum LayerBlendOperation
{
    LBO_REPLACE = 0,    ///< source1 texture
    LBO_ADD = 1,        ///< add texture current
    LBO_MODULATE = 2,   ///< modulate texture current
    LBO_ALPHA_BLEND = 3 ///< blend_texture_alpha texture current
};

enum LayerBlendOperationEx
{
    LBX_SOURCE1 = 0,
    LBX_SOURCE2 = 1,
    LBX_MODULATE = 2,
    LBX_MODULATE_X2 = 3,
    LBX_MODULATE_X4 = 4,
    LBX_ADD = 5,
    LBX_ADD_SIGNED = 6,
    LBX_ADD_SMOOTH = 7,
    LBX_SUBTRACT = 8,
    LBX_BLEND_DIFFUSE_ALPHA = 9,
    LBX_BLEND_TEXTURE_ALPHA = 10,
    LBX_BLEND_CURRENT_ALPHA = 11,
    LBX_BLEND_MANUAL = 12,
    LBX_DOTPRODUCT = 13,
    LBX_BLEND_DIFFUSE_COLOUR = 14
};

enum LayerBlendSource
{
    LBS_CURRENT = 0,
    LBS_TEXTURE = 1,
    LBS_DIFFUSE = 2,
    LBS_SPECULAR = 3,
    LBS_MANUAL = 4
};

/// One channel group's blend of a texture unit. Field order is part of the contract:
/// type, operation, source 1, source 2, colour arguments, alpha arguments, manual factor.
class LayerBlendModeEx
{
public:
    LayerBlendType blendType = LBT_COLOUR;
    LayerBlendOperationEx operation = LBX_MODULATE;
    LayerBlendSource source1 = LBS_TEXTURE;
    LayerBlendSource source2 = LBS_CURRENT;
    /// Manual colours of a colour blend (used when a source is LBS_MANUAL).
    ColourValue colourArg1 = ColourValue::White;
    ColourValue colourArg2 = ColourValue::White;
    /// Manual alphas of an alpha blend.
    Real alphaArg1 = 1.0f;
    Real alphaArg2 = 1.0f;
    /// Factor of LBX_BLEND_MANUAL: result = factor * source1 + (1 - factor) * source2.
    Real factor = 0.0f;

    /// Equal when the fields that matter for the blend type are equal (colour arguments for a
    /// colour blend, alpha arguments for an alpha blend).
    bool operator==(const LayerBlendModeEx& rhs) const
    {
        if (blendType != rhs.blendType || operation != rhs.operation || source1 != rhs.source1 ||
            source2 != rhs.source2)
            return false;
        if (operation == LBX_BLEND_MANUAL && factor != rhs.factor)
            return false;
        if (blendType == LBT_COLOUR)
            return colourArg1 == rhs.colourArg1 && colourArg2 == rhs.colourArg2;
        return alphaArg1 == rhs.alphaArg1 && alphaArg2 == rhs.alphaArg2;
    }
    bool operator!=(const LayerBlendModeEx& rhs) const { return !(*this == rhs); }
};

enum SceneBlendType
{
    SBT_TRANSPARENT_ALPHA = 0,  ///< src alpha, one minus src alpha
    SBT_TRANSPARENT_COLOUR = 1, ///< src colour, one minus src colour
    SBT_ADD = 2,                ///< one, one
    SBT_MODULATE = 3,           ///< dest colour, zero
    SBT_REPLACE = 4             ///< one, zero
};

enum SceneBlendFactor
{
    SBF_ONE = 0,
    SBF_ZERO = 1,
    SBF_DEST_COLOUR = 2,
    SBF_SOURCE_COLOUR = 3,
    SBF_ONE_MINUS_DEST_COLOUR = 4,
    SBF_ONE_MINUS_SOURCE_COLOUR = 5,
    SBF_DEST_ALPHA = 6,
    SBF_SOURCE_ALPHA = 7,
    SBF_ONE_MINUS_DEST_ALPHA = 8,
    SBF_ONE_MINUS_SOURCE_ALPHA = 9
};
} // namespace Vesk
