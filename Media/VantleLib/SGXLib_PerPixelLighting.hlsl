// SGXLib_PerPixelLighting.hlsl
// Per-pixel lighting: normals and positions in view space, lighting in the fragment program.
// HLSL source; included by the generated programs that depend on it.

#ifndef SGXLIB_PERPIXELLIGHTING_HLSL
#define SGXLIB_PERPIXELLIGHTING_HLSL

#endif
