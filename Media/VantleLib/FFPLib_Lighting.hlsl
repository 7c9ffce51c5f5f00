// FFPLib_Lighting.hlsl
// Fixed-function per-vertex lighting: directional, point and spot lights.
// HLSL source; included by the generated programs that depend on it. The functions are in
// FFPLib_Lighting.fxh, shared with Cg; this file holds what HLSL spells differently.

#ifndef FFPLIB_LIGHTING_HLSL
#define FFPLIB_LIGHTING_HLSL

#include "FFPLib_Lighting.fxh"

#endif
