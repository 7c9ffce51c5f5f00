#pragma once
// Render state enumerations shared by passes, texture units and render systems.
//
// Values a caller may store or compare as numbers are fixed here: fog modes start at 0 = none,
// vertex colour tracking is a bit set (1 ambient, 2 diffuse, 4 specular, 8 emissive), filter
// options count none 0, point 1, linear 2, anisotropic 3.

#include "VeskColourValue.h"
#include "VeskPrerequisites.h"

namespace Vesk
{
enum FogMode
{
    FOG_NONE = 0,
    FOG_EXP = 1,
    FOG_EXP2 = 2,
    FOG_LINEAR = 3
};

/// The fog of a pass or a scene: what a draw is rendered with.
struct FogState
{
    FogMode mode = FOG_NONE;
    ColourValue colour = ColourValue::White;
    Real density = 0;
    Real start = 0;
    Real end = 0;
};

/// Bits of the vertex colour tracking set: which surface colours follow the vertex colour.
enum TrackVertexColourEnum
{
    TVC_NONE = 0x0,
    TVC_AMBIENT = 0x1,
    TVC_DIFFUSE = 0x2,
    TVC_SPECULAR = 0x4,
    TVC_EMISSIVE = 0x8
};
using TrackVertexColourType = int;

enum CompareFunction
{
    CMPF_ALWAYS_FAIL = 0,
    CMPF_ALWAYS_PASS = 1,
    CMPF_LESS = 2,
    CMPF_LESS_EQUAL = 3,
    CMPF_EQUAL = 4,
    CMPF_NOT_EQUAL = 5,
    CMPF_GREATER_EQUAL = 6,
    CMPF_GREATER = 7
};

/// Hardware culling by winding as seen from the camera.
enum CullingMode
{
    CULL_NONE = 1,
    CULL_CLOCKWISE = 2,
    CULL_ANTICLOCKWISE = 3
};

/// Culling of whole faces on the CPU side by their normal.
enum ManualCullingMode
{
    MANUAL_CULL_NONE = 1,
    MANUAL_CULL_BACK = 2,
    MANUAL_CULL_FRONT = 3
};

enum ShadeOptions
{
    SO_FLAT = 0,
    SO_GOURAUD = 1,
    SO_PHONG = 2
};

enum PolygonMode
{
    PM_POINTS = 1,
    PM_WIREFRAME = 2,
    PM_SOLID = 3
};

/// Filtering of one texture sampling stage.
enum FilterOptions
{
    FO_NONE = 0,
    FO_POINT = 1,
    FO_LINEAR = 2,
    FO_ANISOTROPIC = 3
};

/// Which sampling stage a filter applies to.
enum FilterType
{
    FT_MIN = 0,
    FT_MAG = 1,
    FT_MIP = 2
};

/// Shorthand filter settings of the material scripts' `filtering` property.
enum TextureFilterOptions
{
    TFO_NONE = 0,       ///< point, point, no mipmaps
    TFO_BILINEAR = 1,   ///< linear, linear, point between mipmaps
    TFO_TRILINEAR = 2,  ///< linear, linear, linear between mipmaps
    TFO_ANISOTROPIC = 3 ///< anisotropic, anisotropic, linear between mipmaps
};

/// How texture coordinates of a unit are produced; values of the texturing stage.
enum TexCoordCalcMethod
{
    TEXCALC_NONE = 0,
    TEXCALC_ENVIRONMENT_MAP = 1,
    TEXCALC_ENVIRONMENT_MAP_PLANAR = 2,
    TEXCALC_ENVIRONMENT_MAP_REFLECTION = 3,
    TEXCALC_ENVIRONMENT_MAP_NORMAL = 4,
    TEXCALC_PROJECTIVE_TEXTURE = 5
};

enum WaveformType
{
    WFT_SINE = 0,
    WFT_TRIANGLE = 1,
    WFT_SQUARE = 2,
    WFT_SAWTOOTH = 3,
    WFT_INVERSE_SAWTOOTH = 4,
    WFT_PWM = 5
};
} // namespace Vesk
