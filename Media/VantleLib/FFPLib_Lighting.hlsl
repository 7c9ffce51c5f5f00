// FFPLib_Lighting.hlsl
// Fixed-function per-vertex lighting: directional, point and spot lights.
// HLSL source; included by the generated programs that depend on it.

#ifndef FFPLIB_LIGHTING_HLSL
#define FFPLIB_LIGHTING_HLSL

#endif
