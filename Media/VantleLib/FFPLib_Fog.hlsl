// FFPLib_Fog.hlsl
// Fixed-function fog: linear, exponential and squared exponential, per vertex or per pixel.
// HLSL source; included by the generated programs that depend on it. The functions are in
// FFPLib_Fog.fxh, shared with Cg; this file holds what HLSL spells differently.

#ifndef FFPLIB_FOG_HLSL
#define FFPLIB_FOG_HLSL

#include "FFPLib_Fog.fxh"

#endif
