// SGXLib_NormalMapLighting.hlsl
// Normal-map lighting: lighting with normals fetched from a normal map.
// HLSL source; included by the generated programs that depend on it.

#ifndef SGXLIB_NORMALMAPLIGHTING_HLSL
#define SGXLIB_NORMALMAPLIGHTING_HLSL

#endif
