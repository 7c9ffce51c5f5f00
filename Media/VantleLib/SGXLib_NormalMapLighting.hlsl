// SGXLib_NormalMapLighting.hlsl
// Normal-map lighting: lighting with normals fetched from a normal map.
// HLSL source; included by the generated programs that depend on it. The functions are in
// SGXLib_NormalMapLighting.fxh, shared with Cg; this file holds what HLSL spells differently.

#ifndef SGXLIB_NORMALMAPLIGHTING_HLSL
#define SGXLIB_NORMALMAPLIGHTING_HLSL

// With VANTLE_HLSL_TEXTURE_OBJECTS the sampler type words name texture objects and every lookup
// goes through one sampler state.
#ifdef VANTLE_HLSL_TEXTURE_OBJECTS
#ifndef sampler2D
#define sampler2D Texture2D
#endif
SamplerState SGXNormalMap_SamplerState;
#define SGXNormalMap_Sample(s, uv) s.Sample(SGXNormalMap_SamplerState, uv)
#else
#define SGXNormalMap_Sample(s, uv) tex2D(s, uv)
#endif

#include "SGXLib_NormalMapLighting.fxh"

#endif
