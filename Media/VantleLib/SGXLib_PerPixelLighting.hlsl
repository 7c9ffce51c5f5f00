// SGXLib_PerPixelLighting.hlsl
// Per-pixel lighting: normals and positions in view space, lighting in the fragment program.
// HLSL source; included by the generated programs that depend on it. The functions are in
// SGXLib_PerPixelLighting.fxh, shared with Cg; this file holds what HLSL spells differently.

#ifndef SGXLIB_PERPIXELLIGHTING_HLSL
#define SGXLIB_PERPIXELLIGHTING_HLSL

#include "SGXLib_PerPixelLighting.fxh"

#endif
